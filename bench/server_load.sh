#!/usr/bin/env bash
# Side-by-side load benchmark: the usage server against nginx answering a
# fixed 200 to the same POSTs (bench/nginx.conf), on loopback, in one run.
#
#   bench/server_load.sh [BUILD_DIR]      (default: build-server, else build/server)
#   DURATION=10s THREADS=6 DURABILITY=full bench/server_load.sh
#   WORKERS=4 SERVER_CPUS=0-3 LOAD_CPUS=4-9 bench/server_load.sh
#   RATES_ONLY=1 bench/server_load.sh     (the requests a second only)
#
# Like with like: nginx runs WORKERS worker processes and the server WORKERS
# network threads (its commit thread and admin threads come on top), both
# pinned with taskset to the same SERVER_CPUS; the load generators run on
# LOAD_CPUS of their own, so that they do not take the servers' cores.
#
# Prints, for both servers and as ratios:
#   - requests a second at 16, 64 and 256 kept-alive connections (wrk), the
#     processor time each server and wrk used meanwhile, and whether every
#     request the server answered 200 was counted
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
threads="${THREADS:-6}"
durability="${DURABILITY:-full}"
workers="${WORKERS:-4}"
server_cpus="${SERVER_CPUS:-0-3}"
load_cpus="${LOAD_CPUS:-4-9}"
nginx_bin="${NGINX:-$(command -v nginx || echo /usr/sbin/nginx)}"

for tool in wrk curl python3 taskset; do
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
loadgen() { (ulimit -n "$(ulimit -Hn)"; exec taskset -c "$load_cpus" "$@"); }
# Processor time (user + system, in clock ticks) of a process and its children.
cpu_ticks() {
  local total=0 pid
  for pid in "$1" $(ps -o pid= --ppid "$1" 2>/dev/null); do
    total=$((total + $(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null || echo 0)))
  done
  echo "$total"
}
ticks_per_s="$(getconf CLK_TCK)"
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
    exec env TAPVAULT_ADMIN_TOKEN="$token" taskset -c "$server_cpus" "$server" --port "$server_port" \
      --db "$work/usage.sqlite3" --durability "$durability" --threads "$workers" ) 2>>"$work/server.log" &
  server_pid=$!
  wait_http "$server_port"
}
stored_total() {
  curl -sf -H "Authorization: Bearer ${token}" "http://127.0.0.1:${server_port}/Tapvault/api/Counts" |
    sed -n 's/^{"totals":{"start":\([0-9]*\),"ads":\([0-9]*\)}.*/\1 \2/p' | awk '{print $1 + $2}'
}

nginx_port="$(free_port)"
server_port="$(free_port)"
sed "s|@DIR@|$work|g; s|@PORT@|$nginx_port|g; s|@WORKERS@|$workers|g" "$here/nginx.conf" >"$work/nginx.conf"
taskset -c "$server_cpus" "$nginx_bin" -p "$work" -c "$work/nginx.conf" -e "$work/nginx-error.log" &
nginx_pid=$!
wait_http "$nginx_port"
start_server

url_path="/Tapvault/api/PostStartCount"
echo "nginx $("$nginx_bin" -v 2>&1 | sed 's/.*: //'), $("$server" --version), durability ${durability}, $(nproc) cores"
echo "wrk: ${duration} per run, ${threads} threads, keep-alive POSTs, on cores ${load_cpus}"
echo "nginx: ${workers} worker processes; server: ${workers} network threads; both on cores ${server_cpus}"
# The disk's own sync time, beside the commit time the server reports at each
# stop (with durability full a commit is a synced write of the database's log;
# the probe runs once, before the load; the disk may be faster or slower later).
# The database's log is overwritten in place, so the probe overwrites too.
dd if=/dev/zero of="$work/sync-probe" bs=4k count=300 conv=fsync 2>/dev/null
sync_us="$(dd if=/dev/zero of="$work/sync-probe" bs=4k count=300 oflag=dsync conv=notrunc 2>&1 |
  sed -n 's/.* copied, \([0-9.]*\) s.*/\1/p' | awk '{printf "%.0f", $1 / 300 * 1e6}')"
rm -f "$work/sync-probe"
echo "disk: ${sync_us} us a synced 4 KiB overwrite (dd oflag=dsync in the database's folder)"
echo

