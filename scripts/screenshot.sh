#!/usr/bin/env bash
# Makes doc/screenshot-main.png: builds the program if needed, makes a sample
# catalogue of 100,000 discs in a scratch program folder (the first a disc of
# large files), starts Mavora there under Xvfb on an 800x600 screen and lets
# it confirm its start-up notice, show the files of the first disc and take
# a picture of its main window.
# Usage: scripts/screenshot.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build}"
if ! command -v xvfb-run >/dev/null; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends xvfb xauth
fi
if [ ! -x "$build/bin/mavora" ] || [ ! -x "$build/bin/mavora_sample_catalogue" ]; then
  cmake -S . -B "$build" -G Ninja >/dev/null
fi
cmake --build "$build" --target mavora mavora_sample_catalogue >/dev/null

folder="$(mktemp -d)"
trap 'rm -rf "$folder"' EXIT
cp "$build/bin/mavora" "$folder/mavora"
"$build/bin/mavora_sample_catalogue" "$folder" 100000

MAVORA_AUTOPILOT=1 MAVORA_SCREENSHOT="$PWD/doc/screenshot-main.png" \
  xvfb-run -a -s "-screen 0 800x600x24" "$folder/mavora"
echo "doc/screenshot-main.png written"
