#!/usr/bin/env bash
# `cpack -G DEB` makes the two packages with dependencies from dpkg-shlibdeps and no
# lintian errors; the game package, unpacked into a scratch root with `dpkg -x`, runs
# from there and finds its assets through ../share/tapvault.
#   package_test.sh BUILD_DIR VERSION SOURCE_DIR
set -euo pipefail
build=$1 version=$2 src=$3

tmp=$(mktemp -d /tmp/tapvault-package-XXXXXX)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$tmp/pkg" >"$tmp/cpack.log" 2>&1) || { cat "$tmp/cpack.log"; fail "cpack"; }
arch=$(dpkg --print-architecture)
game_deb="$tmp/pkg/tapvault_${version}_${arch}.deb"
server_deb="$tmp/pkg/tapvault-usage-server_${version}_${arch}.deb"
[ -f "$game_deb" ] || fail "no $game_deb: $(ls "$tmp/pkg")"

depends=$(dpkg-deb -f "$game_deb" Depends)
echo "tapvault depends on: $depends"
for lib in libc6 libsdl2-2.0-0 libsdl2-ttf-2.0-0 libsdl2-mixer-2.0-0 libfontconfig1; do
  [[ $depends == *"$lib "* || $depends == *"$lib," || $depends == *"$lib" ]] || fail "Depends lacks $lib"
done
[ "$(dpkg-deb -f "$game_deb" Section)" = games ] || fail "section"
if [ -f "$server_deb" ]; then
  sdepends=$(dpkg-deb -f "$server_deb" Depends)
  echo "tapvault-usage-server depends on: $sdepends"
  [[ $sdepends == *libc6* ]] || fail "server Depends lacks libc6"
  # Whole listings first: grep -q stopping early would break the pipe under pipefail.
  listing=$(dpkg-deb -c "$server_deb")
  grep -q './usr/lib/systemd/system/tapvault-usage-server.service$' <<<"$listing" ||
    fail "server package has no systemd unit"
  dpkg -x "$server_deb" "$tmp/server"
  grep -q '^ExecStart=/usr/bin/tapvault-usage-server ' "$tmp/server/usr/lib/systemd/system/tapvault-usage-server.service" ||
    fail "unit does not start /usr/bin/tapvault-usage-server"
fi

lintian --fail-on error "$tmp"/pkg/*.deb >"$tmp/lintian.log" 2>&1 ||
  { cat "$tmp/lintian.log"; fail "lintian errors"; }
grep -v 'running with root privileges' "$tmp/lintian.log" || true

dpkg -x "$game_deb" "$tmp/root"
game="$tmp/root/usr/games/tapvault"
[ -x "$game" ] || fail "no usr/games/tapvault in the package"
for dir in "$src" "$build"; do
  if grep -aqF "$dir" "$game"; then fail "packaged game contains $dir"; fi
done

[ "$("$game" --version)" = "tapvault $version" ] || fail "--version"
cat >"$tmp/script" <<EOF
tap
wait 3
click GotoShop
frames 5
screenshot $tmp/shop.png
EOF
SDL_AUDIODRIVER=dummy "$game" --headless --data-dir "$tmp/data" --script "$tmp/script" >"$tmp/out.json" 2>"$tmp/err" ||
  { cat "$tmp/err"; fail "headless run from the unpacked package"; }
grep -q '"scene":"Shop"' "$tmp/out.json" || fail "the script did not reach the shop"
grep -q '"Coins":"0"' "$tmp/out.json" && fail "a tap earned nothing"
[ -s "$tmp/shop.png" ] || fail "no screenshot"
grep -qi 'font' "$tmp/err" && fail "font trouble with the packaged assets: $(grep -i font "$tmp/err")"

# Without ../share/tapvault the game has nowhere else to look (unless a copy is
# installed on this machine at the configured folder).
installed=$(strings "$game" | grep -m1 '/share/tapvault$' || true)
mv "$tmp/root/usr/share/tapvault" "$tmp/moved"
if [ -n "$installed" ] && [ -d "$installed" ]; then
  echo "skipping the missing-assets check: $installed exists on this machine"
else
  for mode in --headless ""; do  # headless, and the window game before any window opens
    set +e
    SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy timeout 20 "$game" $mode --data-dir "$tmp/data2" \
      >/dev/null 2>"$tmp/err2"
    rc=$?
    set -e
    [ $rc -eq 1 ] || fail "without its assets the game ($mode) exited $rc"
    grep -q "cannot find the game's assets (tried $tmp/root/usr/games/assets, $tmp/root/usr/share/tapvault" \
      "$tmp/err2" || fail "no clear message: $(cat "$tmp/err2")"
  done
fi
echo "package test passed"
