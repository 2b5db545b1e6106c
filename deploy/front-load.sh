#!/usr/bin/env bash
# Load through the nginx front of deploy/run-local.sh on loopback, with wrk over TLS: the rate
# of drawings that reach the replicas (every request a new cache entry), of drawings answered
# from nginx's cache, and a run in which replica 1 is killed with SIGKILL and started again.
# The per-client rate limit is lifted for the run (wrk is one client).
#
#   deploy/front-load.sh [-d SECONDS per run, default 15] [-c CONNECTIONS, default 32]
#                        [-n REPLICAS, default 2] [-t THREADS per replica, default 1]
# Uses the release build (build-release/, built here if missing).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

duration=15 connections=32 replicas=2 threads=1
while getopts "d:c:n:t:" opt; do
  case $opt in
    d) duration=$OPTARG ;;
    c) connections=$OPTARG ;;
    n) replicas=$OPTARG ;;
    t) threads=$OPTARG ;;
    *) sed -n '2,9p' "$0" >&2; exit 64 ;;
  esac
done
command -v wrk >/dev/null || { echo "wrk is missing: scripts/deps installs it" >&2; exit 1; }
if [ ! -f build-release/CMakeCache.txt ]; then
  cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build build-release --target pistra-server >/dev/null

started=$(deploy/run-local.sh start -n "$replicas" --threads "$threads" \
  --server build-release/src/server/pistra-server --rate 1000000 --burst 1000000)
run=$(sed -n 's/^RUN_DIR=//p' <<<"$started")
url=$(sed -n 's/^URL=//p' <<<"$started")
trap 'deploy/run-local.sh stop --dir "$run"' EXIT

# Each request a picture size no one asked for yet: a new entry of the cache, so it reaches
# a replica. FORMAT and FIXED come from the environment.
lua=$run/unique.lua
cat >"$lua" <<'EOF'
local format = os.getenv("FORMAT")
local fixed = os.getenv("FIXED") == "1"
local threads, n = 0, 0
function setup(thread) threads = threads + 1; thread:set("id", threads) end
function init() n = 0 end
function request()
  n = n + 1
  if fixed then return wrk.format("GET", "/api/drawing." .. format .. "?pn=1500D01-01A") end
  return wrk.format("GET", "/api/drawing." .. format .. "?pn=1500D01-01A&size=" ..
                    (200 + n % 10000) .. "x" .. (100 + id * 100 + math.floor(n / 10000)))
end
EOF
# Processor time of this run's nginx (its master's children), in milliseconds.
nginx_cpu_ms() {
  local total=0 pid
  for pid in $(pgrep -P "$(cat "$run/nginx.pid")" || true); do
    total=$((total + $(cpu_ms "$pid")))
  done
  echo "$total"
}
# Processor time of the replicas now running, in milliseconds.
replicas_cpu_ms() {
  local total=0 f
  for f in "$run"/replica-*.pid; do
    total=$((total + $(cpu_ms "$(cat "$f")")))
  done
  echo "$total"
}
cpu_ms() {
  awk -v tick="$(getconf CLK_TCK)" '{ printf "%d", ($14 + $15) * 1000 / tick }' "/proc/$1/stat" \
    2>/dev/null || echo 0
}
per_request() { awk -v c="$1" -v r="$2" 'BEGIN { printf "%.3f", c / r }'; }
measure() {  # NAME FORMAT FIXED [replaced: a replica is replaced during the run]
  local nginx0 replicas0 out requests errors
  nginx0=$(nginx_cpu_ms) replicas0=$(replicas_cpu_ms)
  out=$(FORMAT=$2 FIXED=$3 wrk --latency -t 2 -c "$connections" -d "${duration}s" --timeout 10s -s "$lua" "$url")
  requests=$(awk '/requests in/ { print $1 }' <<<"$out")
  errors=$(awk '/Non-2xx|Socket errors/ { sub(/^ +/, ""); printf "[%s] ", $0 }' <<<"$out")
  printf '%-24s %6s req/s  p50 %-8s p99 %-8s cpu ms/request: nginx %s, replicas %s  errors: %s\n' \
    "$1" "$(awk '/Requests\/sec/ { printf "%d", $2 }' <<<"$out")" \
    "$(awk '/ 50%/ { print $2 }' <<<"$out")" "$(awk '/ 99%/ { print $2 }' <<<"$out")" \
    "$(per_request $(($(nginx_cpu_ms) - nginx0)) "$requests")" \
    "$([ -n "${4:-}" ] && echo "n/a" || per_request $(($(replicas_cpu_ms) - replicas0)) "$requests")" \
    "${errors:-none}"
}
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
measure "DXF, to the replicas" dxf 0
measure "SVG, to the replicas" svg 0
measure "SVG, from the cache" svg 1

# Replica 1 killed a third into the run and started again at two thirds.
( sleep $((duration / 3)); deploy/run-local.sh kill 1 --dir "$run"
  sleep $((duration / 3)); deploy/run-local.sh revive 1 --dir "$run" ) &
measure "SVG, replica 1 killed" svg 0 replaced
wait
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
