#!/usr/bin/env bash
# recipes.sh PDF2RTF SOURCE: runs the README's batch recipes on this
# machine. GNU parallel: the ssh recipe with the local machine (":") as its
# only host. Kubernetes: every index of the Job manifest's script, run here
# one after another, must convert each listed file exactly once and name the
# file that cannot convert. Exits 77 (skipped) when parallel is missing.
set -euo pipefail
tool=$1 src=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PATH="$(dirname "$tool"):$PATH"
fail() { echo "recipes: $*" >&2; exit 1; }

# Inputs: three good files in two folders and one that is not a PDF.
mkdir -p "$work/in/pdfs/a" "$work/in/pdfs/b"
for f in pdfs/a/one pdfs/a/two pdfs/b/three; do cp "$src/samples/report.pdf" "$work/in/$f.pdf"; done
echo "not a PDF" > "$work/in/pdfs/b/broken.pdf"

# Kubernetes Job: the manifest's shape, then its script for every index.
python3 - "$src/packaging/kubernetes/job.yaml" "$work/job.sh" "$work/shards" <<'PY'
import sys, yaml
job = yaml.safe_load(open(sys.argv[1]))
assert job["kind"] == "Job" and job["apiVersion"] == "batch/v1"
spec = job["spec"]
assert spec["completionMode"] == "Indexed"
pod = spec["template"]["spec"]
assert pod["restartPolicy"] == "Never"
container = pod["containers"][0]
env = {e["name"]: e["value"] for e in container["env"]}
assert int(env["SHARDS"]) == spec["completions"], "SHARDS differs from completions"
assert container["command"] == ["/bin/sh", "-c"]
open(sys.argv[2], "w").write(container["args"][0])
open(sys.argv[3], "w").write(env["SHARDS"])
PY
shards=$(cat "$work/shards")
(cd "$work/in" && find pdfs -name '*.pdf' | sort) > "$work/list.txt"
for ((k = 0; k < shards; k++)); do
  JOB_COMPLETION_INDEX=$k SHARDS=$shards IN=$work/in OUT=$work/out LIST=$work/list.txt \
    sh "$work/job.sh" 2>/dev/null || fail "Job index $k failed"
done
for f in one two three; do [[ -s $work/out/$f.rtf ]] || fail "the Job did not convert $f.pdf"; done
[[ $(ls "$work/out" | grep -c '\.rtf$') == 3 ]] || fail "the Job wrote other RTF files: $(ls "$work/out")"
grep -q 'pdfs/b/broken.pdf: ' "$work"/out/failed-*.txt || fail "the Job did not name the broken file"
echo "recipes: the Kubernetes Job's $shards indexes converted the list"

# GNU parallel over ssh hosts, with the local machine as the only host.
if ! command -v parallel >/dev/null; then
  echo "recipes: GNU parallel is not installed (scripts/setup.sh --tests); skipped its recipe"
  exit 77
fi
cd "$work/in"
status=0
find pdfs -name '*.pdf' |
  parallel --sshlogin 2/: --transferfile {} --return {.}.rtf --cleanup --joblog "$work/joblog" \
    pdf2rtf -q {} {.}.rtf 2>"$work/parallel.err" || status=$?
[[ $status == 1 ]] || fail "parallel exited $status, not 1 (one failed file): $(cat "$work/parallel.err")"
for f in a/one a/two b/three; do
  [[ -s pdfs/$f.rtf && -s pdfs/$f.pdf ]] || fail "parallel did not convert pdfs/$f.pdf"
done
[[ ! -e pdfs/b/broken.rtf ]] || fail "the broken file left an RTF"
grep -q 'pdfs/b/broken.pdf: ' "$work/parallel.err" || fail "the broken file's reason is missing"
echo "recipes: GNU parallel converted the files"
