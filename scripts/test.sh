#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --with-tests
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAPVAULT_WERROR=ON >/dev/null
cmake --build build -j"$(nproc)"
# No display is needed: SDL renders screenshots on its offscreen driver, and the window
# tests start an X server of their own (Xvfb).
export SDL_AUDIODRIVER=dummy
cd build
ctest --output-on-failure -j"$(nproc)" --timeout 600
