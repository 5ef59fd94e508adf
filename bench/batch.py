#!/usr/bin/env python3
"""Batch conversion on all cores: `pdf2rtf -j N -o DIR` over a folder of PDFs.

Converts every PDF one by one (a process per file), then as one batch with
-j 1 and with -j N, alternating, several rounds; checks that each batch
wrote the same RTFs as the one-by-one runs (random list and shape
identifiers aside) and prints the median wall time of each and the speed-up.
Other work on the machine slows the parallel batch most: the load average
is printed before and after.

    bench/batch.py [--tool build/tools/pdf2rtf] [--jobs 2] [--rounds 7] [CORPUS]
"""
import argparse
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# Identifiers the RTF writer draws from the random generator.
RANDOM_IDS = re.compile(rb"\\(listtemplateid|leveltemplateid|listid|shplid)-?\d+")


def password_of(pdf):
    meta = os.path.splitext(pdf)[0] + ".json"
    try:
        with open(meta) as f:
            return json.load(f).get("password") or ""
    except (OSError, ValueError):
        return ""


def normalized(path):
    with open(path, "rb") as f:
        return RANDOM_IDS.sub(rb"\\\1#", f.read())


def timed(argv):
    start = time.monotonic()
    run = subprocess.run(argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    return time.monotonic() - start, run


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("corpus", nargs="?", default=os.path.join(here, "..", "..", "shared", "corpus"))
    ap.add_argument("--tool", default=os.path.join(here, "..", "build", "tools", "pdf2rtf"))
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--rounds", type=int, default=7)
    args = ap.parse_args()

    pdfs = sorted(os.path.join(args.corpus, n) for n in os.listdir(args.corpus) if n.endswith(".pdf"))
    if not pdfs:
        sys.exit(f"batch: no PDF in {args.corpus}")
    passwords = sorted({password_of(p) for p in pdfs} - {""})
    if len(passwords) > 1:
        print(f"batch: files need different passwords; the batch gets only {passwords[0]}")
    batch_password = ["--password", passwords[0]] if passwords else []

    print(f"batch: {len(pdfs)} files, {os.cpu_count()} cores, load average before "
          f"{' '.join(f'{x:.2f}' for x in os.getloadavg())}")
    work = tempfile.mkdtemp(prefix="vl-batch-")
    try:
        single = os.path.join(work, "single")
        os.mkdir(single)
        one_by_one = []
        for _ in range(min(args.rounds, 3)):
            start = time.monotonic()
            for p in pdfs:
                out = os.path.join(single, os.path.basename(p)[:-4] + ".rtf")
                pw = password_of(p)
                subprocess.run([args.tool, "-q"] + (["--password", pw] if pw else []) + [p, out],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            one_by_one.append(time.monotonic() - start)

        times = {1: [], args.jobs: []}
        differ = set()
        for r in range(args.rounds):
            for j in (1, args.jobs):
                out = os.path.join(work, f"j{j}-{r}")
                took, run = timed([args.tool, "-q", "-j", str(j), "-o", out] + batch_password + pdfs)
                if run.returncode != 0:
                    print(f"batch: -j {j} exited {run.returncode}:\n{run.stderr.decode(errors='replace')}")
                times[j].append(took)
                for name in os.listdir(single):
                    mine = os.path.join(out, name)
                    if not os.path.exists(mine) or normalized(mine) != normalized(os.path.join(single, name)):
                        differ.add(f"-j {j}: {name}")
                shutil.rmtree(out)

        converted = len(os.listdir(single))
        print(f"batch: one by one  median {statistics.median(one_by_one):.3f} s ({converted} RTFs)")
        for j in times:
            print(f"batch: -j {j:<2}       median {statistics.median(times[j]):.3f} s  "
                  f"(rounds: {' '.join(f'{t:.3f}' for t in times[j])})")
        speedup = statistics.median(times[1]) / statistics.median(times[args.jobs])
        print(f"batch: -j {args.jobs} is {speedup:.2f}x as fast as -j 1")
        if differ:
            print("batch: RTFs that differ from the one-by-one runs: " + ", ".join(sorted(differ)))
        else:
            print("batch: every batch RTF equals its one-by-one RTF (random identifiers aside)")
        print(f"batch: load average after {' '.join(f'{x:.2f}' for x in os.getloadavg())}")
    finally:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
