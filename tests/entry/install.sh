#!/usr/bin/env bash
# install.sh BUILD SOURCE [FLAGS]: installs the build tree into a fresh
# prefix, as the README says, and uses it as a user would: the installed
# pdf2rtf, a C program built with pkg-config, and a C++ and a C-only CMake
# project built with find_package(velmora) against the shared and the static
# library, each converting the bundled sample. FLAGS go to every compiler and linker run
# (the sanitizer build needs them).
set -euo pipefail
build=$1 src=$2 flags=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
sample=$src/samples/report.pdf

fail() { echo "install: $*" >&2; exit 1; }
is_rtf() { [[ -s $1 ]] && [[ $(head -c 6 "$1") == '{\rtf1' ]] || fail "$1 is not an RTF file"; }

cmake --install "$build" --prefix "$prefix" >/dev/null
libdir=$(dirname "$(find "$prefix" -name 'libvelmorapdf2rtf.so' | head -n 1)")
[[ $libdir == "$prefix"/* ]] || fail "no libvelmorapdf2rtf.so under $prefix"
for f in bin/pdf2rtf include/velmora/vlExport.h share/man/man1/pdf2rtf.1.gz; do
  [[ -f $prefix/$f ]] || fail "$f is not installed"
done
for f in libvelmorapdf2rtf.a pkgconfig/velmorapdf2rtf.pc cmake/velmora/velmoraConfig.cmake \
         cmake/velmora/velmoraConfigVersion.cmake; do
  [[ -f $libdir/$f ]] || fail "$libdir/$f is not installed"
done
soname=$(objdump -p "$libdir/libvelmorapdf2rtf.so" | awk '$1 == "SONAME" { print $2 }')
[[ $soname =~ ^libvelmorapdf2rtf\.so\.[0-9]+$ ]] || fail "SONAME is '$soname'"
[[ -f $libdir/$soname ]] || fail "$soname is not installed"
if command -v man >/dev/null; then
  MANWIDTH=80 man -l "$prefix/share/man/man1/pdf2rtf.1.gz" 2>&1 | grep -q 'EXIT STATUS' || fail "the manual page does not render"
fi

# The installed program.
"$prefix/bin/pdf2rtf" -q "$sample" "$work/tool.rtf"
is_rtf "$work/tool.rtf"

# A C program, compiled and linked with what pkg-config says.
export PKG_CONFIG_PATH=$libdir/pkgconfig
# shellcheck disable=SC2046,SC2086
cc $flags -Wall -Werror -o "$work/c-consumer" "$src/tests/entry/consumer/consumer.c" \
  $(pkg-config --cflags --libs velmorapdf2rtf) -Wl,-rpath,"$libdir"
[[ $("$work/c-consumer" "$sample" "$work/c.rtf") == -1 ]] || fail "the C program's conversion failed"
is_rtf "$work/c.rtf"
[[ $("$work/c-consumer" "$work/missing.pdf" "$work/none.rtf" || true) == 0 ]] || fail "a missing input did not give 0"

# CMake projects, a C++ one and a C-only one: find_package(velmora
# COMPONENTS static), both libraries.
for lang in cxx c; do
  dir=$src/tests/entry/consumer
  [[ $lang == c ]] && dir=$dir/c
  cmake -S "$dir" -B "$work/cmake-$lang" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >/dev/null
  cmake --build "$work/cmake-$lang" >"$work/cmake-$lang.log" 2>&1 ||
    { cat "$work/cmake-$lang.log" >&2; fail "the $lang CMake project does not build"; }
  for kind in shared static; do
    [[ $("$work/cmake-$lang/convert_$kind" "$sample" "$work/$lang-$kind.rtf") == -1 ]] ||
      fail "the $lang CMake project's $kind conversion failed"
    is_rtf "$work/$lang-$kind.rtf"
  done
done
echo "install: the installed program, the C program and the C++ and C CMake projects (shared and static) converted $sample"
