#!/usr/bin/env bash
# Load benchmark for tapvault-usage-server: POSTs from many keep-alive
# connections on loopback against a fresh database, then checks that the
# stored count matches the 200 answers wrk saw.
#
#   bench/server_load.sh [SERVER_BINARY]
#   DURATION=30s CONNECTIONS=64 THREADS=4 bench/server_load.sh
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
server="${1:-${here}/../build-server/tapvault-usage-server}"
duration="${DURATION:-30s}"
connections="${CONNECTIONS:-64}"
threads="${THREADS:-4}"

command -v wrk >/dev/null || { echo "wrk is not installed (apt-get install wrk)" >&2; exit 1; }
command -v curl >/dev/null || { echo "curl is not installed" >&2; exit 1; }
[ -x "$server" ] || { echo "no server binary at $server (build with: cmake -S server -B build-server && cmake --build build-server)" >&2; exit 1; }

work="$(mktemp -d)"
server_pid=""
cleanup() {
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
    kill -TERM "$server_pid"
    wait "$server_pid" || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

token="bench-$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')"
TAPVAULT_ADMIN_TOKEN="$token" "$server" --port 0 --db "$work/usage.sqlite3" 2>"$work/server.log" &
server_pid=$!

port=""
for _ in $(seq 1 100); do
  port="$(sed -n 's/.*listening on [^ ]*:\([0-9]*\),.*/\1/p' "$work/server.log")"
  [ -n "$port" ] && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$work/server.log" >&2; exit 1; }
  sleep 0.05
done
[ -n "$port" ] || { echo "server did not start" >&2; cat "$work/server.log" >&2; exit 1; }

url="http://127.0.0.1:${port}/Tapvault/api/PostStartCount"
echo "wrk: ${duration}, ${connections} connections, ${threads} threads -> ${url}"
wrk -t"$threads" -c"$connections" -d"$duration" --latency -s "$here/server_post.lua" "$url" | tee "$work/wrk.out"

answered="$(sed -n 's/^answered_200 //p' "$work/wrk.out")"
failed="$(sed -n 's/^answered_other //p' "$work/wrk.out")"
stored="$(curl -sf -H "Authorization: Bearer ${token}" "http://127.0.0.1:${port}/Tapvault/api/Counts" |
  sed -n 's/^{"totals":{"start":\([0-9]*\),.*/\1/p')"
# wrk's own elapsed time ("N requests in 30.10s"), in milliseconds.
elapsed_ms="$(sed -n 's/.* requests in \([0-9.]*\)s,.*/\1/p' "$work/wrk.out" | awk '{printf "%d", $1 * 1000}')"

echo
echo "answered 200:       ${answered}"
echo "answered non-200:   ${failed}"
echo "stored start count: ${stored}"
echo "counted per second: $((answered * 1000 / elapsed_ms))"
# wrk stops with up to one request in flight per connection; the server may
# have committed those without wrk reading the answer.
extra=$((stored - answered))
if [ "$extra" -lt 0 ]; then
  echo "FAIL: ${answered} requests were answered 200 but only ${stored} stored" >&2
  exit 1
fi
if [ "$extra" -gt "$connections" ]; then
  echo "FAIL: ${extra} more stored than answered (more than one in flight per connection)" >&2
  exit 1
fi
echo "OK: stored = answered + ${extra} still in flight when wrk stopped (at most ${connections})"
