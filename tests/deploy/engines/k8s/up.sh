#!/bin/bash
# Starts a one-node Kubernetes of its own: etcd, the API server, controller manager,
# scheduler, a private containerd, the kubelet and kube-proxy, every one listening on
# loopback only (free ports, written to $K8S_HOME/env) and keeping its state under K8S_HOME.
# Pods get addresses on a bridge of the node's own (hk8s0, 10.244.0.0/24); Services
# 10.0.0.0/24; NodePorts only on 127.0.0.0/8. down.sh stops and removes it all.
#   K8S_HOME=/tmp/x K8S_BIN=/var/cache/pistra-engines/kubernetes-VERSION/bin up.sh
# Then: . $K8S_HOME/env; kubectl get nodes (KUBECONFIG is set there).
set -euo pipefail
H=${K8S_HOME:?set K8S_HOME}
B=${K8S_BIN:?set K8S_BIN to the folder of the built binaries}
mkdir -p "$H/log" "$H/pki" "$H/cni"
# The kubelet and kube-proxy set some of the kernel's settings (overcommit, panics, loopback
# routing); down.sh puts back what they were.
sysctl -e vm.overcommit_memory vm.panic_on_oom kernel.panic kernel.panic_on_oops \
  net.ipv4.conf.all.route_localnet net.ipv4.ip_forward 2>/dev/null | sed 's/ = /=/' \
  > "$H/sysctl.saved"
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
ETCD_PORT=$(free_port); ETCD_PEER=$(free_port); API_PORT=$(free_port)
KUBELET_PORT=$(free_port); KUBELET_HEALTHZ=$(free_port); PROXY_HEALTHZ=$(free_port)
PROXY_METRICS=$(free_port); CM_PORT=$(free_port); SCHED_PORT=$(free_port)
NODE=pistra-test-node
BRIDGE=hk8s0

