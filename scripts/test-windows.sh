#!/usr/bin/env bash
# test-windows.sh [OUTDIR]: the Windows check. Builds both DLLs
# (build-windows.sh), installs Wine from Debian when missing, and runs a C
# host (tests/windows/vlhost.c) that calls VelmoraPDFtoRTF as a legacy host
# does (LoadLibrary + GetProcAddress, stdcall) and through the import library:
#
#   - result codes: a good file, a page range, an output folder, a missing
#     file, a file that is not a PDF, a password the call cannot give, a
#     range that is not one;
#   - every PDF of the corpus (../shared/corpus, or samples/ when it is
#     absent) converts, and its RTF has the words of the Linux build's RTF
#     (recall >= 0.995 by ../shared/tools/wordscore.py when present, else by
#     scripts/rtf-words.py; the Linux RTF comes from build/tools/pdf2rtf,
#     built when missing).
#
# Exit status: 0 all passed, 1 a check failed, 3 Wine could not be set up.
# VL_CORPUS names another folder of PDFs; VL_WINDOWS_ARCHS as for
# build-windows.sh. A 32-bit Wine that cannot be installed leaves the 32-bit
# DLL untested (said at the end).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build-windows}
mkdir -p "$out"
out=$(cd "$out" && pwd)
archs=${VL_WINDOWS_ARCHS:-i686 x86_64}
cache=${VL_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/velmora-windows}
linux_build=${VL_LINUX_BUILD:-$root/build}
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

VL_WINDOWS_ARCHS=$archs "$root/scripts/build-windows.sh" "$out" || exit 1

# --- Wine -------------------------------------------------------------------
sudo=""
[[ $(id -u) -ne 0 ]] && sudo="sudo"
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
if ! installed wine || ! installed wine64; then
  echo "test-windows: installing wine wine64"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -o DPkg::Lock::Timeout=600 -y -qq --no-install-recommends \
    wine wine64 >/dev/null || { echo "test-windows: Wine could not be installed"; exit 3; }
fi
if [[ $archs == *i686* ]] && ! installed wine32:i386; then
  echo "test-windows: installing wine32:i386"
  { dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386; } &&
    $sudo apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -o DPkg::Lock::Timeout=600 -y -qq \
      --no-install-recommends wine32:i386 >/dev/null ||
    echo "test-windows: wine32:i386 could not be installed"
fi
wine=$(command -v wine || echo /usr/lib/wine/wine64)
export WINEPREFIX=$cache/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [[ ! -f $WINEPREFIX/system.reg ]]; then
  echo "test-windows: first start of Wine (wineboot, slow once)"
  "$wine" wineboot -i >/dev/null 2>&1 || { echo "test-windows: wineboot failed"; exit 3; }
  "$wine" wineserver -w 2>/dev/null || true
fi
# Unix path -> the Windows path Wine gives it on drive Z:.
winpath() {
  local p
  p=$(realpath -m "$1")
  printf 'Z:%s' "${p//\//\\}"
}

# --- the Linux reference ----------------------------------------------------
if [[ ! -x $linux_build/tools/pdf2rtf ]]; then
  echo "test-windows: building the Linux pdf2rtf for reference"
  "$root/scripts/setup.sh" && nice -n 10 "$root/scripts/build.sh" "$linux_build" -DCMAKE_BUILD_TYPE=Release \
    >/dev/null || exit 1
fi

