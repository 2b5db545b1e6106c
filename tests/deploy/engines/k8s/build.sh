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
# What `make WHAT=...` does, less the code generators that would only write the same code
# again: make first works out the imports of every package of the tree, builds six
# generators and reruns them over it (deepcopy, defaulters, conversions, lifecycles), which
# rewrites the generated files the source package carries to the same code. It lacks only
# the API server's OpenAPI definitions, and the embedded data (kubectl's translations) make
# regenerates every time. So: those two, made as the Makefile makes them (same generators,
# same input packages, the same check of the API rule report against the tree's list), then
# the tree's own build script on the programs, as make then runs it.
# One compile job per core (at most 4), below the other tests' priority.
jobs=$(nproc)
[ "$jobs" -le 4 ] || jobs=4
build_programs() {
  set -euo pipefail
  cd "$work/src"
  export HOME=$work CGO_ENABLED=0 GOMAXPROCS=$jobs GOFLAGS=-p=$jobs KUBE_BUILD_PLATFORMS=
  hack/make-rules/build.sh ./vendor/k8s.io/kube-openapi/cmd/openapi-gen
  local dirs
  dirs=$(hack/make-rules/helpers/cache_go_dirs.sh _output/all_go_dirs |
    grep -v -e '^vendor/k8s.io/code-generator\(/\|$\)' -e '^vendor/k8s.io/sample-apiserver\(/\|$\)' |
    xargs -d '\n' sh -c 'find "$@" -maxdepth 1 -type f -name "*.go"' find |
    xargs grep --color=never -l '^// *+k8s:' | xargs grep --color=never -l '+k8s:openapi-gen=' |
    xargs -n1 dirname | LC_ALL=C sort -u | sed 's|^|k8s.io/kubernetes/|' | paste -sd,)
  hack/run-in-gopath.sh _output/bin/openapi-gen --logtostderr -i "$dirs" \
    -p k8s.io/kubernetes/pkg/generated/openapi -O zz_generated.openapi \
    -h vendor/k8s.io/code-generator/hack/boilerplate.go.txt -r _output/openapi-violations.report
  diff _output/openapi-violations.report api/api-rules/violation_exceptions.list
  hack/run-in-gopath.sh hack/generate-bindata.sh
  hack/make-rules/build.sh "${programs[@]/#/cmd/}"
}
start=$SECONDS
(renice -n 10 -p "$BASHPID" >/dev/null && build_programs >"$work/build.log" 2>&1) || { tail -30 "$work/build.log" >&2; exit 2; }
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
