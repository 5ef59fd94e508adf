#!/usr/bin/env bash
# Installs what the build, the tests and the demo need (Debian), skipping
# packages that are already present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  zlib1g-dev libjpeg62-turbo-dev libjbig2dec0-dev libopenjp2-7-dev libfreetype-dev libfontconfig-dev
  fonts-liberation fonts-liberation2 fonts-dejavu-core poppler-data
  libgtest-dev libgmock-dev
  dpkg-dev
)
if [[ "${1:-}" == "--tests" ]]; then
  # The CJK font: readers of Chinese and Japanese documents have one, and
  # without it LibreOffice draws empty boxes where rendered pages are compared.
  packages+=(qpdf poppler-utils clang libclang-rt-14-dev libreoffice-writer-nogui python3
    libtiff-tools libtiff-dev imagemagick libjpeg-turbo-progs img2pdf libopenjp2-tools jbig2dec abiword pandoc
    parallel fonts-wqy-microhei)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo=""
  [[ $(id -u) -ne 0 ]] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
