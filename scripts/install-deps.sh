#!/usr/bin/env bash
# Installs the Debian packages the game, its tests and its tools need.
#   scripts/install-deps.sh [--with-tests | --with-ci]
# Idempotent: packages already present are left alone; needs root (or sudo).
set -euo pipefail

BUILD_PKGS=(build-essential cmake pkg-config git
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libboost-dev nlohmann-json3-dev libcurl4-openssl-dev libsqlite3-dev
  libcpp-httplib-dev fonts-dejavu-core)
TEST_PKGS=(libgtest-dev libgmock-dev libbenchmark-dev chromium sqlite3 wrk curl python3)
# CI's checks beyond the tests: format check, clang build, sanitizer runtimes and symbolizer.
CI_PKGS=(clang-14 clang-format-14 clang-tidy-14 libclang-rt-14-dev llvm-14)

want=("${BUILD_PKGS[@]}")
case "${1:-}" in
  --with-tests) want+=("${TEST_PKGS[@]}") ;;
  --with-ci) want+=("${TEST_PKGS[@]}" "${CI_PKGS[@]}") ;;
esac

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then exit 0; fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
