#!/usr/bin/env bash
# Builds the Debian package of Mavora, runs its tests and lintian, and prints
# the path of the .deb. The build happens in a copy of the sources under
# build-deb/, so the working tree gets no debian/ build droppings and the
# package files land in build-deb/.
# Usage: scripts/package.sh        (root, or a user with sudo)
# Set DEB_BUILD_OPTIONS=nocheck to leave the tests out.
set -euo pipefail
cd "$(dirname "$0")/.."

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

# The tools of the build itself, then the Build-Depends of debian/control.
tools=(dpkg-dev debhelper lintian ccache)
missing=()
for p in "${tools[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
updated=""
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}" >&2
  $sudo apt-get update -qq
  updated=1
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi
if ! dpkg-checkbuilddeps >/dev/null 2>&1; then
  echo "Installing the build dependencies of debian/control" >&2
  [ -n "$updated" ] || $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get build-dep -y -qq --no-install-recommends ./ >&2
fi

# The package's version is the program's: one number in CMakeLists.txt.
version="$(sed -n 's/^project(Mavora VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
changelog_version="$(dpkg-parsechangelog -S Version)"
if [ "$version" != "$changelog_version" ]; then
  echo "package.sh: debian/changelog is at $changelog_version, CMakeLists.txt at $version;" \
    "add an entry: dch -v $version" >&2
  exit 1
fi

out="$PWD/build-deb"
src="$out/mavora-$version"
rm -rf "$out"
mkdir -p "$src"
# The tracked files and the new ones not yet committed, without what git ignores.
git ls-files -z --cached --others --exclude-standard |
  while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done |
  tar --null -T - -cf - | tar -xf - -C "$src"

if command -v ccache >/dev/null; then
  export MAVORA_CCACHE=1
  CCACHE_DIR="$(ccache -k cache_dir)"
  export CCACHE_DIR
fi
(cd "$src" && nice -n 15 dpkg-buildpackage -b -us -uc -j"${MAVORA_JOBS:-$(nproc)}" >&2)

arch="$(dpkg --print-architecture)"
deb="$out/mavora_${version}_${arch}.deb"
echo "lintian:" >&2
if ! lintian --info "$out/mavora_${version}_${arch}.changes" >&2; then
  echo "package.sh: lintian reports errors (above); the package is $deb" >&2
  exit 1
fi
echo "$deb"
