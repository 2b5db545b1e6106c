#!/usr/bin/env bash
# Load on pistra-server over loopback: builds the release server (build-release/), starts it on
# a free port of 127.0.0.1, runs wrk against drawings of mixed part numbers in each format for a
# fixed time, and prints requests per second and latency percentiles per format. Then a mixed
# run of all four formats samples the server's resident memory.
#
#   bench/server_load.sh [-d SECONDS per format, default 15] [-c CONNECTIONS, default 64]
#                        [-r SECONDS of the memory run, default 60] [-t SERVER THREADS]
# Stops by itself; the server is stopped with SIGTERM at the end (or on Ctrl-C).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

duration=15 connections=64 rss_run=60 threads=""
while getopts "d:c:r:t:" opt; do
  case $opt in
    d) duration=$OPTARG ;;
    c) connections=$OPTARG ;;
    r) rss_run=$OPTARG ;;
    t) threads=$OPTARG ;;
    *) echo "usage: $0 [-d SECONDS] [-c CONNECTIONS] [-r SECONDS] [-t THREADS]" >&2; exit 64 ;;
  esac
done

command -v wrk >/dev/null || { echo "wrk is missing: scripts/deps installs it" >&2; exit 1; }
if [ ! -f build-release/CMakeCache.txt ]; then
  cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build build-release --target pistra-server >/dev/null

port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
log=$(mktemp)
args=(--listen "127.0.0.1:$port")
[ -n "$threads" ] && args+=(--threads "$threads")
QT_QPA_PLATFORM=offscreen build-release/src/server/pistra-server "${args[@]}" 2>"$log" &
server=$!
trap 'kill -TERM $server 2>/dev/null; wait $server 2>/dev/null; rm -f "$log"' EXIT
for _ in $(seq 100); do
  /usr/bin/python3 -c "import urllib.request as u; u.urlopen('http://127.0.0.1:$port/readyz')" \
    2>/dev/null && break
  sleep 0.1
done

url="http://127.0.0.1:$port/"
wrk_threads=2
echo "pistra-server on 127.0.0.1:$port, $(nproc) cores, $connections connections, ${duration}s per format"
printf '%-6s %10s %9s %9s %9s %9s %7s %9s\n' format "req/s" "p50 ms" "p90 ms" "p99 ms" "max ms" errors requests
for format in dxf svg png pdf; do
  # A short warm-up, then the measured run.
  FORMAT=$format wrk -t$wrk_threads -c"$connections" --timeout 10s -d2s -s bench/server_mix.lua "$url" >/dev/null
  FORMAT=$format wrk -t$wrk_threads -c"$connections" --timeout 10s -d"${duration}s" -s bench/server_mix.lua "$url" |
    awk '$1 == "RESULT" { printf "%-6s %10.1f %9.2f %9.2f %9.2f %9.2f %7d %9d\n", $2, $3, $4, $5, $6, $7, $8, $9 }'
done

# Resident memory over a mixed run: sampled every 5 s; the first sample is taken after the
# run's first 5 s, once the worker threads and caches exist.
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