declare -A rate cpu commit_us
failures=0
for connections in 16 64 256; do
  for target in nginx server; do
    port=$([ "$target" = nginx ] && echo "$nginx_port" || echo "$server_port")
    # A fresh server for each run, so that its commit figures at the stop
    # are this run's.
    [ "$target" = server ] && start_server
    pid=$([ "$target" = nginx ] && echo "$nginx_pid" || echo "$server_pid")
    cpu_before="$(cpu_ticks "$pid")"
    loadgen wrk -t"$threads" -c"$connections" -d"$duration" -s "$here/server_post.lua" \
      "http://127.0.0.1:${port}${url_path}" >"$work/wrk.out" &
    wrk_pid=$!
    wrk_ticks=0
    while kill -0 "$wrk_pid" 2>/dev/null; do  # wrk's own time, read just before it ends
      ticks="$(cpu_ticks "$wrk_pid")"
      [ "$ticks" -gt "$wrk_ticks" ] && wrk_ticks="$ticks"
      sleep 0.2
    done
    wait "$wrk_pid"
    cpu_after="$(cpu_ticks "$pid")"
    requests="$(sed -n 's/^ *\([0-9]*\) requests in .*/\1/p' "$work/wrk.out")"
    non2xx="$(sed -n 's/^ *Non-2xx or 3xx responses: *\([0-9]*\)/\1/p' "$work/wrk.out")"
    rate[$target,$connections]="$(sed -n 's/^Requests\/sec: *\([0-9.]*\)/\1/p' "$work/wrk.out")"
    seconds="$(sed -n 's/^ *[0-9]* requests in \([0-9.]*\)s.*/\1/p' "$work/wrk.out")"
    cpu[$target,$connections]="$(awk -v t=$((cpu_after - cpu_before)) -v hz="$ticks_per_s" -v s="$seconds" \
      'BEGIN { printf "%.2f", t / hz / s }')"
    us_per_request="$(awk -v t=$((cpu_after - cpu_before)) -v hz="$ticks_per_s" -v n="$requests" \
      'BEGIN { if (n > 0) printf "%.1f", t / hz / n * 1e6; else print "n/a" }')"
    wrk_cpu="$(awk -v t="$wrk_ticks" -v hz="$ticks_per_s" -v s="$seconds" 'BEGIN { printf "%.2f", t / hz / s }')"
    line="$(printf '%-6s %4d connections: %10.0f req/s, %5s cores (%s us a request), wrk %s cores' "$target" \
      "$connections" "${rate[$target,$connections]}" "${cpu[$target,$connections]}" "$us_per_request" "$wrk_cpu")"
    if [ "$target" = server ]; then
      answered=$((requests - ${non2xx:-0}))
      stored="$(stored_total)"
      extra=$((stored - answered))
      # wrk stops with up to one request in flight per connection, which the
      # server may have counted without wrk reading the answer.
      if [ "$extra" -ge 0 ] && [ "$extra" -le "$connections" ]; then
        verdict="every answered request counted (${answered} answered 200, ${stored} stored)"
      else
        verdict="MISCOUNT: ${answered} answered 200, ${stored} stored"
        failures=$((failures + 1))
      fi
      stop "$server_pid"
      server_pid=""
      # "stopped on SIGTERM; N counts in M commits, U us a commit on average"
      commits="$(sed -n 's/.*; [0-9]* counts in \([0-9]*\) commits, .*/\1/p' "$work/server.log" | tail -1)"
      commit_us[$connections]="$(sed -n 's/.* commits, \([0-9]*\) us a commit on average.*/\1/p' "$work/server.log" | tail -1)"
      line="$line  ${verdict}; $(awk -v n="$stored" -v m="$commits" 'BEGIN { if (m > 0) printf "%.1f", n / m }') \
counts a commit, ${commit_us[$connections]} us a commit"
    fi
    echo "$line"
  done
done
echo
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
# Each answer waits for its commit, which starts no earlier than the request
# arrives, so a connection's round trip is at least nginx's (connections /
# nginx's rate) plus one commit: the ratio cannot exceed
# round trip / (round trip + commit), whatever else the server does.
print_rates() {
  for connections in 16 64 256; do
    bound="$(awk -v c="$connections" -v n="${rate[nginx,$connections]}" -v us="${commit_us[$connections]:-0}" \
      'BEGIN { if (n > 0) { t = c / n; printf "%.2f", t / (t + us / 1e6) } else print "n/a" }')"
    bound="; one commit (${commit_us[$connections]:-?} us) per round trip allows at most ${bound}"
    printf '  req/s at %3d connections:     %s   (target >= 0.80%s; processor: server %s cores, nginx %s)\n' \
      "$connections" "$(ratio "${rate[server,$connections]}" "${rate[nginx,$connections]}")" "$bound" \
      "${cpu[server,$connections]}" "${cpu[nginx,$connections]}"
  done
}
if [ "${RATES_ONLY:-0}" = 1 ]; then  # RATES_ONLY=1: the requests a second only
  echo "=== ratios (server / nginx)"
  print_rates
  [ "$failures" -eq 0 ] || { echo "FAIL: the server's stored counts did not match its answers" >&2; exit 1; }
  exit 0
fi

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
echo
echo "=== ratios (server / nginx) and targets"
print_rates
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
