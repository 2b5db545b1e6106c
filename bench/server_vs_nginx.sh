#!/usr/bin/env bash
# pistra-server against nginx serving the same bytes, side by side in one run: each in turn is
# pinned to the same cores and loaded by wrk pinned to other cores; printed per route are the
# rates (and per core), the latency percentiles, the errors and each server's processor time
# per request, and their ratios. Then the processor time of DXF drawings built (the cache off)
# beyond what the same job costs in-process (pistra-bench ServerJobDxfMix, the same part
# numbers, on the same cores), 512 and 10,000 keep-alive connections on a repeated answer,
# and the memory of 10,000 idle connections. It ends with each goal as a figure against its
# bound, with the cores and the machine's load. Run by bench/server_load.sh -n CORES, or by
# itself:
#
#   bench/server_vs_nginx.sh PROGRAM SERVER_CORES WRK_CORES [SECONDS per run, default 10]
#                            [IDLE connections, default 10000]
#
# SERVER_CORES and WRK_CORES are taskset lists ("0-1", "2-5"). The machine's load is printed
# first: ratios are only comparable between runs on an equally quiet machine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
program=$1 server_cores=$2 wrk_cores=$3 duration=${4:-10} idle=${5:-10000}
python=/usr/bin/python3
command -v wrk >/dev/null || { echo "wrk is missing: scripts/deps --test installs it" >&2; exit 1; }
nginx=$(command -v nginx || echo /usr/sbin/nginx)
[ -x "$nginx" ] || { echo "nginx is missing: scripts/deps --test installs it" >&2; exit 1; }
ulimit -n 65536 2>/dev/null || ulimit -n "$(ulimit -Hn)"

