#!/bin/bash
#SBATCH --job-name=pistra-drawings
#SBATCH --array=1-4
#SBATCH --cpus-per-task=1
#SBATCH --output=%x-%A_%a.log
# Every offered part number of a catalogue drawn by a Slurm array: task K of N draws shard
# K/N (`pistra-cli batch --offered --shard K/N`) into OUT/shard-K with its own manifest, so
# the tasks cover the list exactly once with no coordination. Afterwards
#   pistra-cli --data CATALOGUE check-shards OUT/shard-* --offered [--formats ...]
# checks that the shards together are the whole batch (docs/deploy.md).
#
#   OUT=/shared/run PISTRA_DATA=/shared/catalog sbatch --export=ALL deploy/slurm/pistra-shards.sbatch
#
# OUT (required) is a folder every node can write; PISTRA_DATA the catalogue (default: the
# installed one); PISTRA_CLI the program (default: pistra-cli on the PATH); FORMATS the
# batch's --formats (default dxf). The array's task ids are the shard numbers 1 to N, and N
# is the array's task count; to run some shards again on their own, name them and the count:
#   sbatch --array=3 --export=ALL,SHARDS=4 deploy/slurm/pistra-shards.sbatch
# (or `scontrol requeue JOB_3`). A task without its id, or with an id outside 1..N, fails
# at once rather than draw another task's shard.
set -u
K=${SLURM_ARRAY_TASK_ID:-}
N=${SHARDS:-${SLURM_ARRAY_TASK_COUNT:-}}
whole='^[1-9][0-9]*$'
if ! [[ $K =~ $whole && $N =~ $whole ]] || [ "$K" -gt "$N" ]; then
  echo "pistra-shards: no shard to draw: task id '${K}' of '${N}' shards (run it as a Slurm" \
    "array with ids 1 to N, e.g. --array=1-4, or set SHARDS)" >&2
  exit 2
fi
[ -n "${OUT:-}" ] || { echo "pistra-shards: set OUT to the shared output folder" >&2; exit 2; }
data=()
[ -z "${PISTRA_DATA:-}" ] || data=(--data "$PISTRA_DATA")
"${PISTRA_CLI:-pistra-cli}" "${data[@]}" batch --offered --out "$OUT/shard-$K" \
  --shard "$K/$N" --formats "${FORMATS:-dxf}" --jobs "${SLURM_CPUS_PER_TASK:-1}" --quiet
rc=$?
# Exit 1 (some part numbers refused) is a finished shard whose manifest lists the refusals;
# a data or output failure (2) fails the task, and Slurm reports it FAILED.
[ "$rc" -le 1 ] || exit "$rc"
