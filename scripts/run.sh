#!/usr/bin/env bash
# Sets up, builds and starts Mavora on the catalogue in the build's program
# folder, creating an empty catalogue there when there is none.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh build -DMAVORA_TESTS=OFF -DMAVORA_BENCH=OFF
bin="$PWD/build/bin"
shopt -s nocaseglob
if ! compgen -G "$bin/main.dbf" >/dev/null; then
  "$bin/mavora-cli" create "$bin"
fi
shopt -u nocaseglob
exec "$bin/mavora" "$@"