corpus=${VL_CORPUS:-$root/../shared/corpus}
if [[ -d $corpus ]] && compgen -G "$corpus/*.pdf" >/dev/null; then
  pdfs=("$corpus"/*.pdf)
else
  echo "test-windows: no corpus at $corpus; converting samples/ only"
  pdfs=("$root"/samples/*.pdf)
fi
# The corpus's own word comparison when it is there, ours otherwise.
wordscore=$root/../shared/tools/wordscore.py
ref=$out/linux-rtf
mkdir -p "$ref"
for pdf in "${pdfs[@]}"; do
  name=$(basename "$pdf" .pdf)
  json=${pdf%.pdf}.json
  # A file that needs a password: the exported call cannot give one.
  [[ -f $json ]] && grep -q '"password": "' "$json" && continue
  [[ -s $ref/$name.rtf && $ref/$name.rtf -nt $linux_build/tools/pdf2rtf ]] && continue
  "$linux_build/tools/pdf2rtf" -q "$pdf" "$ref/$name.rtf" || fail "Linux pdf2rtf $name"
done

# --- each architecture --------------------------------------------------------
tested=()
for arch in $archs; do
  dir=$out/$([[ $arch == i686 ]] && echo win32 || echo win64)
  bits=$([[ $arch == i686 ]] && echo 32 || echo 64)
  host=$dir/vlhost.exe
  "$arch-w64-mingw32-gcc" -O2 -Wall -Wextra -I"$dir" -o "$host" "$root/tests/windows/vlhost.c" \
    "$dir/libvelmorapdf2rtf.dll.a" -static-libgcc || { fail "$bits-bit host does not build"; continue; }
  if ! (cd "$dir" && "$wine" vlhost.exe dll Z:\\nonexistent.pdf Z:\\nonexistent.rtf "" 2>/dev/null | grep -q result); then
    echo "test-windows: the $bits-bit Wine does not run here; $bits-bit DLL not tested"
    continue
  fi
  tested+=("$bits-bit")
  work=$out/wine$bits
  rm -rf "$work" && mkdir -p "$work/folder"
  # run MODE INPUT OUTPUT RANGE: prints the call's result (-1 or 0), and
  # "stack-unbalanced" after it when the callee did not remove its arguments.
  run() {
    local line
    line=$(cd "$dir" && "$wine" vlhost.exe "$1" "$2" "$3" "$4" 2>/dev/null | tr -d '\r')
    echo "${line#result }"
  }
  expect() {  # expect WHAT WANT GOT
    [[ $3 == *stack-unbalanced* ]] && fail "$bits-bit $1: the stack is unbalanced after the call (not stdcall)"
    [[ ${3%% *} == "$2" ]] && echo "  ok   $bits-bit $1 -> $3" || fail "$bits-bit $1: result '$3', expected $2"
  }

  sample=$root/samples/report.pdf
  printf 'just some text, no PDF here\n' >"$work/text.pdf"
  secret=$(ls "$corpus"/*-secret.pdf 2>/dev/null | head -1)
  for mode in dll lib; do
    expect "$mode: samples/report.pdf" -1 "$(run $mode "$(winpath "$sample")" "$(winpath "$work/$mode-report.rtf")" "")"
    [[ -s $work/$mode-report.rtf ]] || fail "$bits-bit $mode: no RTF written"
  done
  expect "range 1" -1 "$(run dll "$(winpath "$sample")" "$(winpath "$work/range1")" "1")"
  [[ -s $work/range1.rtf ]] || fail "$bits-bit: an output without extension does not get .rtf"
  expect "output is a folder" -1 "$(run dll "$(winpath "$sample")" "$(winpath "$work/folder")" "")"
  [[ -s $work/folder/report.rtf ]] || fail "$bits-bit: the folder does not receive report.rtf"
  mkdir -p "$work/slash"
  expect "output ends in a backslash" -1 "$(run dll "$(winpath "$sample")" "$(winpath "$work/slash")\\" "")"
  [[ -s $work/slash/report.rtf ]] || fail "$bits-bit: the folder named with a backslash does not receive report.rtf"
  cp "$sample" "$work/same.pdf"
  expect "output is the input" 0 "$(run dll "$(winpath "$work/same.pdf")" "$(winpath "$work")\\slash\\..\\same.pdf" "")"
  cmp -s "$sample" "$work/same.pdf" || fail "$bits-bit: the input was overwritten"
  expect "missing file" 0 "$(run dll "$(winpath "$work/missing.pdf")" "$(winpath "$work/missing.rtf")" "")"
  expect "not a PDF" 0 "$(run dll "$(winpath "$work/text.pdf")" "$(winpath "$work/text.rtf")" "")"
  [[ -e $work/text.rtf ]] && fail "$bits-bit: a file that is not a PDF left an output"
  expect "range 'abc'" 0 "$(run dll "$(winpath "$sample")" "$(winpath "$work/abc.rtf")" "abc")"
  expect "range '99' of a shorter file" 0 "$(run dll "$(winpath "$sample")" "$(winpath "$work/nine.rtf")" "99")"
  if [[ -n $secret ]]; then
    expect "password needed ($(basename "$secret"))" 0 \
      "$(run dll "$(winpath "$secret")" "$(winpath "$work/secret.rtf")" "")"
  fi

  # Every file converts, with the Linux build's words.
  converted=0 total=0 worst=1
  for pdf in "${pdfs[@]}"; do
    name=$(basename "$pdf" .pdf)
    [[ -f $ref/$name.rtf ]] || continue
    total=$((total + 1))
    got=$(run dll "$(winpath "$pdf")" "$(winpath "$work/$name.rtf")" "")
    if [[ $got != -1 || ! -s $work/$name.rtf ]]; then  # a wrong stack shows here too
      fail "$bits-bit $name: result '$got'"
      continue
    fi
    converted=$((converted + 1))
    if [[ -f $wordscore ]]; then
      python3 "$root/scripts/rtf-words.py" text "$ref/$name.rtf" >"$work/$name.linux.txt"
      python3 "$root/scripts/rtf-words.py" text "$work/$name.rtf" >"$work/$name.txt"
      read -r recall order words _ < <(python3 "$wordscore" "$work/$name.linux.txt" "$work/$name.txt")
      score="recall $recall order $order words $words"
    else
      score=$(python3 "$root/scripts/rtf-words.py" recall "$ref/$name.rtf" "$work/$name.rtf")
      recall=$(echo "$score" | cut -d' ' -f2)
    fi
    printf '  %-45s %s\n' "$name" "$score"
    worst=$(python3 -c "print(min($worst, $recall))")
    python3 -c "import sys; sys.exit(0 if $recall >= 0.995 else 1)" || fail "$bits-bit $name: word recall $recall"
  done
  echo "test-windows: $bits-bit: $converted of $total files converted, lowest word recall against Linux $worst"
done

if ((${#tested[@]} == 0)); then
  echo "test-windows: no DLL could be run under Wine"
  exit 3
fi
echo "test-windows: tested ${tested[*]} under Wine; $failures failure(s)"
((failures == 0))
