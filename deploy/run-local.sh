#!/usr/bin/env bash
# nginx (deploy/nginx/pistra.conf) in front of N pistra-server replicas, all on 127.0.0.1 and
# all as the invoking user: nginx gets its own prefix, pid file, logs, temporary and cache
# folders in a run folder; no system service is touched.
#
#   deploy/run-local.sh [run] [OPTIONS]    start, print the address, stop everything on Ctrl-C
#   deploy/run-local.sh start [OPTIONS]    start and return; prints RUN_DIR=... and URL=...
#   deploy/run-local.sh stop --dir RUN_DIR stop what `start` started and remove RUN_DIR
#   deploy/run-local.sh kill I --dir RUN_DIR     kill replica I (1..N) with SIGKILL
#   deploy/run-local.sh revive I --dir RUN_DIR   start replica I again on its port
#
# OPTIONS: -n REPLICAS (2)  -p PORT (a free port)  --server PROGRAM  --data CATALOGUE
#          --threads N per replica (1)  --rate DRAWINGS/S per client (20)  --burst N (40)
#          --dir RUN_DIR (a new temporary folder)
# The server defaults to the build of scripts/run (build/), then a release build
# (build-release/), then the test build (build-asan/), then pistra-server on PATH;
# the catalogue to the shipped one.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
python=/usr/bin/python3

die() { echo "run-local: $*" >&2; exit 1; }

free_port() {
  "$python" -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

# Waits until URL answers 200 (https without checking the self-made certificate), at most
# SECONDS; a pid that has gone away ends the wait at once.
wait_ready() {
  local url=$1 seconds=$2 pid=${3:-}
  "$python" - "$url" "$seconds" "$pid" <<'EOF'
import os, ssl, sys, time, urllib.request
url, seconds, pid = sys.argv[1], float(sys.argv[2]), sys.argv[3]
context = ssl._create_unverified_context()
end = time.monotonic() + seconds
while time.monotonic() < end:
    if pid and not os.path.exists(f"/proc/{pid}"):
        sys.exit(f"run-local: process {pid} ended before {url} answered")
    try:
        with urllib.request.urlopen(url, timeout=2, context=context) as answer:
            if answer.status == 200:
                sys.exit(0)
    except Exception:
        pass
    time.sleep(0.1)
sys.exit(f"run-local: {url} did not answer within {seconds:.0f} s")
EOF
}

start_replica() {
  local i=$1 port
  port=$(cat "$run/replica-$i.port")
  QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} setsid "$server" --data "$data" \
    --listen "127.0.0.1:$port" --threads "$threads" </dev/null >>"$run/replica-$i.log" 2>&1 &
  echo $! >"$run/replica-$i.pid"
}

# Ends a process started here: SIGTERM (a replica answers what it has in flight), SIGKILL
# after 15 s.
end_process() {
  local pid=$1
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 150); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
}

load_settings() {
  [ -n "${run:-}" ] || die "--dir RUN_DIR is needed"
  [ -f "$run/settings" ] || die "$run is not a run folder of run-local.sh"
  # shellcheck source=/dev/null
  . "$run/settings"
}

stop_all() {
  [ -f "$run/settings" ] || return 0
  if [ -f "$run/nginx.pid" ]; then
    end_process "$(cat "$run/nginx.pid")"
  fi
  local f
  for f in "$run"/replica-*.pid; do
    [ -f "$f" ] && end_process "$(cat "$f")"
  done
  # Leaves the logs behind for a failed run when asked to.
  if [ -z "${PISTRA_KEEP_RUN:-}" ]; then rm -rf "$run"; fi
}

start_all() {
  command -v nginx >/dev/null || [ -x /usr/sbin/nginx ] || die "nginx is not installed"
  command -v openssl >/dev/null || die "openssl is not installed"
  local nginx_bin
  nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)

  if [ -z "$server" ]; then
    for candidate in "$root/build/src/server/pistra-server" \
                     "$root/build-release/src/server/pistra-server" \
                     "$root/build-asan/src/server/pistra-server" \
                     "$(command -v pistra-server || true)"; do
      [ -n "$candidate" ] && [ -x "$candidate" ] && { server=$candidate; break; }
    done
  fi
  [ -n "$server" ] && [ -x "$server" ] || die "no pistra-server: build it or name it with --server"
  [ -d "$data" ] || die "no catalogue folder $data"
  data=$(cd "$data" && pwd)
  [ -n "$run" ] || run=$(mktemp -d "${TMPDIR:-/tmp}/pistra-front.XXXXXX")
  mkdir -p "$run/temp" "$run/cache"
  run=$(cd "$run" && pwd)
  [ -n "$port" ] || port=$(free_port)

  {
    printf 'server=%q\ndata=%q\nthreads=%q\nreplicas=%q\nport=%q\n' \
      "$server" "$data" "$threads" "$replicas" "$port"
  } >"$run/settings"
  # From here on, a failure stops whatever has started.
  trap 'stop_all' EXIT

  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
    -subj /CN=localhost -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" \
    -keyout "$run/key.pem" -out "$run/cert.pem" 2>/dev/null

  local lines="" i p
  for i in $(seq "$replicas"); do
    p=$(free_port)
    echo "$p" >"$run/replica-$i.port"
    lines+="server 127.0.0.1:$p max_fails=1 fail_timeout=5s;"$'\n    '
    start_replica "$i"
  done

  local replicas_file="$run/replicas.conf"
  printf '%s' "$lines" >"$replicas_file"
  "$python" - "$here/nginx/pistra.conf" "$run/pistra.conf" <<EOF
