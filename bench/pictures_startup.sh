#!/usr/bin/env bash
# A picture as a whole process against a DXF as a whole process: `pistra-cli draw PART` with
# --dxf, --png, --svg and --pdf, each its own process, measured side by side in one
# hyperfine run (-N, 20 warm-up runs), the files written into /dev/shm. Prints each
# command's mean and its ratio to the DXF, with the cores used and the machine's load.
# Usage: bench/pictures_startup.sh [-c CORES] [-r RUNS] [-p PART] [PISTRA_CLI]
#   CORES  a core list for taskset (default: every core), e.g. 2-14
#   RUNS   runs of each command (default 300)
#   PART   the part number (default 1500D01-01A)
#   PISTRA_CLI  the program (default: build-rel/src/app/pistra-cli of this checkout)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cores=""
runs=300
part=1500D01-01A
while getopts "c:r:p:" opt; do
  case $opt in
    c) cores=$OPTARG ;;
    r) runs=$OPTARG ;;
    p) part=$OPTARG ;;
    *) sed -n '2,10p' "$0" >&2; exit 64 ;;
  esac
done
shift $((OPTIND - 1))
cli=${1:-$here/build-rel/src/app/pistra-cli}
[ -x "$cli" ] || { echo "no program at $cli (build build-rel first, or name it)" >&2; exit 64; }
command -v hyperfine >/dev/null || { echo "hyperfine is missing (scripts/deps --test)" >&2; exit 64; }
[ -d /dev/shm ] || { echo "no /dev/shm to write into" >&2; exit 64; }

out=$(mktemp -d /dev/shm/pistra-pictures-startup.XXXXXX)
trap 'rm -rf "$out"' EXIT
pin=()
[ -z "$cores" ] || pin=(taskset -c "$cores")

# Every command must work before it is timed: a picture that fails fast would look cheap.
for kind in dxf png svg pdf; do
  "$cli" draw "$part" --"$kind" "$out/p.$kind" >/dev/null
  [ -s "$out/p.$kind" ] || { echo "pistra-cli draw $part --$kind wrote nothing" >&2; exit 2; }
done

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
"${pin[@]}" hyperfine -N --warmup 20 --runs "$runs" --style none --export-json "$out/times.json" \
  -n dxf "$cli draw $part --dxf $out/p.dxf" \
  -n png "$cli draw $part --png $out/p.png" \
  -n svg "$cli draw $part --svg $out/p.svg" \
  -n pdf "$cli draw $part --pdf $out/p.pdf" >/dev/null
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

python3 - "$out/times.json" <<'EOF'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
dxf = results["dxf"]["mean"]
print(f"{'command':8} {'mean ms':>8} {'sd ms':>7} {'user+sys ms':>12} {'/ DXF':>6}")
for name in ("dxf", "png", "svg", "pdf"):
    r = results[name]
    print(f"{name:8} {r['mean'] * 1e3:8.2f} {r['stddev'] * 1e3:7.2f} "
          f"{(r['user'] + r['system']) * 1e3:12.2f} {r['mean'] / dxf:6.2f}")
EOF
echo "part $part, $runs runs each, program $cli"
echo "cores: ${cores:-all} of $(nproc); load average before: $load_before, after: $load_after"
echo "at $(date -u '+%Y-%m-%d %H:%M UTC')"
