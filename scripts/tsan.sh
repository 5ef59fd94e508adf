#!/usr/bin/env bash
# tsan.sh [DIR]: builds the test suite with ThreadSanitizer into DIR (default
# build-tsan) and runs the tests that convert or measure from several
# threads; any race report fails it. Too slow to build for every CI run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build-tsan}
"$root/scripts/build.sh" "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVL_BENCH=OFF \
  -DCMAKE_C_FLAGS="-fsanitize=thread -O1" -DCMAKE_CXX_FLAGS="-fsanitize=thread -O1" \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread
cd "$dir"
FONTCONFIG_FILE="$root/tests/fonts/fonts.conf" XDG_CACHE_HOME="$dir/cache" TSAN_OPTIONS=halt_on_error=1 \
  ./tests/vl_tests --gtest_filter='Threads.*:FontService.SharedBetweenThreads:Registries.*'
