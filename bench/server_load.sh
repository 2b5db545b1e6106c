#!/usr/bin/env bash
# Load on pistra-server over loopback: builds the release server (build-release/), starts it on
# a free port of 127.0.0.1, runs wrk against drawings of mixed part numbers in each format for a
# fixed time, and prints requests per second and latency percentiles per format. Then a mixed
# run of all four formats samples the server's resident memory, and a last run times normal
# requests while many slow clients trickle their request heads.
#
#   bench/server_load.sh [-d SECONDS per format, default 15] [-c CONNECTIONS, default 64]
#                        [-r SECONDS of the memory run, default 60, 0 for none] [-t SERVER THREADS]
#                        [-s SLOW CLIENTS, default 200] [-p SERVER PROGRAM to measure instead]
#                        [-f FORMATS to measure, default dxf,svg,pdf,png]
#                        [-n SERVER_CORES:WRK_CORES: the comparison with nginx instead]
# With -n, bench/server_vs_nginx.sh measures pistra-server and nginx serving the same bytes on
# the same cores (taskset lists, as -n 0-1:2-5), side by side in one run, and prints ratios.
# Stops by itself; the server is stopped with SIGTERM at the end (or on Ctrl-C).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

duration=15 connections=64 rss_run=60 threads="" slow=200 program="" formats=dxf,svg,pdf,png
nginx_cores=""
while getopts "d:c:r:t:s:p:f:n:" opt; do
  case $opt in
    d) duration=$OPTARG ;;
    c) connections=$OPTARG ;;
    r) rss_run=$OPTARG ;;
    t) threads=$OPTARG ;;
    s) slow=$OPTARG ;;
    p) program=$OPTARG ;;
    f) formats=$OPTARG ;;
    n) nginx_cores=$OPTARG ;;
    *) echo "usage: $0 [-d SECONDS] [-c CONNECTIONS] [-r SECONDS] [-t THREADS] [-s SLOW]" \
         "[-p PROGRAM] [-f FORMATS]" >&2; exit 64 ;;
  esac
done

command -v wrk >/dev/null || { echo "wrk is missing: scripts/deps installs it" >&2; exit 1; }
if [ -z "$program" ]; then
  if [ ! -f build-release/CMakeCache.txt ]; then
    cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  targets=(pistra-server)
  # The comparison with nginx also times the server's DXF job in-process.
  [ -n "$nginx_cores" ] && targets+=(pistra-bench)
  cmake --build build-release --target "${targets[@]}" >/dev/null
  program=build-release/src/server/pistra-server
fi
if [ -n "$nginx_cores" ]; then
  exec bench/server_vs_nginx.sh "$program" "${nginx_cores%%:*}" "${nginx_cores#*:}" "$duration"
fi

port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
log=$(mktemp)
# The answer cache off: these runs measure drawings built (the cached ones: -n).
args=(--listen "127.0.0.1:$port" --cache-size 0)
[ -n "$threads" ] && args+=(--threads "$threads")
QT_QPA_PLATFORM=offscreen "$program" --data catalog "${args[@]}" 2>"$log" &
server=$!
trap 'kill -TERM $server 2>/dev/null; wait $server 2>/dev/null; rm -f "$log"' EXIT
for _ in $(seq 100); do
  /usr/bin/python3 -c "import urllib.request as u; u.urlopen('http://127.0.0.1:$port/readyz')" \
    2>/dev/null && break
  sleep 0.1
done

