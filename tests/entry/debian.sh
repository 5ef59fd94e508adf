#!/usr/bin/env bash
# debian.sh BUILD SOURCE [FLAGS]: makes the Debian packages of the build tree
# with cpack, unpacks them into a scratch root (no root rights, nothing
# touches the system) and checks what a Debian user gets: the file layout,
# the packages' relations and shlibs file, a pkg-config file that names no
# private folder, and a C program and a C-only CMake project built against
# the unpacked tree. FLAGS go to every compiler and linker run.
set -euo pipefail
build=$1 src=$2 flags=${3:-}
for tool in cpack dpkg-deb dpkg-shlibdeps dpkg-architecture pkg-config; do
  command -v "$tool" >/dev/null || { echo "debian: $tool is missing, skipped"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
sample=$src/samples/report.pdf
ma=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
libdir=usr/lib/$ma
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
# The CMake package names its per-configuration files after the build type.
config=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=\(.*\)$/\1/p' "$build/CMakeCache.txt" | tr 'A-Z' 'a-z')
config=${config:-noconfig}

fail() { echo "debian: $*" >&2; exit 1; }
is_rtf() { [[ -s $1 ]] && [[ $(head -c 6 "$1") == '{\rtf1' ]] || fail "$1 is not an RTF file"; }

(cd "$work" && cpack -G DEB -B "$work/debs" --config "$build/CPackConfig.cmake") >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb() {
  local f=("$work"/debs/"$1"_*.deb)
  [[ -f ${f[0]} ]] || fail "no package $1 among: $(ls "$work/debs")"
  echo "${f[0]}"
}
lib=$(deb libvelmorapdf2rtf0) prog=$(deb velmora-pdf2rtf) dev=$(deb libvelmorapdf2rtf-dev)

# Each file in its package, libraries in the multiarch folder only.
contents() { dpkg-deb -c "$1" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | sort; }
expect() {
  local got
  got=$(contents "$1")
  for f in "${@:2}"; do grep -qxF "$f" <<<"$got" || fail "$(basename "$1") lacks $f; it has: $got"; done
  [[ $(wc -l <<<"$got") -eq $(($# - 1)) ]] || fail "$(basename "$1") has more than expected: $got"
}
expect "$lib" "$libdir/libvelmorapdf2rtf.so.0" "$libdir/libvelmorapdf2rtf.so.$version"
expect "$prog" usr/bin/pdf2rtf usr/share/man/man1/pdf2rtf.1.gz
expect "$dev" usr/include/velmora/vlExport.h "$libdir/libvelmorapdf2rtf.so" "$libdir/libvelmorapdf2rtf.a" \
  "$libdir/pkgconfig/velmorapdf2rtf.pc" "$libdir/cmake/velmora/velmoraConfig.cmake" \
  "$libdir/cmake/velmora/velmoraConfigVersion.cmake" "$libdir/cmake/velmora/velmoraTargets.cmake" \
  "$libdir/cmake/velmora/velmoraTargets-$config.cmake" "$libdir/cmake/velmora/velmoraStaticTargets.cmake" \
  "$libdir/cmake/velmora/velmoraStaticTargets-$config.cmake"

# Relations: the program and the development files come with the library.
for p in "$prog" "$dev"; do
  dpkg-deb -f "$p" Depends | tr ',' '\n' | grep -qxE " *libvelmorapdf2rtf0 \(= $version\)" ||
    fail "$(basename "$p") does not depend on libvelmorapdf2rtf0 (= $version): $(dpkg-deb -f "$p" Depends)"
done
dpkg-deb -f "$lib" Depends | grep -q libc6 || fail "the library's dependencies were not found: $(dpkg-deb -f "$lib" Depends)"
dpkg-deb -e "$lib" "$work/control"
grep -qxF "libvelmorapdf2rtf 0 libvelmorapdf2rtf0 (>= $version)" "$work/control/shlibs" ||
  fail "shlibs: $(cat "$work/control/shlibs" 2>/dev/null)"
grep -q ldconfig "$work/control/postinst" || fail "the library package does not run ldconfig"

# A description's first line is its synopsis; the long part does not repeat it.
for p in "$lib" "$prog" "$dev"; do
  desc=$(dpkg-deb -f "$p" Description)
  synopsis=$(head -n 1 <<<"$desc")
  [[ $(wc -l <<<"$desc") -ge 2 ]] || fail "$(basename "$p") has no long description"
  tail -n +2 <<<"$desc" | grep -q '^  ' && fail "$(basename "$p") has lines shown verbatim: $desc"
  tail -n +2 <<<"$desc" | sed 's/^ *//' | grep -qixF "$synopsis" && fail "$(basename "$p") repeats its synopsis: $desc"
done
[[ $(for p in "$lib" "$prog" "$dev"; do dpkg-deb -f "$p" Description | head -n 1; done | sort -u | wc -l) -eq 3 ]] ||
  fail "two packages share a synopsis"

for p in "$lib" "$prog" "$dev"; do dpkg-deb -x "$p" "$root"; done

# pkg-config: the system's include folder (left out) and none of the
# private dependencies' folders; through the scratch root as a sysroot.
export PKG_CONFIG_LIBDIR=$root/$libdir/pkgconfig
cflags=$(pkg-config --cflags velmorapdf2rtf)
[[ -z $cflags ]] || fail "pkg-config --cflags says '$cflags' for /usr/include"
export PKG_CONFIG_SYSROOT_DIR=$root
cflags=$(pkg-config --cflags velmorapdf2rtf) libs=$(pkg-config --libs velmorapdf2rtf)
[[ $cflags != *..* && $cflags != *freetype* && $cflags != *openjpeg* ]] || fail "pkg-config --cflags says '$cflags'"
[[ $libs == *"-L$root/$libdir"* ]] || fail "pkg-config --libs says '$libs'"
# shellcheck disable=SC2086
cc $flags -Wall -Werror -I"$root/usr/include" -o "$work/c-shared" "$src/tests/entry/consumer/consumer.c" $libs
# The static library with what --static adds: the C compiler links it alone.
static_libs=$(pkg-config --static --libs velmorapdf2rtf | sed 's/-lvelmorapdf2rtf\b/-l:libvelmorapdf2rtf.a/')
# shellcheck disable=SC2086
cc $flags -Wall -Werror -I"$root/usr/include" -o "$work/c-static" "$src/tests/entry/consumer/consumer.c" $static_libs
objdump -p "$work/c-static" | grep -q 'NEEDED.*libvelmorapdf2rtf' && fail "the static program needs the shared library"
unset PKG_CONFIG_LIBDIR PKG_CONFIG_SYSROOT_DIR
export LD_LIBRARY_PATH=$root/$libdir
for kind in shared static; do
  [[ $("$work/c-$kind" "$sample" "$work/c-$kind.rtf") == -1 ]] || fail "the $kind C program's conversion failed"
  is_rtf "$work/c-$kind.rtf"
done
"$root/usr/bin/pdf2rtf" -q "$sample" "$work/tool.rtf"
is_rtf "$work/tool.rtf"

# The C-only CMake project, with find_package(velmora) finding the unpacked tree.
cmake -S "$src/tests/entry/consumer/c" -B "$work/cmake-c" -DCMAKE_PREFIX_PATH="$root/usr" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" >"$work/cmake-c.log" 2>&1 &&
  cmake --build "$work/cmake-c" >>"$work/cmake-c.log" 2>&1 ||
  { cat "$work/cmake-c.log" >&2; fail "the C CMake project does not build"; }
grep -q "$root/$libdir/libvelmorapdf2rtf" "$work/cmake-c/CMakeFiles/convert_shared.dir/link.txt" ||
  fail "the CMake project did not link the unpacked library"
for kind in shared static; do
  [[ $("$work/cmake-c/convert_$kind" "$sample" "$work/cmake-$kind.rtf") == -1 ]] ||
    fail "the C CMake project's $kind conversion failed"
  is_rtf "$work/cmake-$kind.rtf"
done
echo "debian: $(cd "$work/debs" && ls ./*.deb | tr '\n' ' ')unpacked; the program, C programs (pkg-config, shared and static) and the C CMake project converted $sample"
