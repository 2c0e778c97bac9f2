#!/usr/bin/env bash
# Builds the libraries of the web build (SDL2, SDL2_image, SDL2_ttf, SDL2_mixer, FreeType,
# SQLite, zlib) for WebAssembly with emscripten, from Debian's own source packages of the
# versions installed on this machine.
#   scripts/web-deps.sh            prints the folder of the built libraries (the prefix)
# The result is kept in $XDG_CACHE_HOME/tapvault-web-deps/<key> (~/.cache when unset), the
# key naming the library versions, the emscripten version and the recipe number below, so a
# fresh clone on the same machine reuses it. Sources come through apt with a source list of
# this script's own (a deb-src entry in a temporary folder, gone when the script ends):
# the machine's apt configuration is not touched.
# Needs: scripts/install-deps.sh --with-web. Uses every core (WEB_DEPS_JOBS overrides).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
jobs="${WEB_DEPS_JOBS:-$(nproc)}"

# Source package, the installed binary package whose version it must match.
sources=(libsdl2:libsdl2-dev libsdl2-image:libsdl2-image-dev libsdl2-ttf:libsdl2-ttf-dev
  libsdl2-mixer:libsdl2-mixer-dev freetype:libfreetype-dev sqlite3:libsqlite3-dev zlib:zlib1g-dev)

version_of() { dpkg-query -W -f='${source:Version}' "$1" 2>/dev/null; }
emver="$(version_of emscripten)"
[ -n "$emver" ] || { echo "web-deps: emscripten is not installed (scripts/install-deps.sh --with-web)" >&2; exit 1; }

declare -A ver
keytext="emscripten=$emver"
for s in "${sources[@]}"; do
  src="${s%%:*}" bin="${s#*:}"
  v="$(version_of "$bin")"
  [ -n "$v" ] || { echo "web-deps: $bin is not installed (scripts/install-deps.sh)" >&2; exit 1; }
  ver[$src]="$v"
  keytext+=" $src=$v"
done
# Raise when the way the libraries are built changes (options, flags): a new cache entry.
recipe=4
key="$(printf '%s recipe=%s' "$keytext" "$recipe" | sha256sum | cut -c1-16)"
cache="${XDG_CACHE_HOME:-$HOME/.cache}/tapvault-web-deps"
prefix="$cache/$key"
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/tapvault-web-deps.XXXXXX")"
trap 'rm -rf "$work"' EXIT
log="$work/log"
say() { echo "web-deps: $*" >&2; }
run() {  # a step's output goes to the log, shown when the step fails
  if ! "$@" >>"$log" 2>&1; then
    tail -n 60 "$log" >&2
    say "failed: $*"
    exit 1
  fi
}

say "building into $prefix ($keytext)"
rm -rf "$prefix"
mkdir -p "$prefix" "$work/apt/lists/partial" "$work/src"

# Our own deb-src entry, read through a private source list and package-list folder.
cat >"$work/apt/sources.list" <<'EOF'
deb-src http://deb.debian.org/debian bookworm main
deb-src http://deb.debian.org/debian bookworm-updates main
deb-src http://deb.debian.org/debian-security bookworm-security main
EOF
apt_opts=(-o "Dir::Etc::SourceList=$work/apt/sources.list" -o "Dir::Etc::SourceParts=/dev/null"
  -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt" -o "Debug::NoLocking=1"
  -o "APT::Sandbox::User=root")
run apt-get "${apt_opts[@]}" -qq update
wanted=()
for src in "${!ver[@]}"; do wanted+=("$src=${ver[$src]}"); done
(cd "$work/src" && run apt-get "${apt_opts[@]}" -qq source --download-only "${wanted[@]}")
for dsc in "$work"/src/*.dsc; do
  (cd "$work/src" && run dpkg-source --no-check -x "$dsc")
done
srcdir() { find "$work/src" -maxdepth 1 -type d -name "$1-[0-9]*" | head -n 1; }

cmake_build() {  # name, source folder, cmake options...
  local name="$1" dir="$2"
  shift 2
  say "$name"
  run emcmake cmake -S "$dir" -B "$work/build-$name" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@"
  run cmake --build "$work/build-$name" -j"$jobs"
  run cmake --install "$work/build-$name"
}

# zlib: its few C files, compiled straight into a static library.
say "zlib"
zs="$(srcdir zlib)"
mkdir -p "$prefix/lib" "$prefix/include" "$work/build-zlib"
zobjs=()
for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees uncompr zutil; do
  run emcc -O2 -DHAVE_UNISTD_H -DHAVE_STDARG_H -c "$zs/$f.c" -o "$work/build-zlib/$f.o"
  zobjs+=("$work/build-zlib/$f.o")
done
run emar rcs "$prefix/lib/libz.a" "${zobjs[@]}"
cp "$zs/zlib.h" "$zs/zconf.h" "$prefix/include/"
cmake_build sdl2 "$(srcdir libsdl2)" -DSDL_STATIC=ON -DSDL_SHARED=OFF -DSDL_THREADS=OFF -DSDL_TEST=OFF
cmake_build freetype "$(srcdir freetype)" -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON \
  -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
cmake_build sdl2_ttf "$(srcdir libsdl2-ttf)" -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF \
  -DSDL2TTF_SAMPLES=OFF
img_off=()
for f in AVIF BMP GIF JPG JXL LBM PCX PNM QOI TGA TIF WEBP XCF XPM XV; do img_off+=("-DSDL2IMAGE_$f=OFF"); done
cmake_build sdl2_image "$(srcdir libsdl2-image)" -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_PNG=ON \
  -DSDL2IMAGE_SVG=ON "${img_off[@]}" -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF \
  -DSDL2IMAGE_DEPS_SHARED=OFF
cmake_build sdl2_mixer "$(srcdir libsdl2-mixer)" -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
  -DSDL2MIXER_CMD=OFF -DSDL2MIXER_WAVE=ON -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_OPUS=OFF \
  -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MP3=OFF -DSDL2MIXER_MIDI=OFF \
  -DSDL2MIXER_DEPS_SHARED=OFF

# SQLite as the amalgamation (generated by its own build on the host), single-threaded and
# without WAL (the browser's file system has no shared memory; the rollback journal is used).
say "sqlite"
sq="$(srcdir sqlite3)"
mkdir -p "$work/build-sqlite"
(cd "$work/build-sqlite" && run "$sq/configure" --disable-tcl --disable-readline && run make sqlite3.c)
run emcc -O2 -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_WAL -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_MEMSTATUS=0 \
  -c "$work/build-sqlite/sqlite3.c" -o "$work/build-sqlite/sqlite3.o"
mkdir -p "$prefix/lib" "$prefix/include"
run emar rcs "$prefix/lib/libsqlite3.a" "$work/build-sqlite/sqlite3.o"
cp "$work/build-sqlite/sqlite3.h" "$sq/src/sqlite3ext.h" "$prefix/include/" 2>/dev/null ||
  cp "$work/build-sqlite/sqlite3.h" "$prefix/include/"

printf '%s\n' "$keytext" >"$prefix/versions.txt"
touch "$prefix/.complete"
say "done"
echo "$prefix"
