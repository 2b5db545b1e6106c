#!/usr/bin/env bash
# Builds the server's container image from the project's Debian package:
#   deploy/image/build.sh [--tag IMAGE] PACKAGE.deb
# The base is a minimal root file system of this machine's Debian release made with
# debootstrap (there is no registry to pull one from), imported into podman; the root file
# system is kept in the cache folder ($PISTRA_ENGINES_CACHE, default /var/cache/pistra-engines)
# so a second build skips debootstrap. Needs root (debootstrap, podman). podman reads
# deploy/image/containers.conf unless CONTAINERS_CONF names another file.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tag=localhost/pistra:latest
if [ "${1:-}" = "--tag" ]; then tag=$2; shift 2; fi
[ $# -eq 1 ] && [ -f "$1" ] || { echo "usage: $0 [--tag IMAGE] PACKAGE.deb" >&2; exit 64; }
deb=$(realpath "$1")
export CONTAINERS_CONF=${CONTAINERS_CONF:-$here/containers.conf}
cache=${PISTRA_ENGINES_CACHE:-/var/cache/pistra-engines}
. /etc/os-release
release=$VERSION_CODENAME
base=localhost/pistra-base:$release-minbase

if ! podman image exists "$base"; then
  rootfs_tar=$cache/minbase-$release-$(dpkg --print-architecture).tar
  if [ ! -s "$rootfs_tar" ]; then
    mirror=$(awk '/^URIs:/{print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
    [ -n "$mirror" ] || mirror=$(awk '$1 == "deb" {print $2; exit}' /etc/apt/sources.list)
    mkdir -p "$cache"
    rootfs=$(mktemp -d "$cache/minbase.XXXXXX")
    trap 'rm -rf "$rootfs"' EXIT
    echo "debootstrap --variant=minbase $release from $mirror" >&2
    debootstrap --variant=minbase "$release" "$rootfs" "$mirror" >"$rootfs.log" 2>&1 ||
      { tail -20 "$rootfs.log" >&2; rm -f "$rootfs.log"; exit 2; }
    rm -f "$rootfs.log"
    # The packages debootstrap fetched stay in its apt cache; the image needs none of them.
    rm -rf "$rootfs"/var/cache/apt/archives/*.deb "$rootfs"/var/lib/apt/lists/*
    tar -C "$rootfs" --numeric-owner -cf "$rootfs_tar.new" .
    mv "$rootfs_tar.new" "$rootfs_tar"
    rm -rf "$rootfs"
    trap - EXIT
  fi
  podman import --change 'CMD ["/bin/bash"]' "$rootfs_tar" "$base" >/dev/null
fi

context=$(mktemp -d)
trap 'rm -rf "$context"' EXIT
cp "$here/Containerfile" "$here/dpkg-excludes" "$context/"
cp "$deb" "$context/"
podman build --quiet --network host --build-arg "BASE=$base" -t "$tag" "$context" >/dev/null
echo "$tag"
