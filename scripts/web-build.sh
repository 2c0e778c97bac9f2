#!/usr/bin/env bash
# Builds the web version of the game into build-web/web (serve that folder):
#   scripts/web-build.sh [--tests]     --tests also builds the unit tests for node
# The libraries come from scripts/web-deps.sh (built once, then cached). Uses every core
# (WEB_BUILD_JOBS overrides).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs="${WEB_BUILD_JOBS:-$(nproc)}"
# emscripten's JavaScript tools need Debian's node modules (acorn); the node on PATH may
# not be Debian's own, which would look there by itself.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
tests=OFF
for arg in "$@"; do
  case "$arg" in
    --tests) tests=ON ;;
    *) echo "usage: $0 [--tests]" >&2; exit 2 ;;
  esac
done
deps="$(WEB_DEPS_JOBS="$jobs" bash scripts/web-deps.sh)"
emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DTAPVAULT_WEB_DEPS="$deps" \
  -DTAPVAULT_BUILD_TESTS="$tests" -DTAPVAULT_WERROR="${TAPVAULT_WERROR:-OFF}" >/dev/null
targets=(tapvault)
if [ "$tests" = ON ]; then targets+=(tapvault_web_tests nrbf_test); fi
cmake --build build-web -j"$jobs" --target "${targets[@]}"
echo "web build: build-web/web"
