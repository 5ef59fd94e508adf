#!/usr/bin/env python3
"""Deterministic mutants of PDF files, each converted by pdf2rtf under a time
and memory limit.

    tools/mutate.py --tool build/tools/pdf2rtf --count 10000 [--first 0] [--seed 1] [--keep DIR] PDF...

Mutations (chosen per mutant from a generator seeded by --seed and the
mutant's number, so any mutant, or a chunk --first N --count M of a run, can
be made again exactly): bit flips, truncation, damaged numbers, a block of the
file spliced elsewhere, deleted tokens. Mutant i damages PDF i mod the number
of PDFs; a password in NAME.json beside NAME.pdf is passed on. Each mutant
converts in its own process limited to --timeout seconds and --memory MiB.
The summary counts mutants that converted, failed cleanly (exit 1), crashed
(signal or other status), hung or ran out of memory, and gives the mean word
recall of the converted mutants' RTF text against the sound file's (--json
writes the counts and the recall sum, for adding chunks up). Exit status 1
when any mutant crashed or hung; their bytes are kept in --keep (default:
mutants-failed/)."""

import argparse
import json
import os
import random
import re
import resource
import signal
import subprocess
import sys
import tempfile


def mutate(data, rng):
    kind = rng.choice(["flip", "truncate", "number", "splice", "token"])
    b = bytearray(data)
    if kind == "flip":
        for _ in range(rng.randint(1, 16)):
            i = rng.randrange(len(b))
            b[i] ^= 1 << rng.randrange(8)
    elif kind == "truncate":
        b = b[: rng.randrange(len(b))]
    elif kind == "number":
        nums = list(re.finditer(rb"\d+", data))
        for m in sorted(rng.sample(nums, min(len(nums), rng.randint(1, 8))), key=lambda m: -m.start()):
            repl = rng.choice([b"0", b"-1", b"999999999", b"2147483648",
                               str(int(m.group()) + rng.randint(-3, 3)).encode()])
            b[m.start():m.end()] = repl
    elif kind == "splice":
        n = rng.randint(1, 4096)
        src = rng.randrange(len(b))
        dst = rng.randrange(len(b))
        b[dst:dst] = b[src:src + n]
    else:
        toks = [m for m in re.finditer(rb"(obj|endobj|stream|endstream|xref|trailer|startxref|<<|>>|\[|\])", data)]
        for m in rng.sample(toks, min(len(toks), rng.randint(1, 4))):
            b[m.start():m.end()] = b" " * (m.end() - m.start())
    return kind, bytes(b)


def rtf_words(path):
    try:
        text = open(path, "rb").read().decode("latin-1")
    except OSError:
        return []
    text = re.sub(r"\{\\\*[^{}]*\}", " ", text)
    text = re.sub(r"\\u(-?\d+)\??", lambda m: chr(int(m.group(1)) % 65536), text)
    text = re.sub(r"\\'[0-9a-f]{2}", " ", text)
    text = re.sub(r"\\[a-z]+-?\d* ?", " ", text)
    text = re.sub(r"[{}\\]", " ", text)
    return [w for w in re.split(r"\s+", text.lower()) if w.isalnum()]


def recall(expected, got):
    if not expected:
        return 1.0
    pool = {}
    for w in got:
        pool[w] = pool.get(w, 0) + 1
    hit = 0
    for w in expected:
        if pool.get(w, 0) > 0:
            pool[w] -= 1
            hit += 1
    return hit / len(expected)


def password_of(pdf):
    try:
        return json.load(open(os.path.splitext(pdf)[0] + ".json")).get("password", "")
    except (OSError, ValueError):
        return ""


def run(tool, pdf, rtf, timeout, memory, password=""):
    def limit():
        resource.setrlimit(resource.RLIMIT_AS, (memory << 20, memory << 20))
        os.setsid()

    args = [tool, "-q"] + (["--password", password] if password else []) + [pdf, rtf]
    try:
        p = subprocess.run(args, capture_output=True, timeout=timeout, preexec_fn=limit)
    except subprocess.TimeoutExpired:
        return "hung", ""
    err = p.stderr.decode("utf-8", "replace")
    if p.returncode == 0:
        return "converted", err
    if p.returncode == 1:
        if "bad_alloc" in err or "memory" in err.lower():
            return "out of memory", err
        return "failed", err
    return "crashed", err


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--tool", required=True)
    ap.add_argument("--count", type=int, default=1000)
    ap.add_argument("--first", type=int, default=0, help="number of the first mutant")
    ap.add_argument("--json", help="write the summary here as JSON")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--timeout", type=float, default=10)
    ap.add_argument("--memory", type=int, default=1024, help="MiB")
    ap.add_argument("--keep", default="mutants-failed")
    ap.add_argument("pdfs", nargs="+")
    args = ap.parse_args()

    sources = []
    with tempfile.TemporaryDirectory() as work:
        for pdf in args.pdfs:
            data = open(pdf, "rb").read()
            sound = os.path.join(work, "sound.rtf")
            status, _ = run(args.tool, pdf, sound, 60, args.memory, password_of(pdf))
            sources.append((pdf, data, rtf_words(sound) if status == "converted" else [], password_of(pdf)))
        counts = {}
        recalls = []
        by_kind = {}  # kind -> [mutants, converted, recall sum]
        bad = 0
        for i in range(args.first, args.first + args.count):
            pdf, data, words, password = sources[i % len(sources)]
            kind, mutant = mutate(data, random.Random((args.seed << 32) + i))
            mpath = os.path.join(work, "mutant.pdf")
            rpath = os.path.join(work, "mutant.rtf")
            open(mpath, "wb").write(mutant)
            if os.path.exists(rpath):
                os.unlink(rpath)
            status, err = run(args.tool, mpath, rpath, args.timeout, args.memory, password)
            counts[status] = counts.get(status, 0) + 1
            k = by_kind.setdefault(kind, [0, 0, 0.0])
            k[0] += 1
            if status == "converted":
                recalls.append(recall(words, rtf_words(rpath)))
                k[1] += 1
                k[2] += recalls[-1]
            elif status in ("crashed", "hung", "out of memory"):
                bad += 1
                os.makedirs(args.keep, exist_ok=True)
                name = f"{i:05d}-{kind}-{status.replace(' ', '-')}-{os.path.basename(pdf)}"
                open(os.path.join(args.keep, name), "wb").write(mutant)
                print(f"{name}: {err.strip()[:200]}", file=sys.stderr)
            if (i + 1 - args.first) % 500 == 0:
                print(f"{i + 1 - args.first} mutants: {counts}", file=sys.stderr, flush=True)
    mean = sum(recalls) / len(recalls) if recalls else 0.0
    summary = "  ".join(f"{k} {v}" for k, v in sorted(counts.items()))
    print(f"mutants {args.first}..{args.first + args.count - 1}  {summary}  mean-recall-converted {mean:.4f}")
    for kind, (n, converted, total) in sorted(by_kind.items()):
        print(f"  {kind:9} {n:6} mutants  {converted:6} converted  mean recall {total / converted if converted else 0:.4f}")
    if args.json:
        json.dump({"first": args.first, "count": args.count, "counts": counts, "recall_sum": sum(recalls),
                   "converted": len(recalls), "kinds": by_kind}, open(args.json, "w"))
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
