#!/bin/bash
#SBATCH --job-name=pistra-drawings
#SBATCH --array=1-4
#SBATCH --cpus-per-task=1
#SBATCH --output=%x-%A_%a.log
# As pistra-shards.sbatch, with pistra-cli from the server's container image
# (deploy/image) run by podman on each node, as the Deployment runs it: unprivileged, a
# read-only root with no capabilities, the catalogue mounted read-only.
#
#   OUT=/shared/run PISTRA_DATA=/shared/catalog PISTRA_IMAGE=registry.example/pistra:2.0 \
#     sbatch --export=ALL deploy/slurm/pistra-shards-container.sbatch
#
# The image must be on every node (podman load, or a registry). The shard's files belong to
# the user who runs the job; a job run as root draws them as user 65534.
set -u
K=${SLURM_ARRAY_TASK_ID:-}
N=${SHARDS:-${SLURM_ARRAY_TASK_COUNT:-}}
whole='^[1-9][0-9]*$'
if ! [[ $K =~ $whole && $N =~ $whole ]] || [ "$K" -gt "$N" ]; then
  echo "pistra-shards: no shard to draw: task id '${K}' of '${N}' shards (run it as a Slurm" \
    "array with ids 1 to N, e.g. --array=1-4, or set SHARDS)" >&2
  exit 2
fi
for variable in OUT PISTRA_DATA PISTRA_IMAGE; do
  [ -n "${!variable:-}" ] || { echo "pistra-shards: set $variable" >&2; exit 2; }
done
user="$(id -u):$(id -g)"
mkdir -p "$OUT/shard-$K" || exit 2
if [ "$(id -u)" -eq 0 ]; then
  user=65534:65534
  chown 65534:65534 "$OUT/shard-$K" || exit 2
fi
podman run --rm --network none --read-only --cap-drop ALL --security-opt no-new-privileges \
  --user "$user" --tmpfs /tmp -e HOME=/tmp -e QT_QPA_PLATFORM=offscreen \
  -v "$PISTRA_DATA:/catalog:ro" -v "$OUT/shard-$K:/out" "$PISTRA_IMAGE" \
  pistra-cli --data /catalog batch --offered --out /out --shard "$K/$N" \
  --formats "${FORMATS:-dxf}" --jobs "${SLURM_CPUS_PER_TASK:-1}" --quiet
rc=$?
[ "$rc" -le 1 ] || exit "$rc"