url="http://127.0.0.1:$port/"
# The server's processor time so far (user + system), in milliseconds.
cpu_ms() {
  awk -v tick="$(getconf CLK_TCK)" '{ printf "%d", ($14 + $15) * 1000 / tick }' "/proc/$server/stat"
}
# Drawings of a format the server has built so far.
built() {
  /usr/bin/python3 -c "import urllib.request as u
for l in u.urlopen('${url}metrics').read().decode().splitlines():
    if l.startswith('pistra_drawings_built_total{format=\"$1\"}'): print(l.split()[1])"
}
# Waits (at most 60 s) until the answers of the last run are all out: the only connection left
# open is the one asking.
drain() {
  for _ in $(seq 600); do
    open=$(/usr/bin/python3 -c "import urllib.request as u
for l in u.urlopen('${url}metrics').read().decode().splitlines():
    if l.startswith('pistra_connections_open '): print(l.split()[1])" 2>/dev/null || echo 1)
    [ "$open" -le 1 ] && return
    sleep 0.1
  done
}
wrk_threads=2
echo "pistra-server on 127.0.0.1:$port, $(nproc) cores, $connections connections, ${duration}s per format"
# cpu ms/req: the server's own processor time per drawing built (its /metrics count), which
# does not depend on what else the machine is doing; 1000 / that is what one core serves.
printf '%-6s %10s %9s %9s %9s %9s %7s %9s %11s\n' format "req/s" "p50 ms" "p90 ms" "p99 ms" \
  "max ms" errors requests "cpu ms/req"
for format in ${formats//,/ }; do
  drain
  # A short warm-up, then the measured run.
  FORMAT=$format wrk -t$wrk_threads -c"$connections" --timeout 10s -d2s -s bench/server_mix.lua "$url" >/dev/null
  drain
  before=$(cpu_ms) built_before=$(built "$format")
  result=$(FORMAT=$format wrk -t$wrk_threads -c"$connections" --timeout 10s -d"${duration}s" \
    -s bench/server_mix.lua "$url" | grep '^RESULT')
  drain
  used=$(($(cpu_ms) - before)) drawn=$(($(built "$format") - built_before))
  awk -v used="$used" -v drawn="$drawn" '{ printf "%-6s %10.1f %9.2f %9.2f %9.2f %9.2f %7d %9d %11.2f\n",
    $2, $3, $4, $5, $6, $7, $8, $9, (drawn > 0 ? used / drawn : 0) }' <<<"$result"
done

# Resident memory over a mixed run: sampled every 5 s; the first sample is taken after the
# run's first 5 s, once the worker threads and caches exist.
if [ "$rss_run" -ge 5 ]; then
  drain
  echo
  echo "resident memory over a ${rss_run}s mixed run (kB):"
  FORMAT=mixed wrk -t$wrk_threads -c"$connections" --timeout 10s -d"${rss_run}s" -s bench/server_mix.lua "$url" >"$log.mixed" &
  load=$!
  samples=()
  for _ in $(seq $((rss_run / 5))); do
    sleep 5
    samples+=("$(awk '/^VmRSS/ { print $2 }' "/proc/$server/status")")
  done
  wait $load
  awk '$1 == "RESULT" { printf "mixed: %.1f req/s, p99 %.2f ms, %d errors\n", $3, $6, $8 }' "$log.mixed"
  rm -f "$log.mixed"
  echo "samples: ${samples[*]}"
  first=${samples[0]} last=${samples[-1]} max=0
  for s in "${samples[@]}"; do [ "$s" -gt "$max" ] && max=$s; done
  awk -v f="$first" -v l="$last" -v m="$max" 'BEGIN {
  printf "first %d, last %d, highest %d: growth from first to last %.1f %%\n", f, l, m, (l - f) * 100 / f }'
fi

# Slow clients: each sends the start of a request head and then one more header line every
# half second, never ending it. Meanwhile a normal client asks for an SVG drawing five times,
# each on a new connection; then the slow clients still connected 6 s after they began are
# counted (the server drops a head that is not whole after 5 s).
[ "$slow" -gt 0 ] || exit 0
drain
echo
echo "$slow slow clients trickling their request heads; normal SVG requests meanwhile:"
/usr/bin/python3 - "$port" "$slow" <<'EOF'
import http.client, socket, sys, threading, time
port, count = int(sys.argv[1]), int(sys.argv[2])
began = time.monotonic()
slow = []
for _ in range(count):
    s = socket.create_connection(("127.0.0.1", port))
    s.sendall(b"GET /healthz HTTP/1.1\r\n")
    slow.append(s)
stop = threading.Event()
def trickle():
    line = 0
    while not stop.wait(0.5):
        for s in slow:
            try:
                s.sendall(b"X-Line: %d\r\n" % line)
            except OSError:
                pass
        line += 1
thread = threading.Thread(target=trickle)
thread.start()
times, errors = [], 0
for _ in range(5):
    start = time.monotonic()
    try:
        c = http.client.HTTPConnection("127.0.0.1", port, timeout=15)
        c.request("GET", "/api/drawing.svg?pn=1500D01-01A")
        r = c.getresponse()
        r.read()
        errors += r.status != 200
        c.close()
    except OSError:
        errors += 1
    times.append((time.monotonic() - start) * 1000)
    time.sleep(0.25)
time.sleep(max(0.0, 6 - (time.monotonic() - began)))
stop.set()
thread.join()
connected = 0
for s in slow:
    s.setblocking(False)
    try:
        connected += s.recv(1, socket.MSG_PEEK) != b""
    except BlockingIOError:
        connected += 1
    except OSError:
        pass
    s.close()
print("answered in ms: " + ", ".join("%.0f" % t for t in times) + "; %d errors" % errors)
print("slow clients still connected after 6 s: %d of %d" % (connected, count))
EOF
