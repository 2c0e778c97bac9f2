#!/usr/bin/env bash
# Side-by-side load benchmark: the usage server against nginx answering a
# fixed 200 to the same POSTs (bench/nginx.conf), on loopback, in one run.
#
#   bench/server_load.sh [BUILD_DIR]      (default: build-server, else build/server)
#   DURATION=10s THREADS=4 DURABILITY=full bench/server_load.sh
#
# Prints, for both servers and as ratios:
#   - requests a second at 16, 64 and 256 kept-alive connections (wrk), and
#     whether every request the server answered 200 was counted
#   - 1,400 game-style clients arriving at once (one POST each, connection
#     left open): how many were answered and how fast
#   - 10,000 idle or trickling connections: a normal client's p99 latency
#   - resident memory while four connections flood the server with headers
# The load generators run in their own processes with the open-file limit
# raised to the hard limit.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-}"
if [ -z "$build" ]; then
  if [ -x "$here/../build-server/tapvault-usage-server" ]; then build="$here/../build-server"; else build="$here/../build/server"; fi
fi
server="$build/tapvault-usage-server"
probe="$build/tapvault-usage-probe"
duration="${DURATION:-10s}"
threads="${THREADS:-4}"
durability="${DURABILITY:-full}"
nginx_bin="${NGINX:-$(command -v nginx || echo /usr/sbin/nginx)}"

for tool in wrk curl python3; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/install-deps.sh --with-tests)" >&2; exit 1; }
done
[ -x "$nginx_bin" ] || { echo "nginx is not installed (scripts/install-deps.sh --with-tests)" >&2; exit 1; }
[ -x "$server" ] && [ -x "$probe" ] || {
  echo "no server or probe in $build (cmake -S server -B build-server && cmake --build build-server)" >&2; exit 1; }

work="$(mktemp -d)"
chmod 755 "$work"
server_pid=""
nginx_pid=""
stop() {  # stop PID: TERM, then wait for it
  if [ -n "$1" ] && kill -0 "$1" 2>/dev/null; then kill -TERM "$1"; wait "$1" 2>/dev/null || true; fi
}
cleanup() {
  stop "$server_pid"
  stop "$nginx_pid"
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
# Runs a load generator in its own process with as many open files as allowed.
loadgen() { (ulimit -n "$(ulimit -Hn)"; exec "$@"); }
rss_kb() {  # resident memory of a process and its children, in KiB
  local total=0 pid
  for pid in "$1" $(ps -o pid= --ppid "$1" 2>/dev/null); do
    total=$((total + $(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)))
  done
  echo "$total"
}
wait_http() {  # wait until something answers on the port
  for _ in $(seq 1 100); do
    curl -s -o /dev/null -X POST "http://127.0.0.1:$1/" && return 0
    sleep 0.05
  done
  echo "nothing listens on port $1" >&2; exit 1
}

token="bench-$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')"
start_server() {  # a fresh database each time
  stop "$server_pid"
  rm -f "$work"/usage.sqlite3*
  ( ulimit -n "$(ulimit -Hn)"
    exec env TAPVAULT_ADMIN_TOKEN="$token" "$server" --port "$server_port" --db "$work/usage.sqlite3" \
      --durability "$durability" ) 2>>"$work/server.log" &
  server_pid=$!
  wait_http "$server_port"
}
stored_total() {
  curl -sf -H "Authorization: Bearer ${token}" "http://127.0.0.1:${server_port}/Tapvault/api/Counts" |
    sed -n 's/^{"totals":{"start":\([0-9]*\),"ads":\([0-9]*\)}.*/\1 \2/p' | awk '{print $1 + $2}'
}

nginx_port="$(free_port)"
server_port="$(free_port)"
sed "s|@DIR@|$work|g; s|@PORT@|$nginx_port|g" "$here/nginx.conf" >"$work/nginx.conf"
"$nginx_bin" -p "$work" -c "$work/nginx.conf" -e "$work/nginx-error.log" &
nginx_pid=$!
wait_http "$nginx_port"
start_server

url_path="/Tapvault/api/PostStartCount"
echo "nginx $("$nginx_bin" -v 2>&1 | sed 's/.*: //'), $("$server" --version), durability ${durability}, $(nproc) cores"
echo "wrk: ${duration} per run, ${threads} threads, keep-alive POSTs"
# With durability full a connection gets at most one answer per sync of the
# disk, so connections / sync time bounds the rate whatever the server does
# (the probe runs once, before the load; the disk may be faster or slower later).
# The server's log is overwritten in place, so the probe overwrites too.
dd if=/dev/zero of="$work/sync-probe" bs=4k count=300 conv=fsync 2>/dev/null
sync_us="$(dd if=/dev/zero of="$work/sync-probe" bs=4k count=300 oflag=dsync conv=notrunc 2>&1 |
  sed -n 's/.* copied, \([0-9.]*\) s.*/\1/p' | awk '{printf "%.0f", $1 / 300 * 1e6}')"
rm -f "$work/sync-probe"
echo "disk: ${sync_us} us a synced 4 KiB overwrite (dd oflag=dsync in the database's folder)"
echo

