#!/usr/bin/env bash
# Installs the Debian packages the game, its tests and its tools need.
#   scripts/install-deps.sh [--with-tests] [--with-ci] [--with-tools] [--with-web]
# Idempotent: packages already present are left alone; needs root (or sudo).
set -euo pipefail

BUILD_PKGS=(build-essential cmake pkg-config git
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  libboost-dev nlohmann-json3-dev libcurl4-openssl-dev libsqlite3-dev zlib1g-dev
  libcpp-httplib-dev libfontconfig-dev libpq-dev
  librsvg2-bin dpkg-dev file)
TEST_PKGS=(libgtest-dev libgmock-dev libbenchmark-dev chromium sqlite3 wrk curl python3
  desktop-file-utils appstream lintian systemd groff-base binutils
  postgresql-15 nginx-light locales
  xvfb xauth xdotool xclip libgl1-mesa-dri libglx-mesa0 strace)
# CI's checks beyond the tests: format check, clang build, sanitizer runtimes and symbolizer.
CI_PKGS=(clang-14 clang-format-14 clang-tidy-14 libclang-rt-14-dev llvm-14)
# Only for regenerating committed assets (tools/sound, tools/fonts) and plotting simulator runs (tools/plot_sim.py).
TOOL_PKGS=(python3 python3-fonttools vorbis-tools fonts-dejavu-core python3-matplotlib)
# The web build (scripts/web-deps.sh, scripts/web-build.sh) and its browser checks.
WEB_PKGS=(emscripten dpkg-dev cmake make python3 tcl8.6 chromium nodejs gzip)

want=("${BUILD_PKGS[@]}")
for arg in "$@"; do
  case "$arg" in
    --with-tests) want+=("${TEST_PKGS[@]}") ;;
    --with-ci) want+=("${TEST_PKGS[@]}" "${CI_PKGS[@]}") ;;
    --with-tools) want+=("${TOOL_PKGS[@]}") ;;
    --with-web) want+=("${WEB_PKGS[@]}") ;;
    *) echo "usage: $0 [--with-tests] [--with-ci] [--with-tools] [--with-web]" >&2; exit 2 ;;
  esac
done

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
