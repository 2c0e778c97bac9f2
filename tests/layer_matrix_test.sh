#!/usr/bin/env bash
# The layer check passes on this checkout, and fails on a small tree where the engine
# includes the game, a service includes the engine and core includes a coins header,
# naming each line.
set -euo pipefail
tool="$1"
repo="$2"
python3 "$tool" --quiet --root "$repo"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/src/engine" "$tmp/src/game/core" "$tmp/src/services" "$tmp/src/scenes"
printf '#include "services/Log.h"\n#include "game/core/GameManager.h"\n' >"$tmp/src/engine/World.cpp"
printf '#include "engine/World.h"\n' >"$tmp/src/services/Ads.cpp"
printf '#include "engine/World.h"\n#include "services/Log.h"\n#include "game/coins/CoinsManager.h"\n' \
  >"$tmp/src/game/core/GameManager.cpp"
printf '#include "game/core/GameManager.h"\n' >"$tmp/src/scenes/Scene.cpp"
if out=$(python3 "$tool" --quiet --root "$tmp"); then
  echo "the check passed a tree with forbidden includes"
  exit 1
fi
echo "$out"
grep -q 'src/engine/World.cpp:2: engine may not include game' <<<"$out"
grep -q 'src/services/Ads.cpp:1: services may not include engine' <<<"$out"
grep -q 'src/game/core/GameManager.cpp:3: game/core may not include' <<<"$out"
[ "$(grep -c 'may not include' <<<"$out")" -eq 3 ]
