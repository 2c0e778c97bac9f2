#!/usr/bin/env bash
# CI's web stage: builds the web version with its unit tests, runs the page in headless
# Chromium over the DevTools protocol (tests/web/*.test.mjs, which also use the native
# game in build/ to move saves between it and the page), then the in-process unit
# tests under node (the ones that start the native binary are left out). Prints how long
# it took and the processor time it used. Uses every core.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
bash scripts/install-deps.sh --with-web --with-tests
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

echo "--- web build (libraries cached in ${XDG_CACHE_HOME:-$HOME/.cache}/tapvault-web-deps)"
bash scripts/web-build.sh --tests

echo "--- the native game (saves move between it and the page)"
# CI's earlier stage has built it (build/, as scripts/test.sh configures it); alone, this
# stage builds just the game there.
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAPVAULT_WERROR=ON \
    -DTAPVAULT_BUILD_TESTS=ON -DTAPVAULT_BUILD_BENCH=ON -DTAPVAULT_BUILD_SERVER=ON -DTAPVAULT_BUILD_FUZZ=OFF >/dev/null
fi
cmake --build build -j"$(nproc)" --target tapvault

echo "--- the page in headless Chromium"
TAPVAULT_WEB_DIR="$PWD/build-web/web" TAPVAULT_NATIVE="$PWD/build/tapvault" node --test tests/web/

echo "--- unit tests under node"
filter="$(python3 tests/web/native-only.py tests/*_test.cpp)"
filter+=":$(sed -e 's/#.*//' -e 's/[[:space:]]//g' -e '/^$/d' tests/web/not-under-node.txt | paste -sd:)"
[ "${filter:0:1}" = "-" ] || filter="-${filter#\*:}"
# emscripten's output runs under node 20 only without node's own fetch.
node --no-experimental-fetch build-web/nrbf_test.js
node --no-experimental-fetch build-web/tests/tapvault_web_tests.js --gtest_filter="$filter"

# Processor time of everything this stage ran (user + system of its children; `times`
# must run in this shell, not in a command substitution's).
times_file="$(mktemp)"
times >"$times_file"
cpu=$(tail -n 1 "$times_file" | awk '{
  split($1, u, /[ms]/); split($2, s, /[ms]/); printf "%.1f", (u[1] * 60 + u[2] + s[1] * 60 + s[2]) / 60 }')
rm -f "$times_file"
echo "web stage: $((SECONDS - start)) s, ${cpu} CPU-minutes"