declare -A rate
failures=0
for connections in 16 64 256; do
  for target in nginx server; do
    port=$([ "$target" = nginx ] && echo "$nginx_port" || echo "$server_port")
    before=0
    [ "$target" = server ] && before="$(stored_total)"
    loadgen wrk -t"$threads" -c"$connections" -d"$duration" -s "$here/server_post.lua" \
      "http://127.0.0.1:${port}${url_path}" >"$work/wrk.out"
    requests="$(sed -n 's/^ *\([0-9]*\) requests in .*/\1/p' "$work/wrk.out")"
    non2xx="$(sed -n 's/^ *Non-2xx or 3xx responses: *\([0-9]*\)/\1/p' "$work/wrk.out")"
    rate[$target,$connections]="$(sed -n 's/^Requests\/sec: *\([0-9.]*\)/\1/p' "$work/wrk.out")"
    line="$(printf '%-6s %4d connections: %10.0f req/s' "$target" "$connections" "${rate[$target,$connections]}")"
    if [ "$target" = server ]; then
      answered=$((requests - ${non2xx:-0}))
      stored=$(($(stored_total) - before))
      extra=$((stored - answered))
      # wrk stops with up to one request in flight per connection, which the
      # server may have counted without wrk reading the answer.
      if [ "$extra" -ge 0 ] && [ "$extra" -le "$connections" ]; then
        verdict="every answered request counted (${answered} answered 200, ${stored} stored)"
      else
        verdict="MISCOUNT: ${answered} answered 200, ${stored} stored"
        failures=$((failures + 1))
      fi
      line="$line  ${verdict}"
    fi
    echo "$line"
  done
done
echo

loadgen "$probe" burst "$nginx_port" 1400 >"$work/burst-nginx.out"
start_server
loadgen "$probe" burst "$server_port" 1400 >"$work/burst-server.out"
echo "nginx  $(cat "$work/burst-nginx.out")"
echo "server $(cat "$work/burst-server.out")"

loadgen "$probe" slow "$nginx_port" 10000 15 >"$work/slow-nginx.out"
start_server
loadgen "$probe" slow "$server_port" 10000 15 >"$work/slow-server.out"
echo "nginx  $(cat "$work/slow-nginx.out")"
echo "server $(cat "$work/slow-server.out")"

flood_peak() {  # flood_peak PORT PID: peak resident KiB while four connections flood it
  local peak=0 rss
  loadgen "$probe" flood "$1" 4 10 >"$work/flood.out" &
  local flood_pid=$!
  while kill -0 "$flood_pid" 2>/dev/null; do
    rss="$(rss_kb "$2")"
    [ "$rss" -gt "$peak" ] && peak="$rss"
    sleep 0.1
  done
  wait "$flood_pid"
  echo "$peak"
}
start_server
server_idle_kb="$(rss_kb "$server_pid")"
nginx_idle_kb="$(rss_kb "$nginx_pid")"
nginx_flood_kb="$(flood_peak "$nginx_port" "$nginx_pid")"
server_flood_kb="$(flood_peak "$server_port" "$server_pid")"
echo "nginx  flood: resident $((nginx_idle_kb / 1024)) MB before, peak $((nginx_flood_kb / 1024)) MB (master and workers)"
echo "server flood: resident $((server_idle_kb / 1024)) MB before, peak $((server_flood_kb / 1024)) MB; $(cat "$work/flood.out")"

field() { sed -n "s/.* $2 \([0-9.]*\).*/\1/p" "$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
echo
echo "=== ratios (server / nginx) and targets"
for connections in 16 64 256; do
  bound=""
  if [ "$durability" = full ]; then
    bound="; one answer per connection and sync of the disk allows about $(awk -v c="$connections" -v us="$sync_us" \
      -v n="${rate[nginx,$connections]}" 'BEGIN { if (us > 0 && n > 0) printf "%.2f", c / (us / 1e6) / n; else print "n/a" }')"
  fi
  printf '  req/s at %3d connections:     %s   (target >= 0.80%s)\n' "$connections" \
    "$(ratio "${rate[server,$connections]}" "${rate[nginx,$connections]}")" "$bound"
done
printf '  1,400 game clients:           %s of 1400 answered, slowest %s ms (nginx %s ms; target: all within 1000 ms)\n' \
  "$(field "$work/burst-server.out" answered_200)" "$(field "$work/burst-server.out" max_ms)" \
  "$(field "$work/burst-nginx.out" max_ms)"
printf '  10,000 slow connections:      normal client p99 %s ms (nginx %s ms; target < 50 ms)\n' \
  "$(field "$work/slow-server.out" p99_ms)" "$(field "$work/slow-nginx.out" p99_ms)"
printf '  header flood, 4 connections:  peak resident %s MB (nginx %s MB; target < 64 MB)\n' \
  "$((server_flood_kb / 1024))" "$((nginx_flood_kb / 1024))"
if [ "$failures" -gt 0 ]; then
  echo "FAIL: the server's stored counts did not match its answers" >&2
  exit 1
fi
