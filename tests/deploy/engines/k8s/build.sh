#!/bin/bash
# Builds the Kubernetes programs a one-node cluster needs from Debian's own source package
# of this release (Debian ships no kubelet or API server package), once per machine: they
# are kept in $PISTRA_ENGINES_CACHE/kubernetes-VERSION/bin (default /var/cache/pistra-engines)
# and a second run only prints that folder. Also builds the pause image from the tree's
# source (bin/pause-image.tar). At most 4 compile jobs. Needs root, golang-go, gcc, podman.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# Run as a test (Engines.K8sPrograms): skipped where the machine cannot build them at all.
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: building the Kubernetes programs needs root (apt-get source, podman)"; exit 77
fi
for tool in go gcc podman dpkg-source; do
  command -v "$tool" >/dev/null ||
    { echo "SKIPPED: building the Kubernetes programs needs $tool: scripts/deps --test installs it"; exit 77; }
done
cache=${PISTRA_ENGINES_CACHE:-/var/cache/pistra-engines}
mkdir -p "$cache"
. /etc/os-release
mirror=$(awk '/^URIs:/{print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
[ -n "$mirror" ] || mirror=$(awk '$1 == "deb" {print $2; exit}' /etc/apt/sources.list)

# One build at a time on the machine, whichever checkout asks.
exec 9>"$cache/kubernetes.lock"
flock 9

apt_dir="$cache/kubernetes-apt"
mkdir -p "$apt_dir/lists/partial"
echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $VERSION_CODENAME main" \
  > "$apt_dir/sources.list"
apt_options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/dev/null
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache")
version=$(apt-cache "${apt_options[@]}" showsrc kubernetes 2>/dev/null | awk '/^Version:/{print $2; exit}' || true)
if [ -z "$version" ]; then
  apt-get "${apt_options[@]}" update -qq
  version=$(apt-cache "${apt_options[@]}" showsrc kubernetes | awk '/^Version:/{print $2; exit}')
fi
out="$cache/kubernetes-$version/bin"
programs=(kube-apiserver kube-controller-manager kube-scheduler kubelet kube-proxy kubectl)
done_already=1
for p in "${programs[@]}" pause pause-image.tar; do [ -e "$out/$p" ] || done_already=0; done
if [ "$done_already" -eq 1 ]; then echo "$out"; exit 0; fi

work=$(mktemp -d "$cache/kubernetes-build.XXXXXX")
storage=$(mktemp -d)
cleanup() {
  CONTAINERS_STORAGE_CONF=$storage/storage.conf podman system reset -f >/dev/null 2>&1 || true
  rm -rf "$work" "$storage"
}
trap cleanup EXIT
(cd "$work" && apt-get "${apt_options[@]}" source --download-only "kubernetes=$version" -qq 2>/dev/null)
dpkg-source -x "$work"/kubernetes_*.dsc "$work/src" >/dev/null 2>&1
mkdir -p "$work/src/.go/src/k8s.io"
ln -sfn ../../.. "$work/src/.go/src/k8s.io/kubernetes"
whats=$(printf 'cmd/%s ' "${programs[@]}")
start=$SECONDS
(cd "$work/src" && nice -n 10 env GOPATH="$work/src/.go" CGO_ENABLED=0 GOMAXPROCS=4 GOFLAGS=-p=4 \
   HOME="$work" GOCACHE="$work/gocache" make WHAT="$whats" >"$work/build.log" 2>&1) ||
  { tail -30 "$work/build.log" >&2; exit 2; }
mkdir -p "$out.new"
for p in "${programs[@]}"; do cp "$work/src/_output/bin/$p" "$out.new/"; done
gcc -Os -static -o "$out.new/pause" "$work/src/build/pause/linux/pause.c"
# The pause image: nothing but that program.
mkdir -p "$work/pause"
cp "$out.new/pause" "$work/pause/"
printf 'FROM scratch\nCOPY pause /pause\nUSER 65535:65535\nENTRYPOINT ["/pause"]\n' > "$work/pause/Containerfile"
printf '[storage]\ndriver = "overlay"\ngraphroot = "%s/root"\nrunroot = "%s/run"\n' "$storage" "$storage" \
  > "$storage/storage.conf"
export CONTAINERS_STORAGE_CONF=$storage/storage.conf
export CONTAINERS_CONF=${CONTAINERS_CONF:-$here/../../../../deploy/image/containers.conf}
podman build -q -t localhost/pistra-test-pause:1 "$work/pause" >/dev/null
podman save -q -o "$out.new/pause-image.tar" localhost/pistra-test-pause:1
rm -rf "$out"
mv "$out.new" "$out"
echo "built in $((SECONDS - start)) s" > "$out/../build-time"
echo "$out"
