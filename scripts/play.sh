#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it in a window.
# Extra arguments go to the game (e.g. --data-dir DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAPVAULT_BUILD_TESTS=OFF -DTAPVAULT_BUILD_BENCH=OFF >/dev/null
cmake --build build --target tapvault -j"$(nproc)"
exec ./build/tapvault "$@"
