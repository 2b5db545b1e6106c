#!/bin/bash
# Stops the one-node cluster up.sh started in K8S_HOME (only its own processes, by pid: the
# daemons, then the container shims that name its containerd's socket) and removes its
# network (bridge, the pods' namespaces, kube-proxy's rules), mounts and state. Safe to run
# whatever state up.sh reached, and more than once.
H=${K8S_HOME:?set K8S_HOME}
B=${K8S_BIN:-}
K=$B/kubectl
export KUBECONFIG=$H/kubeconfig
if [ -x "$K" ] && [ -f "$H/kube-apiserver.pid" ] && kill -0 "$(cat "$H/kube-apiserver.pid")" 2>/dev/null; then
  # The pods go first, at once, so the kubelet takes down their networks and volumes.
  "$K" delete job,deployment,pod --all --wait=false --grace-period=0 --force >/dev/null 2>&1
  for _ in $(seq 1 20); do [ -z "$("$K" get pods -o name 2>/dev/null)" ] && break; sleep 0.5; done
fi
stop() {
  local pidfile=$H/$1.pid
  [ -f "$pidfile" ] || return 0
  local pid
  pid=$(cat "$pidfile")
  if kill "$pid" 2>/dev/null; then
    for _ in $(seq 1 20); do kill -0 "$pid" 2>/dev/null || break; sleep 0.5; done
    kill -9 "$pid" 2>/dev/null
  fi
  rm -f "$pidfile"
}
for p in kube-proxy kubelet kube-scheduler kube-controller-manager kube-apiserver etcd; do stop $p; done
# containerd's shims of this cluster (they name its socket) and their containers, then containerd.
for pid in $(pgrep -f -- "containerd-shim-runc-v2 .*-address $H/containerd.sock"); do
  pkill -9 -P "$pid" 2>/dev/null
  kill -9 "$pid" 2>/dev/null
done
stop containerd
[ -x "$B/kube-proxy" ] && "$B/kube-proxy" --cleanup >/dev/null 2>&1
# What kube-proxy's cleanup leaves: the kubelet's own chains (KUBE-FIREWALL and the marks).
for tool in iptables ip6tables; do
  for table in filter nat mangle; do
    "$tool" -t "$table" -S 2>/dev/null |
      grep -E '^-A (INPUT|OUTPUT|FORWARD|PREROUTING|POSTROUTING) .*-j KUBE-' | sed 's/^-A/-D/' |
      while read -r rule; do eval "$tool" -t "$table" "$rule"; done
    chains=$("$tool" -t "$table" -S 2>/dev/null | awk '/^-N KUBE-/{print $2}')
    for c in $chains; do "$tool" -t "$table" -F "$c"; done
    for c in $chains; do "$tool" -t "$table" -X "$c"; done
  done
done
[ -f "$H/sysctl.saved" ] && sysctl -q -w $(cat "$H/sysctl.saved") >/dev/null 2>&1
ip link del hk8s0 2>/dev/null
for n in $(ip netns list 2>/dev/null | awk '/^cni-/{print $1}'); do
  ip netns exec "$n" ip -4 addr 2>/dev/null | grep -q "10\.244\.0\." && ip netns delete "$n"
done
grep -o "$H/[^ ]*" /proc/mounts | sort -r | while read -r m; do umount -l "$m" 2>/dev/null; done
rm -rf "$H"
exit 0
