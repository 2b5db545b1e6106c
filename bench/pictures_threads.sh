#!/usr/bin/env bash
# SVG pictures on 1, 2, 4 and 8 threads (pistra-bench's SvgOnThreads: a DXF and an SVG of
# 1500D01-01A a round, each thread with a drawer of its own) on the cores named: pictures per
# second and the speed-up against one thread, with the cores used and the machine's load.
# Eight threads need eight free cores for a figure that means anything: the load is printed
# so that a run on a busy machine is read as such.
# Usage: bench/pictures_threads.sh [-c CORES] [-t SECONDS] [PISTRA_BENCH]
#   CORES    a core list for taskset (default: every core), e.g. 2-9
#   SECONDS  minimum time of each measurement (default 2)
#   PISTRA_BENCH  the benchmark program (default: build-rel/bench/pistra-bench)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cores=""
seconds=2
while getopts "c:t:" opt; do
  case $opt in
    c) cores=$OPTARG ;;
    t) seconds=$OPTARG ;;
    *) sed -n '2,10p' "$0" >&2; exit 64 ;;
  esac
done
shift $((OPTIND - 1))
bench=${1:-$here/build-rel/bench/pistra-bench}
[ -x "$bench" ] || { echo "no benchmark program at $bench (build build-rel first)" >&2; exit 64; }
pin=()
[ -z "$cores" ] || pin=(taskset -c "$cores")
count=$("${pin[@]}" nproc)
[ "$count" -ge 8 ] || echo "note: $count cores for 8 threads; the 8-thread figure is not a scaling figure" >&2

out=$(mktemp)
trap 'rm -f "$out"' EXIT
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "${pin[@]}" "$bench" \
  --benchmark_filter='^SvgOnThreads' --benchmark_min_time="$seconds" \
  --benchmark_format=json --benchmark_out="$out" --benchmark_out_format=json >/dev/null
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

python3 - "$out" <<'EOF'
import json, sys
runs = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("run_type") != "aggregate"]
rate = {b["threads"]: b["items_per_second"] for b in runs}
one = rate.get(1)
print(f"{'threads':>7} {'pictures/s':>11} {'against 1':>10}")
for threads in sorted(rate):
    print(f"{threads:7d} {rate[threads]:11.0f} {rate[threads] / one:10.2f}")
EOF
echo "cores: ${cores:-all} ($count) of $(nproc --all); load average before: $load_before, after: $load_after"
echo "at $(date -u '+%Y-%m-%d %H:%M UTC'), program $bench"
