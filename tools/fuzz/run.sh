#!/usr/bin/env bash
# Builds the save-stream fuzzer with clang (libFuzzer + ASan + UBSan) and runs
# it on the committed seeds. Not part of the normal build.
#   tools/fuzz/run.sh [seconds]      fuzz for that long (default 60)
#   tools/fuzz/run.sh --make-corpus  rewrite tools/fuzz/corpus from make_seed_corpus.cpp
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${FUZZ_BUILD_DIR:-$root/build-nrbf/fuzz}
mkdir -p "$out/found"

sources=("$root"/src/services/nrbf/*.cpp)
common=(-std=c++20 -g -I"$root/src" -Wall -Wextra -Werror)

if [ "${1:-}" = "--make-corpus" ]; then
  clang++ "${common[@]}" -O1 "$root/tools/fuzz/make_seed_corpus.cpp" "${sources[@]}" \
    -o "$out/make_seed_corpus"
  mkdir -p "$root/tools/fuzz/corpus"
  "$out/make_seed_corpus" "$root/tools/fuzz/corpus"
  exit 0
fi

clang++ "${common[@]}" -O1 -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  "$root/tools/fuzz/nrbf_fuzz.cpp" "${sources[@]}" -o "$out/nrbf_fuzz"

cd "$out"
./nrbf_fuzz -max_total_time="${1:-60}" -print_final_stats=1 -rss_limit_mb=2048 \
  -dict="$root/tools/fuzz/nrbf.dict" "$out/found" "$root/tools/fuzz/corpus"