start() {  # name, command...: started in the background, its pid kept for down.sh
  local name=$1; shift
  setsid "$@" >"$H/log/$name.log" 2>&1 < /dev/null &
  echo $! > "$H/$name.pid"
}
wait_for() {  # what, seconds, command...
  local what=$1 seconds=$2; shift 2
  for _ in $(seq 1 $((seconds * 2))); do "$@" >/dev/null 2>&1 && return 0; sleep 0.5; done
  echo "up.sh: no $what after $seconds s" >&2
  tail -20 "$H"/log/*.log >&2
  return 1
}

# Certificates: a CA, the API server's serving certificate, the service-account key.
cd "$H/pki"
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=pistra-test-ca \
  -keyout ca.key -out ca.crt 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj /CN=kube-apiserver -keyout apiserver.key \
  -out apiserver.csr 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1,IP:10.0.0.1,DNS:localhost,DNS:kubernetes,DNS:kubernetes.default\n' > san.ext
openssl x509 -req -in apiserver.csr -CA ca.crt -CAkey ca.key -CAcreateserial -days 2 \
  -extfile san.ext -out apiserver.crt 2>/dev/null
openssl genrsa -out sa.key 2048 2>/dev/null
openssl rsa -in sa.key -pubout -out sa.pub 2>/dev/null
TOKEN=$(openssl rand -hex 16)
echo "$TOKEN,admin,admin,system:masters" > tokens.csv
cd - >/dev/null

cat > "$H/kubeconfig" <<KC
apiVersion: v1
kind: Config
clusters:
- name: test
  cluster: {server: "https://127.0.0.1:$API_PORT", certificate-authority: "$H/pki/ca.crt"}
users:
- name: admin
  user: {token: "$TOKEN"}
contexts:
- name: test
  context: {cluster: test, user: admin}
current-context: test
KC
cat > "$H/env" <<ENV
export KUBECONFIG=$H/kubeconfig K8S_HOME=$H K8S_BIN=$B PATH=$B:\$PATH
CONTAINERD_SOCK=$H/containerd.sock
NODE=$NODE
ENV

start etcd etcd --name pistra-test --data-dir "$H/etcd" \
  --listen-client-urls "http://127.0.0.1:$ETCD_PORT" \
  --advertise-client-urls "http://127.0.0.1:$ETCD_PORT" \
  --listen-peer-urls "http://127.0.0.1:$ETCD_PEER" \
  --initial-advertise-peer-urls "http://127.0.0.1:$ETCD_PEER" \
  --initial-cluster "pistra-test=http://127.0.0.1:$ETCD_PEER" --listen-metrics-urls ""

start kube-apiserver "$B/kube-apiserver" --etcd-servers "http://127.0.0.1:$ETCD_PORT" \
  --bind-address 127.0.0.1 --advertise-address 127.0.0.1 --secure-port "$API_PORT" \
  --insecure-port 0 \
  --tls-cert-file "$H/pki/apiserver.crt" --tls-private-key-file "$H/pki/apiserver.key" \
  --client-ca-file "$H/pki/ca.crt" --token-auth-file "$H/pki/tokens.csv" \
  --authorization-mode AlwaysAllow --disable-admission-plugins ServiceAccount \
  --service-account-key-file "$H/pki/sa.pub" \
  --service-account-signing-key-file "$H/pki/sa.key" \
  --service-account-issuer https://kubernetes.default.svc \
  --service-cluster-ip-range 10.0.0.0/24 --service-node-port-range 30000-32767 \
  --allow-privileged=false --profiling=false
wait_for "API server" 90 "$B/kubectl" --kubeconfig "$H/kubeconfig" get --raw /readyz

start kube-controller-manager "$B/kube-controller-manager" --kubeconfig "$H/kubeconfig" \
  --authentication-kubeconfig "$H/kubeconfig" --authorization-kubeconfig "$H/kubeconfig" \
  --bind-address 127.0.0.1 --secure-port "$CM_PORT" --port 0 --leader-elect=false \
  --service-account-private-key-file "$H/pki/sa.key" --root-ca-file "$H/pki/ca.crt" \
  --use-service-account-credentials=false --controllers '*,-nodeipam' \
  --node-monitor-grace-period 20s --pod-eviction-timeout 30s
start kube-scheduler "$B/kube-scheduler" --kubeconfig "$H/kubeconfig" \
  --authentication-kubeconfig "$H/kubeconfig" --authorization-kubeconfig "$H/kubeconfig" \
  --bind-address 127.0.0.1 --secure-port "$SCHED_PORT" --port 0 --leader-elect=false

# containerd of this cluster alone: its own socket, root and state.
cat > "$H/containerd.toml" <<TOML
version = 2
root = "$H/containerd-root"
state = "$H/containerd-state"
[grpc]
  address = "$H/containerd.sock"
[ttrpc]
  address = "$H/containerd.sock.ttrpc"
[debug]
  address = ""
[metrics]
  address = ""
[plugins."io.containerd.grpc.v1.cri"]
  sandbox_image = "localhost/pistra-test-pause:1"
  stream_server_address = "127.0.0.1"
  stream_server_port = "0"
  enable_selinux = false
  restrict_oom_score_adj = true
  disable_apparmor = true
  [plugins."io.containerd.grpc.v1.cri".containerd]
    snapshotter = "overlayfs"
    default_runtime_name = "runc"
    [plugins."io.containerd.grpc.v1.cri".containerd.runtimes.runc]
      runtime_type = "io.containerd.runc.v2"
      [plugins."io.containerd.grpc.v1.cri".containerd.runtimes.runc.options]
        SystemdCgroup = false
  [plugins."io.containerd.grpc.v1.cri".cni]
    bin_dir = "/usr/lib/cni"
    conf_dir = "$H/cni"
TOML
cat > "$H/cni/10-pistra-test.conflist" <<CNI
{"cniVersion": "0.4.0", "name": "pistra-test", "plugins": [
  {"type": "bridge", "bridge": "$BRIDGE", "isGateway": true, "ipMasq": false,
   "hairpinMode": true,
   "ipam": {"type": "host-local", "ranges": [[{"subnet": "10.244.0.0/24"}]],
            "dataDir": "$H/cni-ipam", "routes": [{"dst": "0.0.0.0/0"}]}},
  {"type": "loopback"}]}
CNI
start containerd containerd --config "$H/containerd.toml"
wait_for containerd 30 ctr -a "$H/containerd.sock" version

# The pause image every pod starts with, built from the tree's own source by build.sh.
[ -f "$B/pause-image.tar" ] || { echo "up.sh: no $B/pause-image.tar (build.sh makes it)" >&2; exit 1; }
ctr -a "$H/containerd.sock" -n k8s.io images import "$B/pause-image.tar" >/dev/null

cat > "$H/kubelet.yaml" <<KUBELET
apiVersion: kubelet.config.k8s.io/v1beta1
kind: KubeletConfiguration
address: 127.0.0.1
port: $KUBELET_PORT
readOnlyPort: 0
healthzBindAddress: 127.0.0.1
healthzPort: $KUBELET_HEALTHZ
authentication:
  anonymous: {enabled: true}
  webhook: {enabled: false}
authorization: {mode: AlwaysAllow}
cgroupDriver: cgroupfs
failSwapOn: false
enableServer: true
serializeImagePulls: false
evictionHard: {memory.available: "100Mi", nodefs.available: "1%", imagefs.available: "1%"}
imageGCHighThresholdPercent: 100
syncFrequency: 10s
fileCheckFrequency: 10s
resolvConf: ""
KUBELET
start kubelet "$B/kubelet" --config "$H/kubelet.yaml" --kubeconfig "$H/kubeconfig" \
  --root-dir "$H/kubelet" --hostname-override "$NODE" --container-runtime remote \
  --container-runtime-endpoint "unix://$H/containerd.sock" --cert-dir "$H/kubelet-pki" \
  --network-plugin cni --pod-infra-container-image localhost/pistra-test-pause:1
start kube-proxy "$B/kube-proxy" --kubeconfig "$H/kubeconfig" --hostname-override "$NODE" \
  --proxy-mode iptables --nodeport-addresses 127.0.0.0/8 --cluster-cidr 10.244.0.0/24 \
  --bind-address 127.0.0.1 --healthz-bind-address "127.0.0.1:$PROXY_HEALTHZ" \
  --metrics-bind-address "127.0.0.1:$PROXY_METRICS" --conntrack-max-per-core 0 \
  --conntrack-tcp-timeout-established 0 --conntrack-tcp-timeout-close-wait 0
ready() {
  "$B/kubectl" --kubeconfig "$H/kubeconfig" get node "$NODE" \
    -o jsonpath='{.status.conditions[?(@.type=="Ready")].status}' | grep -qx True
}
wait_for "Ready node" 120 ready
