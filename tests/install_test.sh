#!/usr/bin/env bash
# `cmake --install` into a scratch folder: the layout, the desktop entry, the AppStream
# data, the manual pages and the systemd unit pass their validators, and the installed
# game runs from there, finding its assets through ../share/tapvault.
#   install_test.sh BUILD_DIR PREFIX GAME_BINDIR UNIT_DIR VERSION SOURCE_DIR
set -euo pipefail
build=$1 prefix=$2 gamebin=$3 unitdir=$4 version=$5 src=$6

tmp=$(mktemp -d /tmp/tapvault-install-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$tmp/root" cmake --install "$build" --strip >"$tmp/install.log" || { cat "$tmp/install.log"; fail "cmake --install"; }
root="$tmp/root$prefix"
case $unitdir in /*) unit="$tmp/root$unitdir" ;; *) unit="$root/$unitdir" ;; esac
unit="$unit/tapvault-usage-server.service"

for f in "$gamebin/tapvault" share/tapvault/coins.json share/tapvault/fonts/DejaVuSans.ttf \
  share/tapvault/fonts/DejaVuSans-Bold.ttf share/tapvault/sounds/music.ogg \
  share/applications/com.tapvault.game.desktop share/metainfo/com.tapvault.game.metainfo.xml \
  share/icons/hicolor/scalable/apps/com.tapvault.game.svg share/man/man6/tapvault.6.gz \
  share/doc/tapvault/copyright; do
  [ -e "$root/$f" ] || fail "not installed: $f"
done
[ -e "$root/share/tapvault/sounds/music.wav" ] && fail "music.wav still installed"
echo "installed $(find "$tmp/root" -type f | wc -l) files under $prefix"

desktop-file-validate "$root/share/applications/com.tapvault.game.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net --pedantic "$root/share/metainfo/com.tapvault.game.metainfo.xml" ||
  fail "appstreamcli validate"
appstreamcli validate-tree --no-net "$tmp/root$prefix" >/dev/null || fail "appstreamcli validate-tree"
# The menu entry's icon and command exist under those names.
icon=$(sed -n 's/^Icon=//p' "$root/share/applications/com.tapvault.game.desktop")
[ -e "$root/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no icon named $icon"
[ "$(sed -n 's/^Exec=//p' "$root/share/applications/com.tapvault.game.desktop")" = tapvault ] || fail "Exec"
for png in "$root"/share/icons/hicolor/*x*/apps/"$icon".png; do
  [ -e "$png" ] || continue
  size=$(basename "$(dirname "$(dirname "$png")")")
  [[ $(file "$png") == *"PNG image data, ${size/x/ x },"* ]] || fail "$png is not a ${size} PNG"
done

# Manual pages: groff reports every warning; there must be none.
for page in "$root/share/man/man6/tapvault.6.gz" "$root"/share/man/man8/*.gz; do
  [ -e "$page" ] || continue
  out=$(zcat "$page" | groff -man -ww -z 2>&1) || fail "groff $page"
  [ -z "$out" ] || fail "groff warnings in $page: $out"
done

# The unit, with its ExecStart pointed at the scratch copy of the server.
if [ -e "$root/bin/tapvault-usage-server" ]; then
  [ -e "$unit" ] || fail "no systemd unit at $unit"
  for key in DynamicUser=yes StateDirectory= ProtectSystem=strict ProtectHome=yes PrivateTmp=yes \
    NoNewPrivileges=yes "RestrictAddressFamilies=AF_INET AF_INET6 AF_UNIX"; do
    grep -q "^$key" "$unit" || fail "unit lacks $key"
  done
  mkdir -p "$tmp/unit"
  sed "s|^ExecStart=$prefix/bin/|ExecStart=$root/bin/|" "$unit" >"$tmp/unit/tapvault-usage-server.service"
  grep -q "^ExecStart=$root/bin/tapvault-usage-server " "$tmp/unit/tapvault-usage-server.service" ||
    fail "ExecStart does not name $prefix/bin/tapvault-usage-server"
  out=$(systemd-analyze verify --man=no "$tmp/unit/tapvault-usage-server.service" 2>&1) ||
    fail "systemd-analyze verify: $out"
  [ -z "$out" ] || fail "systemd-analyze verify: $out"
fi

# The stripped game carries no path of the source or build tree.
for dir in "$src" "$build"; do
  if grep -aqF "$dir" "$root/$gamebin/tapvault"; then fail "installed game contains $dir"; fi
done

game="$root/$gamebin/tapvault"
[ "$("$game" --version)" = "tapvault $version" ] || fail "--version"
printf 'tap\nwait 3\n' | SDL_AUDIODRIVER=dummy "$game" --headless --data-dir "$tmp/data" --script - \
  >"$tmp/out.json" 2>"$tmp/err" || { cat "$tmp/err"; fail "headless run from the install"; }
grep -q '"scene":"GamePlay"' "$tmp/out.json" || fail "no game state printed"
grep -q '"Coins":"0"' "$tmp/out.json" && fail "a tap earned nothing"
echo "install test passed"
