#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build and test Mavora, then
# configures and builds. Usage: scripts/setup.sh [BUILD_DIR [extra cmake args]]
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl-dev libxkbcommon-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth openbox
  xorriso fuseiso fuse3
  python3 python3-dbf python3-dbfread libdbd-xbase-perl
  libcli11-dev
  libsqlite3-dev
  ripgrep
  unrtf
  qt6-translations-l10n libblkid-dev
  clang libclang-rt-14-dev
  help2man librsvg2-bin
  desktop-file-utils appstream man-db bash-completion
  debhelper lintian
  libxml2-dev zlib1g-dev
  libpcre2-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

build="${1:-build}"
shift || true
cmake -S . -B "$build" -G Ninja "$@" >/dev/null
cmake --build "$build" -j "$(nproc)"
