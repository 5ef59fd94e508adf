#!/usr/bin/env bash
# build-windows.sh OUTDIR: builds the Windows DLL, 32-bit and 64-bit, with
# Debian's mingw-w64, into OUTDIR/win32 and OUTDIR/win64 (velmorapdf2rtf.dll,
# its import library libvelmorapdf2rtf.dll.a, vlExport.h).
#
# zlib comes from libz-mingw-w64-dev; libjpeg-turbo, jbig2dec, OpenJPEG and
# FreeType are built from Debian's own source packages, fetched with a private
# apt configuration (the machine's /etc/apt is left as it is) and cached in
# VL_WINDOWS_CACHE (default ~/.cache/velmora-windows) between runs.
#
# Options through the environment: VL_WINDOWS_ARCHS ("i686 x86_64"), JOBS
# (default 2), VL_WINDOWS_CMAKE_ARGS (more options for the DLL's build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: build-windows.sh OUTDIR}
mkdir -p "$out"
out=$(cd "$out" && pwd)
archs=${VL_WINDOWS_ARCHS:-i686 x86_64}
jobs=${JOBS:-2}
cache=${VL_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/velmora-windows}
mkdir -p "$cache"

# --- what the build needs -------------------------------------------------
packages=(cmake ninja-build pkg-config dpkg-dev make autoconf automake libtool
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix libz-mingw-w64-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "build-windows: installing ${missing[*]}"
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -o DPkg::Lock::Timeout=600 -y -qq \
    --no-install-recommends "${missing[@]}"
fi

# --- Debian source packages, through an apt configuration of our own ------
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
apt_dir=$cache/apt
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o "Dir::Etc::Preferences=$apt_dir/preferences"
  -o "Dir::Etc::PreferencesParts=$apt_dir/preferences.d" -o "APT::Sandbox::User=$(id -un)" -o "Debug::NoLocking=1")
fetched_lists=0
fetch_source() {  # fetch_source PACKAGE: unpacks the source into $cache/src/PACKAGE-VERSION, prints the folder
  local pkg=$1 dir
  dir=$(find "$cache/src" -maxdepth 1 -type d -name "$pkg-[0-9]*" 2>/dev/null | sort | tail -1)
  if [[ -z $dir ]]; then
    if ((!fetched_lists)); then
      mkdir -p "$apt_dir/sources.list.d" "$apt_dir/preferences.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
      echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian $suite main" \
        >"$apt_dir/sources.list"
      apt-get "${apt_opts[@]}" update -qq >&2
      fetched_lists=1
    fi
    mkdir -p "$cache/src"
    (cd "$cache/src" && apt-get "${apt_opts[@]}" source -qq --only-source "$pkg" >&2)
    dir=$(find "$cache/src" -maxdepth 1 -type d -name "$pkg-[0-9]*" | sort | tail -1)
  fi
  echo "$dir"
}

# --- the decoders, per target -----------------------------------------------
build_deps() {  # build_deps TRIPLET PREFIX TOOLCHAIN
  local triplet=$1 prefix=$2 toolchain=$3 src b
  mkdir -p "$prefix"
  local cm=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib -DBUILD_SHARED_LIBS=OFF
    -DCMAKE_POLICY_DEFAULT_CMP0069=NEW -Wno-dev)
  if [[ ! -f $prefix/.jpeg ]]; then
    src=$(fetch_source libjpeg-turbo); b=$cache/build/$triplet/jpeg
    echo "build-windows: libjpeg-turbo for $triplet"
    cmake -S "$src" -B "$b" "${cm[@]}" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF \
      -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF >/dev/null
    cmake --build "$b" -j "$jobs" --target jpeg-static >/dev/null
    install -D -m 644 "$b/libjpeg.a" "$prefix/lib/libjpeg.a"
    install -D -m 644 "$src/jpeglib.h" "$src/jmorecfg.h" "$src/jerror.h" "$b/jconfig.h" -t "$prefix/include"
    touch "$prefix/.jpeg"
  fi
  if [[ ! -f $prefix/.openjpeg ]]; then
    src=$(fetch_source openjpeg2); b=$cache/build/$triplet/openjpeg
    echo "build-windows: OpenJPEG for $triplet"
    cmake -S "$src" -B "$b" "${cm[@]}" -DBUILD_CODEC=OFF -DBUILD_STATIC_LIBS=ON -DBUILD_TESTING=OFF \
      -DBUILD_DOC=OFF >/dev/null
    cmake --build "$b" -j "$jobs" >/dev/null
    cmake --install "$b" >/dev/null
    touch "$prefix/.openjpeg"
  fi
  if [[ ! -f $prefix/.freetype ]]; then
    src=$(fetch_source freetype); b=$cache/build/$triplet/freetype
    echo "build-windows: FreeType for $triplet"
    cmake -S "$src" -B "$b" "${cm[@]}" -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
      -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON >/dev/null
    cmake --build "$b" -j "$jobs" >/dev/null
    cmake --install "$b" >/dev/null
    touch "$prefix/.freetype"
  fi
  if [[ ! -f $prefix/.jbig2 ]]; then
    src=$(fetch_source jbig2dec); b=$cache/build/$triplet/jbig2dec
    echo "build-windows: jbig2dec for $triplet"
    rm -rf "$b" && mkdir -p "$b" && cp -a "$src/." "$b/"
    (cd "$b" && { [[ -x configure ]] || NOCONFIGURE=1 ./autogen.sh >/dev/null 2>&1; } &&
      ./configure -q --host="$triplet" --prefix="$prefix" --disable-shared --enable-static --without-libpng \
        CC="$triplet-gcc-posix" CFLAGS="-O2 -Dinline=__inline__" >/dev/null &&
      make -j "$jobs" libjbig2dec.la >/dev/null && make install-libLTLIBRARIES install-includeHEADERS \
        install-pkgconfigDATA >/dev/null)
    touch "$prefix/.jbig2"
  fi
}

for arch in $archs; do
  triplet=$arch-w64-mingw32
  toolchain=$root/cmake/mingw-w64-$arch.cmake
  prefix=$cache/prefix/$triplet
  build_deps "$triplet" "$prefix" "$toolchain"
  name=$([[ $arch == i686 ]] && echo win32 || echo win64)
  b=$out/build-$name
  echo "build-windows: velmorapdf2rtf.dll for $triplet"
  PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig:/usr/$triplet/lib/pkgconfig PKG_CONFIG_PATH= \
    cmake -S "$root" -B "$b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_FIND_ROOT_PATH="$prefix" ${VL_WINDOWS_CMAKE_ARGS:-} >/dev/null
  PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig:/usr/$triplet/lib/pkgconfig cmake --build "$b" -j "$jobs" --target velmorapdf2rtf
  mkdir -p "$out/$name"
  cp "$b/velmorapdf2rtf.dll" "$b/libvelmorapdf2rtf.dll.a" "$root/src/entry/vlExport.h" "$out/$name/"
done
echo "build-windows: done, in $out"