free_port() { $python -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

load_start=$(cut -d' ' -f1-3 /proc/loadavg)
server_count=$(taskset -c "$server_cores" nproc)
echo "machine: $(nproc --all) cores; load average $load_start (1, 5, 15 min)"
echo "servers on cores $server_cores ($server_count), wrk on cores $wrk_cores, ${duration}s per run"
goals=()

port=$(free_port)
QT_QPA_PLATFORM=offscreen taskset -c "$server_cores" "$program" --data catalog \
  --listen "127.0.0.1:$port" --access-log off --max-connections 30000 2>"$work/server.log" &
server=$!
pids+=("$server")
for _ in $(seq 200); do
  $python -c "import urllib.request as u; u.urlopen('http://127.0.0.1:$port/readyz')" 2>/dev/null && break
  sleep 0.1
done

# The same bytes for nginx: the server's own answers, saved.
declare -A routes=(
  [dxf]="/api/drawing.dxf?pn=1500D01-01A"
  [svg]="/api/drawing.svg?pn=1500D01-01A"
  [check]="/api/check?pn=1500D01-01A"
  [page]="/"
)
mkdir -p "$work/www"
for name in "${!routes[@]}"; do
  curl -s -o "$work/www/$name" "http://127.0.0.1:$port${routes[$name]}"
done
# nginx's workers read them as its unprivileged user.
chmod 755 "$work" "$work/www"
chmod 644 "$work"/www/*
nport=$(free_port)
workers=$(taskset -c "$server_cores" nproc)
cat >"$work/nginx.conf" <<EOF
worker_processes $workers;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 20000; }
http {
  access_log off;
  keepalive_requests 1000000;
  keepalive_timeout 60s;
  server {
    listen 127.0.0.1:$nport reuseport;
    root $work/www;
    location = /dxf { default_type image/vnd.dxf; }
    location = /svg { default_type image/svg+xml; }
    location = /check { default_type "application/json; charset=utf-8"; }
    location = /page { default_type "text/html; charset=utf-8"; }
  }
}
EOF
taskset -c "$server_cores" "$nginx" -p "$work" -c "$work/nginx.conf" -g "daemon off;" &
nginx_pid=$!
pids+=("$nginx_pid")
sleep 0.5

# Processor time (ms, user + system) of a process and its children's threads: for nginx, the
# master and its workers.
cpu_ms() {
  local total=0 p
  for p in "$@"; do
    [ -r "/proc/$p/stat" ] || continue
    total=$((total + $(awk -v tick="$(getconf CLK_TCK)" '{ printf "%d", ($14 + $15) * 1000 / tick }' "/proc/$p/stat")))
  done
  echo "$total"
}
nginx_procs() { echo "$nginx_pid $(pgrep -P "$nginx_pid" | tr '\n' ' ')"; }

# One wrk run: prints "rate p50 p99 errors requests cpu_ms".
run() {
  local url=$1 connections=$2 who=$3
  local procs
  if [ "$who" = nginx ]; then procs=$(nginx_procs); else procs=$server; fi
  # shellcheck disable=SC2086
  local before
  before=$(cpu_ms $procs)
  local out
  local threads=2
  [ "$connections" -lt 2 ] && threads=1
  out=$(taskset -c "$wrk_cores" wrk -t"$threads" -c"$connections" -d"${duration}s" --timeout 10s --latency "$url")
  # shellcheck disable=SC2086
  local after
  after=$(cpu_ms $procs)
  $python - "$((after - before))" <<EOF
import re, sys
text = """$out"""
def ms(v, unit):
    return float(v) * {"us": 0.001, "ms": 1.0, "s": 1000.0}[unit]
rate = float(re.search(r"Requests/sec:\s+([\d.]+)", text).group(1))
requests = int(re.search(r"(\d+) requests in", text).group(1))
p = {k: ms(v, u) for k, v, u in re.findall(r"\s(50|99)%\s+([\d.]+)(us|ms|s)", text)}
errors = sum(int(n) for n in re.findall(r"(?:connect|read|write|timeout) (\d+)", text))
errors += int(re.search(r"Non-2xx or 3xx responses: (\d+)", text).group(1)) if "Non-2xx" in text else 0
if errors:
    print("  wrk: " + "; ".join(l.strip() for l in text.splitlines() if "errors" in l or "Non-2xx" in l), file=sys.stderr)
print(f"{rate:.0f} {p['50']:.3f} {p['99']:.3f} {errors} {requests} {int(sys.argv[1])}")
EOF
}

printf '\n%-28s %10s %10s %8s %8s %8s %12s\n' "repeated answer, 64 conns" "req/s" "per core" "p50 ms" "p99 ms" errors "cpu ms/req"
for name in dxf svg check page; do
  read -r srate sp50 sp99 serr sreq scpu < <(run "http://127.0.0.1:$port${routes[$name]}" 64 server)
  read -r nrate np50 np99 nerr nreq ncpu < <(run "http://127.0.0.1:$nport/$name" 64 nginx)
  declare "ncpu_$name=$ncpu" "nreq_$name=$nreq"
  awk -v n="$name" -v sr="$srate" -v s50="$sp50" -v s99="$sp99" -v se="$serr" -v sq="$sreq" -v sc="$scpu" \
      -v nr="$nrate" -v n50="$np50" -v n99="$np99" -v ne="$nerr" -v nq="$nreq" -v nc="$ncpu" -v k="$server_count" 'BEGIN {
    printf "%-28s %10.0f %10.0f %8.3f %8.3f %8d %12.4f\n", "pistra-server " n, sr, sr / k, s50, s99, se, sc / sq
    printf "%-28s %10.0f %10.0f %8.3f %8.3f %8d %12.4f\n", "nginx " n, nr, nr / k, n50, n99, ne, nc / nq
    printf "%-28s %10.2f %10s %8s %8s %8s %12.2f\n", "  nginx / pistra-server", nr / sr, "", "", "", "", (sc / sq) / (nc / nq)
  }'
  goals+=("$(awk -v n="$name" -v sr="$srate" -v nr="$nrate" -v se="$serr" -v k="$server_count" 'BEGIN {
    printf "repeated %-5s: nginx %.0f req/s per core, pistra-server %.0f: %.2f times (goal: at most 3), %d errors", n, nr / k, sr / k, nr / sr, se }')")
done

# Answers that must be built: the mix of part numbers as DXF and SVG with the cache off, against nginx's
# processor time per request for a file.
cport=$(free_port)
QT_QPA_PLATFORM=offscreen taskset -c "$server_cores" "$program" --data catalog \
  --listen "127.0.0.1:$cport" --access-log off --cache-size 0 2>>"$work/server.log" &
uncached=$!
pids+=("$uncached")
sleep 1
# The same drawings built in-process: the server's own job on the same part numbers, one
# after another on one thread of the same cores (pistra-bench ServerJobDxfMix, ...SvgMix), to
# tell the server's own cost per request (reading, routing, the hand-offs, writing) from the
# drawing's. A DXF drawing is built on the loop that read its request; an SVG picture goes to
# a builder and back, so it runs on as many connections as the builders take without a 503
# (eight waiting per builder, one builder per core by default).
bench=${PISTRA_BENCH:-build-release/bench/pistra-bench}
echo
for format in dxf svg; do
  # nginx's processor time per request for the same route's file (the part's own drawing).
  c=ncpu_$format q=nreq_$format
  nginx_cpu=$(awk -v c="${!c}" -v q="${!q}" 'BEGIN { printf "%.4f", c / q }')
  upper=${format^^}
  connections=64
  [ "$format" = svg ] && connections=$((8 * server_count))
  before=$(cpu_ms $uncached)
  out=$(FORMAT=$format taskset -c "$wrk_cores" wrk -t2 -c"$connections" -d"${duration}s" --timeout 10s \
    -s bench/server_mix.lua "http://127.0.0.1:$cport/" | grep '^RESULT' || true)
  used=$(($(cpu_ms $uncached) - before))
  awk -v f="$upper" -v c="$connections" -v used="$used" '{ printf "built %s answers (cache off, %d connections): %.0f req/s, p99 %.2f ms, %d errors, %.4f cpu ms/req\n",
    f, c, $3, $6, $8, used / $9 }' <<<"$out"
  if [ -x "$bench" ]; then
    inproc=$(QT_QPA_PLATFORM=offscreen taskset -c "$server_cores" "$bench" \
      --benchmark_filter="^ServerJob${format^}Mix\$" --benchmark_min_time=2 --benchmark_format=csv \
      2>/dev/null | awk -F, '/ServerJob/ { printf "%.4f", $4 / 1000 }')
    awk -v used="$used" -v inproc="$inproc" -v n="$nginx_cpu" '{ s = used / $9;
      printf "  in-process %.4f cpu ms per drawing: %.4f ms beyond it per request, %.2f times nginx'"'"'s %.4f\n",
        inproc, s - inproc, (s - inproc) / n, n }' <<<"$out"
    goals+=("$(awk -v f="$upper" -v used="$used" -v inproc="$inproc" -v n="$nginx_cpu" '{ s = used / $9;
      printf "built %s: %.4f cpu ms per request beyond the in-process %.4f, nginx %.4f per request: %.2f times (goal: at most 3), %d errors",
        f, s - inproc, inproc, n, (s - inproc) / n, $8 }' <<<"$out")")
  else
    echo "  (no $bench: build it for the in-process cost of the same drawings)"
    goals+=("built $upper: not measured (no $bench)")
  fi
done

# Repeated pictures and models: from the answer cache against built each time, one client
# (clients asking at once for the same answer would share one build even without the cache).
echo
for path in "/api/drawing.png?pn=1500D01-01A" "/api/model.step?pn=1500D01-01A"; do
  read -r crate _ _ cerr _ _ < <(run "http://127.0.0.1:$port$path" 1 server)
  read -r urate _ _ uerr _ _ < <(run "http://127.0.0.1:$cport$path" 1 server)
  awk -v p="$path" -v c="$crate" -v u="$urate" -v e="$((cerr + uerr))" 'BEGIN {
    printf "repeated %s: cached %.0f req/s, built each time %.0f req/s: %.0f times; %d errors\n", p, c, u, c / u, e }'
  goals+=("$(awk -v p="$path" -v c="$crate" -v u="$urate" 'BEGIN {
    printf "repeated %s from the cache: %.0f times its uncached rate (goal: at least 50)", p, c / u }')")
done

# The access log's cost on a cheap request: two fresh servers alike but for the log (to a file,
# and off), the same check run on each in turn, twice each.
lport=$(free_port) oport=$(free_port)
QT_QPA_PLATFORM=offscreen taskset -c "$server_cores" "$program" --data catalog \
  --listen "127.0.0.1:$lport" --access-log "$work/access.log" 2>>"$work/server.log" &
logged=$!
QT_QPA_PLATFORM=offscreen taskset -c "$server_cores" "$program" --data catalog \
  --listen "127.0.0.1:$oport" --access-log off 2>>"$work/server.log" &
unlogged=$!
pids+=("$logged" "$unlogged")
sleep 1
server_saved=$server
lq=0 lc=0 oq=0 oc=0
# In the order logged, not, not, logged, so that a load rising or falling through the runs
# weighs on both alike.
for who in logged unlogged unlogged logged; do
  if [ "$who" = logged ]; then
    server=$logged
    read -r _ _ _ _ req cpu < <(run "http://127.0.0.1:$lport${routes[check]}" 64 server)
    lq=$((lq + req)) lc=$((lc + cpu))
  else
    server=$unlogged
    read -r _ _ _ _ req cpu < <(run "http://127.0.0.1:$oport${routes[check]}" 64 server)
    oq=$((oq + req)) oc=$((oc + cpu))
  fi
done
server=$server_saved
awk -v oq="$oq" -v oc="$oc" -v lq="$lq" -v lc="$lc" 'BEGIN {
  printf "access log on a check: %.4f cpu ms/req logged, %.4f not: %+.1f %%\n", lc / lq, oc / oq, (lc / lq - oc / oq) * 100 / (oc / oq) }'
goals+=("$(awk -v oq="$oq" -v oc="$oc" -v lq="$lq" -v lc="$lc" 'BEGIN {
  printf "the access log: %+.1f %% of a check'"'"'s processor time (goal: under 2 %%)", (lc / lq - oc / oq) * 100 / (oc / oq) }')")

# Many keep-alive connections on a repeated answer: none may be closed on the client (wrk's
# socket errors), and p99 against p50.
echo
for connections in 512 10000; do
  read -r rate p50 p99 err req cpu < <(run "http://127.0.0.1:$port${routes[dxf]}" "$connections" server)
  awk -v c="$connections" -v r="$rate" -v a="$p50" -v b="$p99" -v e="$err" 'BEGIN {
    printf "%d connections, repeated DXF: %.0f req/s, p50 %.3f ms, p99 %.3f ms (%.1f times p50), %d errors\n", c, r, a, b, b / a, e }'
  goals+=("$(awk -v c="$connections" -v a="$p50" -v b="$p99" -v e="$err" 'BEGIN {
    printf "%d keep-alive connections: p99 %.1f times p50 (goal: at most 10), %d closed or failed on the clients (goal: 0)", c, b / a, e }')")
done

# Idle connections: a fresh server's resident memory before and after opening them (a server
# that has served loads keeps its freed memory, and would hide what the connections take).
iport=$(free_port)
QT_QPA_PLATFORM=offscreen taskset -c "$server_cores" "$program" --data catalog \
  --listen "127.0.0.1:$iport" --access-log off --max-connections 30000 2>>"$work/server.log" &
fresh=$!
pids+=("$fresh")
sleep 1
curl -s -o /dev/null "http://127.0.0.1:$iport/healthz"
echo
idle_line=$($python - "$iport" "$idle" "$fresh" <<'EOF'
import socket, sys, time
port, count, pid = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
def rss():
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmRSS"):
            return int(line.split()[1])
before = rss()
held = []
try:
    for _ in range(count):
        s = socket.create_connection(("127.0.0.1", port))
        s.sendall(b"GET /healthz HTTP/1.1\r\nHost: a\r\n\r\n")
        held.append(s)
    for s in held:
        s.recv(4096)  # answered: now idle on the server, kept alive
    time.sleep(0.5)
    after = rss()
    print(f"{len(held)} idle keep-alive connections: resident memory {before} kB before, "
          f"{after} kB after, {(after - before) / 1024:.1f} MB for them "
          f"({(after - before) * 1024 / len(held):.0f} bytes each)")
except OSError as error:
    print(f"idle connections: stopped at {len(held)}: {error}")
EOF
)
echo "$idle_line"
goals+=("$(awk '/idle keep-alive/ { for (i = 1; i < NF; ++i) if ($(i + 1) == "MB") mb = $i;
  printf "%d idle connections: %s MB (goal: under 100)", $1, mb; next } { print }' <<<"$idle_line")")

echo
echo "goals, servers on cores $server_cores ($server_count), wrk on cores $wrk_cores;" \
  "load average $load_start at the start, $(cut -d' ' -f1-3 /proc/loadavg) at the end:"
for goal in "${goals[@]}"; do echo "  $goal"; done
