#!/usr/bin/env bash
# How solid models scale over cores, side by side in one run on the cores given: a batch of
# models (STEP, STL and GLB of every twelfth part number offered) on 1 job and on 4 jobs,
# against 4 `--shard` processes of one job each on the same 4 cores; the processor time per
# model of each; and the server's STEP route with one builder on one core against four
# builders on four cores. Prints the ratios, the machine's cores, the cores used and the load.
#
#   bench/models_scaling.sh CORES [RUNS]
#
# CORES is a taskset list of at least 5 cores, such as 10-14 or 2,3,4,5,6: the batches and the
# server use the first four, the load generator (wrk) the rest. RUNS: hyperfine's runs of each
# batch (default 5). Release build in build-release/ (made when missing). Needs hyperfine and
# wrk (scripts/deps installs both).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

if [ $# -lt 1 ]; then
  echo "usage: $0 CORES [RUNS]   (CORES: a taskset list of at least 5 cores, as 10-14)" >&2
  exit 64
fi
runs=${2:-5}
mapfile -t cores < <(/usr/bin/python3 - "$1" <<'EOF'
import sys
for part in sys.argv[1].split(","):
    a, _, b = part.partition("-")
    for c in range(int(a), int(b or a) + 1):
        print(c)
EOF
)
if [ "${#cores[@]}" -lt 5 ]; then
  echo "$0: ${#cores[@]} cores given; 4 for the models and 1 for the load generator are needed" >&2
  exit 64
fi
one=${cores[0]}
four="${cores[0]},${cores[1]},${cores[2]},${cores[3]}"
load_cores=$(IFS=,; echo "${cores[*]:4}")
for tool in hyperfine wrk; do
  command -v $tool >/dev/null || { echo "$tool is missing: scripts/deps installs it" >&2; exit 1; }
done

if [ ! -f build-release/CMakeCache.txt ]; then
  launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
fi
cmake --build build-release -j "${BUILD_JOBS:-4}" --target pistra-cli pistra-cli-full pistra-server \
  >/dev/null
cli="$root/build-release/src/app/pistra-cli"
server_program="$root/build-release/src/server/pistra-server"

work=$(mktemp -d)
server=""
cleanup() {
  [ -n "$server" ] && { kill -TERM "$server" 2>/dev/null; wait "$server" 2>/dev/null || true; }
  rm -rf "$work"
}
trap cleanup EXIT

# Every twelfth part number offered: every mount family and accessory kind.
"$cli" --data catalog batch --offered --out "$work/offered" --quiet --jobs 1 >/dev/null
tail -n +2 "$work/offered/manifest.csv" | cut -d, -f1 | awk 'NR % 12 == 1' >"$work/list.txt"
models=$(wc -l <"$work/list.txt")

echo "machine: $(nproc --all) cores ($(nproc) open to this run); models on cores $four, 1 job on core $one, wrk on $load_cores"
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "$models part numbers, --formats step,stl,glb, Release build, hyperfine $runs runs"
echo

batch="$cli --data catalog batch $work/list.txt --formats step,stl,glb --quiet"
shards=""
for k in 1 2 3 4; do
  shards+="taskset -c ${cores[$((k - 1))]} $batch --jobs 1 --out $work/s$k --shard $k/4 & "
done
shards+="wait"
hyperfine -N -w 1 -r "$runs" --export-json "$work/batch.json" \
  -n "1 job" "taskset -c $one $batch --jobs 1 --out $work/j1" \
  -n "4 jobs" "taskset -c $four $batch --jobs 4 --out $work/j4" \
  -n "4 shards" "bash -c '$shards'" >/dev/null
# The 4 jobs' files are the 1 job's.
diff -r -x manifest.csv "$work/j1" "$work/j4" >/dev/null || echo "4 jobs wrote other files than 1 job!"

/usr/bin/python3 - "$work/batch.json" "$models" <<'EOF'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
models = int(sys.argv[2])
print(f"{'':10} {'wall s':>14} {'cpu s':>8} {'cpu ms/model':>13}")
for name in ("1 job", "4 jobs", "4 shards"):
    r = results[name]
    cpu = r["user"] + r["system"]
    print(f"{name:10} {r['mean']:8.2f} ± {r['stddev']:4.2f} {cpu:8.2f} {1000 * cpu / models:13.1f}")
one, four, shards = (results[n] for n in ("1 job", "4 jobs", "4 shards"))
cpu = lambda r: r["user"] + r["system"]
print()
print(f"4 jobs against 1 job:      {one['mean'] / four['mean']:.2f} times as fast (goal 3.5 or more)")
print(f"4 jobs against 4 shards:   {four['mean'] / shards['mean']:.2f} times the time (goal 1.15 or less)")
print(f"cpu per model, 4 jobs:     {100 * (cpu(four) / cpu(one) - 1):+.1f} % against 1 job (goal within 10 %)")
print(f"cpu per model, 4 shards:   {100 * (cpu(shards) / cpu(one) - 1):+.1f} % against 1 job")
EOF

# The server's STEP route: distinct part numbers in turn and no answer cache, so that every
# answer is a model built; four connections a builder, within what the server queues.
/usr/bin/python3 - "$work/list.txt" >"$work/step.lua" <<'EOF'
import sys
parts = [l.strip() for l in open(sys.argv[1]) if l.strip()]
print("local parts = {" + ",".join('"%s"' % p for p in parts) + "}")
print('''
local counter = 0
function setup(thread)
  counter = counter + 1
  thread:set("start", counter * 57)
end
function init(args) n = start or 0 end
function request()
  n = n + 1
  return wrk.format("GET", "/api/model.step?pn=" .. parts[(n % #parts) + 1])
end
function done(summary, latency, requests)
  local e = summary.errors
  io.write(string.format("RESULT %.1f %d %d\\n", summary.requests / (summary.duration / 1e6),
    e.connect + e.read + e.write + e.status + e.timeout, summary.requests))
end''')
EOF
port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
step_rate() {  # CORES BUILDERS CONNECTIONS: prints "rate errors cpu-ms-per-answer"
  QT_QPA_PLATFORM=offscreen taskset -c "$1" "$server_program" --data catalog \
    --listen "127.0.0.1:$port" --threads "$2" --cache-size 0 --access-log off 2>/dev/null &
  server=$!
  for _ in $(seq 100); do
    /usr/bin/python3 -c "import urllib.request as u; u.urlopen('http://127.0.0.1:$port/readyz')" \
      2>/dev/null && break
    sleep 0.1
  done
  taskset -c "$load_cores" wrk -t2 -c"$3" -d3s -s "$work/step.lua" "http://127.0.0.1:$port/" >/dev/null
  local before after
  before=$(awk '{ print $14 + $15 }' "/proc/$server/stat")
  result=$(taskset -c "$load_cores" wrk -t2 -c"$3" -d15s -s "$work/step.lua" \
    "http://127.0.0.1:$port/" | grep '^RESULT')
  after=$(awk '{ print $14 + $15 }' "/proc/$server/stat")
  kill -TERM "$server"
  wait "$server" 2>/dev/null || true
  server=""
  awk -v ticks=$((after - before)) -v hz="$(getconf CLK_TCK)" \
    '{ printf "%s %s %.1f\n", $2, $3, ($4 > 0 ? ticks * 1000 / hz / $4 : 0) }' <<<"$result"
}
read -r rate1 errors1 cpu1 < <(step_rate "$one" 1 4)
read -r rate4 errors4 cpu4 < <(step_rate "$four" 4 16)
echo
echo "server /api/model.step, answer cache off, distinct part numbers, 15 s each:"
printf '  1 builder on 1 core:    %7.1f answers/s, %.1f ms of processor time each, %d errors\n' \
  "$rate1" "$cpu1" "$errors1"
printf '  4 builders on 4 cores:  %7.1f answers/s, %.1f ms of processor time each, %d errors\n' \
  "$rate4" "$cpu4" "$errors4"
awk -v a="$rate1" -v b="$rate4" 'BEGIN { printf "  4 cores against 1:      %.2f times the rate (goal 3 or more)\n", b / a }'
echo
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
