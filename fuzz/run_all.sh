#!/usr/bin/env bash
# run_all.sh SECONDS [TARGET...]: builds the libFuzzer targets (clang), seeds
# them from the shared corpus, its qpdf rewrites and every PDF the test suite
# builds, and runs each for SECONDS on one core, one after the other; prints
# the executions per target. Inputs found to crash, leak, run out of memory or
# time out are left in fuzz-out/TARGET/ as crash-*, leak-*, oom-*, timeout-*;
# make a small regression test of each under tests/ before fixing.
# Run it under `nice -n 19` on a shared machine.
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
# The small documents the tests build (a normal build's vl_tests; VL_TESTS names another).
fixtures="$root/fuzz-corpus/fixtures"
tests=${VL_TESTS:-$root/build/tests/vl_tests}
if [ ! -d "$fixtures" ] && [ -x "$tests" ]; then
  mkdir -p "$fixtures"
  VL_FIXTURE_DIR="$fixtures" "$tests" --gtest_filter='-EndToEnd*:DamagedCorpus*:*Office*:Pdf2rtf*:*Corpus*' \
    >/dev/null 2>&1 || true
fi
# The decoders start from the image data of the corpus, as pdfimages writes it.
images="$root/fuzz-corpus/images"
if [ ! -d "$images" ] && command -v pdfimages >/dev/null; then
  mkdir -p "$images"
  for f in "$seeds"/*.pdf; do pdfimages -all "$f" "$images/$(basename "$f" .pdf)" 2>/dev/null || true; done
fi
seed_dirs() {  # target -> directories of its seeds
  local ext="" dir
  case "$1" in
    filter_dct) ext=jpg ;; filter_jpx) ext=jp2 ;; filter_jbig2) ext=jb2e ;; filter_ccitt) ext=ccitt ;;
    tables) dir="$root/fuzz-corpus/tables-seeds"; mkdir -p "$dir"; echo "$dir"; return ;;
    *) echo "$seeds"; [ -d "$fixtures" ] && echo "$fixtures"; return ;;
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
  # Short inputs run many times faster and reach the same code: longer seeds
  # are cut (a cut PDF still exercises the repair).
  case "$t" in
    pdf_document|PlayPages|Convert) args+=(-dict="$root/fuzz/pdf.dict" -max_len=65536) ;;
    filter_ccitt) args+=(-max_len=8192) ;;
    *) args+=(-max_len=32768) ;;
  esac
  log="$out/run.log"
  : >"$log"
  mapfile -t dirs < <(seed_dirs "$t")
  # A finding ends libFuzzer's run: start again for the rest of the time (a few times at most).
  start=$(date +%s)
  for attempt in 1 2 3 4 5; do
    left=$((secs - ($(date +%s) - start)))
    ((left > 10)) || break
    echo "=== run $attempt, ${left}s" >>"$log"
    "$build/fuzz/fuzz_$t" "${args[@]/#-max_total_time=*/-max_total_time=$left}" "$out/corpus" "${dirs[@]}" \
      >>"$log" 2>&1 && break
  done
  execs=$( (grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" || true) | grep -o '[0-9]*$' | paste -sd+ | bc)
  found=$(ls "$out" | grep -c -E '^(crash|leak|timeout|oom)-' || true)
  echo "$(date -u +%FT%TZ) $t: ${execs:-0} executions in $(($(date +%s) - start))s, $found findings"
done