import sys
text = open(sys.argv[1], encoding="utf-8").read()
words = {
    "@LISTEN@": "127.0.0.1:$port",
    "@SERVER_NAME@": "localhost",
    "@CERTIFICATE@": "$run/cert.pem",
    "@CERTIFICATE_KEY@": "$run/key.pem",
    "@CACHE_DIR@": "$run/cache",
    "@REPLICAS@": open("$replicas_file", encoding="utf-8").read().rstrip(),
    "@DRAWING_RATE@": "$rate",
    "@DRAWING_BURST@": "$burst",
}
# The words are replaced outside comments only: the file's head explains them.
lines = text.splitlines(keepends=True)
for word, value in words.items():
    if not any(word in l for l in lines if not l.lstrip().startswith("#")):
        sys.exit(f"run-local: {word} is missing from {sys.argv[1]}")
    lines = [l if l.lstrip().startswith("#") else l.replace(word, value) for l in lines]
open(sys.argv[2], "w", encoding="utf-8").write("".join(lines))
EOF

  # nginx started as root would hand its workers to "nobody", who could not write the run
  # folder: they run as the invoking user, whoever that is.
  local user_line=""
  [ "$(id -u)" -ne 0 ] || user_line="user $(id -un) $(id -gn);"
  cat >"$run/nginx.conf" <<EOF
$user_line
worker_processes 2;
pid $run/nginx.pid;
error_log $run/error.log warn;
events { worker_connections 1024; }
http {
    default_type application/octet-stream;
    access_log $run/access.log;
    client_body_temp_path $run/temp/body;
    proxy_temp_path $run/temp/proxy;
    fastcgi_temp_path $run/temp/fastcgi;
    uwsgi_temp_path $run/temp/uwsgi;
    scgi_temp_path $run/temp/scgi;
    include $run/pistra.conf;
}
EOF
  "$nginx_bin" -p "$run" -e "$run/error.log" -c "$run/nginx.conf" -t -q \
    || die "nginx does not accept $run/nginx.conf"
  "$nginx_bin" -p "$run" -e "$run/error.log" -c "$run/nginx.conf"

  for i in $(seq "$replicas"); do
    wait_ready "http://127.0.0.1:$(cat "$run/replica-$i.port")/readyz" 120 \
      "$(cat "$run/replica-$i.pid")" || die "replica $i did not start: $(tail -5 "$run/replica-$i.log")"
  done
  wait_ready "https://127.0.0.1:$port/readyz" 30 || die "nginx did not start: $(tail -5 "$run/error.log")"
  trap - EXIT
  echo "RUN_DIR=$run"
  echo "URL=https://127.0.0.1:$port/"
}

command=run
case "${1:-}" in
  run|start|stop) command=$1; shift ;;
  kill|revive) command=$1; replica=${2:?"$1 takes a replica number"}; shift 2 ;;
esac

replicas=2 port="" server="" data="$root/catalog" threads=1 rate=20 burst=40 run=""
while [ $# -gt 0 ]; do
  case $1 in
    -n) replicas=$2; shift 2 ;;
    -p) port=$2; shift 2 ;;
    --server) server=$2; shift 2 ;;
    --data) data=$2; shift 2 ;;
    --threads) threads=$2; shift 2 ;;
    --rate) rate=$2; shift 2 ;;
    --burst) burst=$2; shift 2 ;;
    --dir) run=$2; shift 2 ;;
    *) sed -n '2,16p' "$0" >&2; exit 64 ;;
  esac
done

case $command in
  start) start_all ;;
  run)
    start_all
    trap 'stop_all' EXIT
    trap 'exit 0' INT TERM
    echo "Serving on https://127.0.0.1:$port/ (self-signed certificate); Ctrl-C stops."
    while :; do sleep 1; done
    ;;
  stop) load_settings; stop_all ;;
  kill)
    load_settings
    kill -KILL "$(cat "$run/replica-$replica.pid")"
    ;;
  revive)
    load_settings
    start_replica "$replica"
    wait_ready "http://127.0.0.1:$(cat "$run/replica-$replica.port")/readyz" 120 \
      "$(cat "$run/replica-$replica.pid")"
    ;;
esac
