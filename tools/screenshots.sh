#!/usr/bin/env bash
# Renders the screenshots named in the AppStream data (docs/screenshots/) with the
# headless driver, on a fresh save with a fixed seed.
#   tools/screenshots.sh [path/to/tapvault]
set -euo pipefail
cd "$(dirname "$0")/.."
game=${1:-build/tapvault}
out=docs/screenshots
mkdir -p "$out"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
run() { SDL_AUDIODRIVER=dummy "$game" --headless --seed 7 --data-dir "$data/$1" --script - >/dev/null 2>&1; }
run main <<EOF2
tap
frames 20
tap
frames 20
tap
frames 8
screenshot $out/main.png
EOF2
run shop <<EOF2
click GotoShop
frames 30
screenshot $out/shop.png
EOF2
run idle <<EOF2
click GotoIdle
frames 30
screenshot $out/idle.png
EOF2
ls -l "$out"
