#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it in a window.
# Extra arguments go to the game (e.g. --data-dir DIR).
# It builds in its own folder (build-play), so it never changes what scripts/test.sh builds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-play -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAPVAULT_BUILD_TESTS=OFF -DTAPVAULT_BUILD_BENCH=OFF -DTAPVAULT_BUILD_SERVER=OFF >/dev/null
cmake --build build-play --target tapvault -j"$(nproc)"
exec ./build-play/tapvault "$@"
