#!/usr/bin/env bash
# run_all.sh SECONDS [TARGET...]: builds the libFuzzer targets (clang), seeds
# them from the shared corpus and the test fixtures, and runs each for
# SECONDS on one core; prints the executions per target. Inputs found to
# crash, leak or time out are left in fuzz-out/TARGET/ as crash-*, leak-*,
# timeout-*; make a small regression test of each under tests/ before fixing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
secs=${1:?seconds per target}; shift || true
build="$root/build-fuzz"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVL_FUZZ=ON \
  -DVL_BENCH=OFF >/dev/null
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(pdf_document PlayPages Convert tables filter_ccitt filter_dct filter_jbig2 filter_jpx)
fi
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/#/fuzz_}" >/dev/null
seeds="$root/fuzz-corpus/pdf-seeds"
[ -d "$seeds" ] || bash "$root/fuzz/make_pdf_seeds.sh" "$seeds"
# The decoders start from the image data of the corpus, as pdfimages writes it.
images="$root/fuzz-corpus/images"
if [ ! -d "$images" ] && command -v pdfimages >/dev/null; then
  mkdir -p "$images"
  for f in "$seeds"/*.pdf; do pdfimages -all "$f" "$images/$(basename "$f" .pdf)" 2>/dev/null || true; done
fi
seed_dir() {  # target -> directory of its seeds
  local ext="" dir
  case "$1" in
    filter_dct) ext=jpg ;; filter_jpx) ext=jp2 ;; filter_jbig2) ext=jb2e ;; filter_ccitt) ext=ccitt ;;
    tables) dir="$root/fuzz-corpus/tables-seeds"; mkdir -p "$dir"; echo "$dir"; return ;;
    *) echo "$seeds"; return ;;
  esac
  dir="$root/fuzz-corpus/$1-seeds"
  mkdir -p "$dir"
  cp "$images"/*."$ext" "$dir"/ 2>/dev/null || true
  echo "$dir"
}
for t in "${targets[@]}"; do
  out="$root/fuzz-out/$t"
  mkdir -p "$out/corpus"
  args=(-max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$out/" -print_final_stats=1)
  case "$t" in
    pdf_document|PlayPages|Convert) args+=(-dict="$root/fuzz/pdf.dict" -max_len=200000) ;;
  esac
  log="$out/run.log"
  "$build/fuzz/fuzz_$t" "${args[@]}" "$out/corpus" "$(seed_dir "$t")" >"$log" 2>&1 || true
  execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
  found=$(ls "$out" | grep -c -E '^(crash|leak|timeout|oom)-' || true)
  echo "$t: $execs executions in ${secs}s, $found findings"
done
