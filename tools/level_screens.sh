#!/usr/bin/env bash
# Renders the main scene's menus and the shop at each level into docs/screens/ with the
# headless driver: the main screen (first start with its tap hint; then tapping with
# boosters running: their chips, the affordable badges, the floating amounts), Options
# (suffixes, then scientific numbers), the boosters and the shop.
#   tools/level_screens.sh [path/to/tapvault]
# Needs the sqlite3 program (the level is written into a fresh save before the run).
set -euo pipefail
cd "$(dirname "$0")/.."
game=${1:-build/tapvault}
out=docs/screens
mkdir -p "$out"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
run() { SDL_AUDIODRIVER=dummy "$game" --headless --seed 7 --data-dir "$1" --script - >/dev/null 2>&1; }
for level in 0 1 2; do
  dir="$data/level$level"
  # A first start is always at level 0: its shot (with the tap hint) is taken once.
  if [ "$level" = 0 ]; then
    printf 'frames 30\nscreenshot %s\n' "$out/main-first-start.png" | run "$dir"
  else
    printf 'frames 2\n' | run "$dir"
  fi
  sqlite3 "$dir/settings.sqlite3" \
    "INSERT OR REPLACE INTO prefs(key, type, value) VALUES('CurrentLevel', 'int', $level);
     INSERT OR REPLACE INTO prefs(key, type, value) VALUES('Coins', 'string', '123456789');"
  # Double Coins and Best Coin running (their ads watched), a few taps, and the shot
  # once the first coins are credited and the menu buttons are back.
  run "$dir" <<EOF
frames 10
click SetBoosterMenu.true
click StartDoubleCoinAd
ad finish
frames 5
click SetBoosterMenu.true
frames 5
click StartBestCoin
ad finish
frames 5
tap
frames 6
tap
frames 6
tap
frames 135
screenshot $out/level$level-main.png
click SetSettingsMenu.true
click SetDeviceMenu.true
frames 10
screenshot $out/level$level-options.png
click ToggleNotation
frames 10
screenshot $out/level$level-options-scientific.png
click ToggleNotation
click SetDeviceMenu.false
click SetSettingsMenu.false
click SetBoosterMenu.true
frames 40
screenshot $out/level$level-boosters.png
click SetBoosterMenu.false
click GotoShop
frames 30
screenshot $out/level$level-shop.png
EOF
done
ls -l "$out"
