#!/usr/bin/env python3
"""The project's Kubernetes manifests on a real one-node cluster of the test's own.

Builds the Kubernetes programs once per machine (k8s/build.sh, kept in the cache folder),
the image from the package of the checkout, and starts a one-node cluster on loopback
(k8s/up.sh). Then, with deploy/k8s's own manifests:
- the catalogue's ConfigMap and the Deployment applied, two replicas ready;
- every route answered through the Service;
- the ConfigMap replaced: every answer then names the new revision and carries the new
  text, with no replica restarted;
- `kubectl rollout restart` under a steady paced load from four clients: no request fails;
- readiness: a replica whose process is stopped (SIGSTOP) leaves the Service's endpoints;
  liveness: it is then restarted, and comes back;
- a drain: the PodDisruptionBudget refuses the second eviction, one replica keeps serving;
- the batch Job, one Job per completion index, one index failing first and retried; the
  shards together are the whole batch (pistra-cli check-shards); a pod without its index or
  with one beyond the count fails.
The cluster is stopped and removed (k8s/down.sh) whatever happens.

Kubernetes 1.20 lacks some of the API versions the manifests use; the test translates them
and only them, and says so: autoscaling/v2 -> v2beta2, policy/v1 -> v1beta1, and the Indexed
Job -> one Job per index with JOB_COMPLETION_INDEX set as the Indexed mode sets it. On a
node of fewer than 4 cores (a 2-core CI machine) the pods' processor requests are lowered
to a quarter of the node, as three replicas and a batch pod of one core each cannot fit.
"""

import concurrent.futures
import copy
import json
import os
import shutil
import signal
import subprocess
import sys
import threading
import time

import yaml

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import engines  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
K8S = os.path.join(engines.SOURCE, "deploy", "k8s")
IMAGE = "registry.example/pistra:2.0"


def log(text):
    engines.log(text)


class Cluster:
    def __init__(self, home, binaries):
        self.home = home
        self.env = dict(os.environ, K8S_HOME=home, K8S_BIN=binaries,
                        KUBECONFIG=os.path.join(home, "kubeconfig"),
                        PATH=binaries + ":" + os.environ["PATH"])
        self.kubectl_path = os.path.join(binaries, "kubectl")

    def up(self):
        subprocess.run([os.path.join(HERE, "k8s", "up.sh")], env=self.env, check=True)

    def down(self):
        subprocess.run([os.path.join(HERE, "k8s", "down.sh")], env=self.env)

    def kubectl(self, *args, input=None, check=True):
        done = subprocess.run([self.kubectl_path, *args], env=self.env, input=input,
                              capture_output=True, text=True)
        if check and done.returncode != 0:
            raise RuntimeError(f"kubectl {' '.join(args)}: {done.stderr.strip()}")
        return done

    def json(self, *args):
        return json.loads(self.kubectl(*args, "-o", "json").stdout)

    def apply(self, objects):
        text = "\n---\n".join(yaml.safe_dump(o) for o in objects)
        return self.kubectl("apply", "-f", "-", input=text)

    def import_image(self, archive):
        subprocess.run(["ctr", "-a", os.path.join(self.home, "containerd.sock"), "-n", "k8s.io",
                        "images", "import", archive], check=True, capture_output=True)

    def wait(self, what, ready, seconds=180):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if ready():
                return
            time.sleep(0.5)
        raise RuntimeError(f"no {what} after {seconds} s:\n" + self.kubectl(
            "get", "pods,endpoints,jobs", "-o", "wide", check=False).stdout)

    def server_pods(self):
        pods = self.json("get", "pods", "-l", "app.kubernetes.io/name=pistra-server")["items"]
        return [p for p in pods if not p["metadata"].get("deletionTimestamp")]

    def endpoints(self):
        e = self.json("get", "endpoints", "pistra-server")
        return sorted(a["ip"] for s in e.get("subsets") or [] for a in s.get("addresses") or [])

    def task_pid(self, container_id):
        out = subprocess.run(["ctr", "-a", os.path.join(self.home, "containerd.sock"), "-n",
                              "k8s.io", "tasks", "ls"], capture_output=True, text=True,
                             check=True).stdout
        for line in out.splitlines()[1:]:
            fields = line.split()
            if fields and fields[0] == container_id:
                return int(fields[1])
        raise RuntimeError(f"no task {container_id}")


def translated(documents):
    """The manifests as a 1.20 cluster takes them; what is changed is said."""
    out = []
    for d in documents:
        if not d:
            continue
        d = copy.deepcopy(d)
        if d["kind"] == "HorizontalPodAutoscaler" and d["apiVersion"] == "autoscaling/v2":
            d["apiVersion"] = "autoscaling/v2beta2"
        if d["kind"] == "PodDisruptionBudget" and d["apiVersion"] == "policy/v1":
            d["apiVersion"] = "policy/v1beta1"
        out.append(d)
    return out


def millicores(text):
    return int(text[:-1]) if text.endswith("m") else int(float(text) * 1000)


def fit_small_node(documents, allocatable):
    """On a node of fewer than 4 cores, the replicas' and the batch pods' processor requests
    (one core each) cannot all fit: two replicas, the one a rolling update adds, and a
    batch pod beside them. There they ask for a quarter of the node each, and the test says
    so; on a larger node the manifests' own requests stand."""
    if allocatable >= 4000:
        return None
    share = f"{allocatable // 4}m"
    for d in documents:
        if d and d["kind"] in ("Deployment", "Job"):
            for c in d["spec"]["template"]["spec"]["containers"]:
                c["resources"]["requests"]["cpu"] = share
    return share


def load(name):
    with open(os.path.join(K8S, name)) as f:
        return list(yaml.safe_load_all(f))


def jobs_per_index(job, env_for_index):
    """The Indexed Job as one Job per index, each pod given the index as the Indexed mode
    gives it (JOB_COMPLETION_INDEX); `env_for_index(i)` may change that."""
    made = []
    count = job["spec"]["completions"]
    for i in range(count):
        j = copy.deepcopy(job)
        j["metadata"]["name"] = f"{job['metadata']['name']}-{i}"
        del j["spec"]["completionMode"]
        j["spec"]["completions"] = j["spec"]["parallelism"] = 1
        container = j["spec"]["template"]["spec"]["containers"][0]
        env = [e for e in container["env"] if e["name"] != "JOB_COMPLETION_INDEX"]
        index = env_for_index(i)
        if index is not None:
            env.append({"name": "JOB_COMPLETION_INDEX", "value": str(index)})
        container["env"] = env
        made.append(j)
    return made


def catalogue_configmap(folder):
    return subprocess.run([sys.executable, os.path.join(K8S, "catalog-configmap.py"), folder],
                          capture_output=True, text=True, check=True).stdout


class Load:
    """Clients that each ask the Service one request after another, paced, counting each
    answer's status; failures are kept with what went wrong."""

    def __init__(self, base, clients=4, pause=0.01):
        self.base, self.pause = base, pause
        self.stop = threading.Event()
        self.counts, self.failures = {}, []
        self.lock = threading.Lock()
        self.threads = [threading.Thread(target=self.client, args=(n,)) for n in range(clients)]

    def client(self, n):
        paths = [f"/api/check?pn=1500D0{1 + n}-01A", "/api/drawing.svg?pn=1500D01-01A",
                 "/api/drawing.dxf?pn=1500D02-02A", "/healthz"]
        i = 0
        while not self.stop.is_set():
            path = paths[i % len(paths)]
            i += 1
            try:
                status = engines.get(self.base + path, timeout=30)[0]
            except OSError as e:
                status = repr(e)
            with self.lock:
                self.counts[status] = self.counts.get(status, 0) + 1
                if status != 200:
                    self.failures.append(f"{path}: {status}")
            time.sleep(self.pause)

    def __enter__(self):
        for t in self.threads:
            t.start()
        return self

    def __exit__(self, *_):
        self.stop.set()
        for t in self.threads:
            t.join()


def main():
    engines.need(["podman", "debootstrap", "runc", "dpkg-deb", "go", "gcc", "etcd", "containerd",
                  "ctr", "iptables", "openssl"], "The Kubernetes test")
    if not os.path.isdir("/usr/lib/cni"):
        engines.skip("the Kubernetes test needs the CNI plugins (containernetworking-plugins): "
                     "scripts/deps --test installs them")
    deb = engines.package()
    start = time.monotonic()
    binaries = subprocess.run([os.path.join(HERE, "k8s", "build.sh")], capture_output=True,
                              text=True, check=True).stdout.strip().splitlines()[-1]
    log(f"ok: Kubernetes programs in {binaries} ({time.monotonic() - start:.0f} s)")
    scratch = engines.scratch_folder("k8s")
    os.chmod(scratch, 0o755)
    podman = engines.Podman(scratch)
    cluster = Cluster(os.path.join(scratch, "cluster"), binaries)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(130))
    problems = []
    try:
        archive = os.path.join(scratch, "image.tar")
        unpacked = os.path.join(scratch, "package")
        cli = os.path.join(unpacked, "usr", "bin", "pistra-cli")

        def image():
            podman.build(deb, IMAGE)
            podman("save", "-q", "-o", archive, IMAGE)
            engines.run(["dpkg-deb", "-x", deb, unpacked])

        # The image is built while the cluster comes up: neither needs the other, and
        # the cluster's start is mostly waiting.
        start = time.monotonic()
        with concurrent.futures.ThreadPoolExecutor(1) as pool:
            built = pool.submit(image)
            cluster.up()
            log(f"ok: one-node cluster Ready in {time.monotonic() - start:.0f} s")
            built.result()
        log(f"ok: image built and cluster Ready in {time.monotonic() - start:.0f} s")
        cluster.import_image(archive)
        os.remove(archive)
        log("translated for Kubernetes 1.20: HorizontalPodAutoscaler autoscaling/v2 -> "
            "v2beta2, PodDisruptionBudget policy/v1 -> v1beta1, the Indexed Job -> one Job "
            "per index with JOB_COMPLETION_INDEX set; nothing else")

        catalogue = os.path.join(scratch, "catalog")
        shutil.copytree(os.path.join(engines.SOURCE, "catalog"), catalogue)
        cluster.kubectl("apply", "--server-side", "-f", "-",
                        input=catalogue_configmap(catalogue))
        server = translated(load("pistra-server.yaml"))
        node = cluster.json("get", "nodes")["items"][0]
        allocatable = millicores(node["status"]["allocatable"]["cpu"])
        share = fit_small_node(server, allocatable)
        if share:
            log(f"the node has {allocatable}m of processor: the replicas and batch pods ask "
                f"for {share} each instead of one core")
        start = time.monotonic()
        cluster.apply(server)
        cluster.kubectl("rollout", "status", "deployment/pistra-server", "--timeout=300s")
        pods = cluster.server_pods()
        ready = [p for p in pods if all(c["ready"] for c in p["status"]["containerStatuses"])]
        if len(ready) != 2:
            problems.append(f"{len(ready)} replicas ready, not 2")
        log(f"ok: ConfigMap and Deployment applied, 2 replicas ready in "
            f"{time.monotonic() - start:.0f} s")

        service = cluster.json("get", "service", "pistra-server")["spec"]["clusterIP"]
        base = f"http://{service}"

        def answers():
            try:
                return engines.get(base + "/readyz", timeout=5)[0] == 200
            except OSError:
                return False
        # kube-proxy writes the Service's rules once it sees the endpoints.
        cluster.wait("answer through the Service", answers, 120)
        found = engines.check_routes(base)
        problems += found
        if not found:
            log(f"ok: {len(engines.ROUTES)} routes through the Service at {service}")

        # A new catalogue: one text changed, applied over the old ConfigMap.
        revision = json.loads(engines.get(base + "/api/version")[2])["catalogue"]
        text = os.path.join(catalogue, "erLEADER.DAT")
        with open(text, "rb") as f:
            data = f.read()
        with open(text, "wb") as f:
            f.write(data.replace(b"Bore not in the catalogue", b"Bore not in our catalogue", 1))
        before = {p["metadata"]["name"]: p["status"]["containerStatuses"][0]["restartCount"]
                  for p in cluster.server_pods()}
        start = time.monotonic()
        cluster.kubectl("apply", "--server-side", "-f", "-",
                        input=catalogue_configmap(catalogue))

        def new_everywhere():
            # Twenty answers in a row on the new revision: both replicas have it.
            for _ in range(20):
                answer = json.loads(engines.get(base + "/api/version")[2])["catalogue"]
                if answer == revision:
                    return False
            return True
        cluster.wait("new revision from every replica", new_everywhere, 240)
        took = time.monotonic() - start
        refused = engines.get(base + "/api/check?pn=9999D01-01A")[2].decode()
        after = {p["metadata"]["name"]: p["status"]["containerStatuses"][0]["restartCount"]
                 for p in cluster.server_pods()}
        if "our catalogue" not in refused:
            problems.append(f"the new catalogue's text is not served: {refused}")
        if after != before:
            problems.append(f"replicas restarted for the new catalogue: {before} -> {after}")
        else:
            log(f"ok: ConfigMap replaced, every answer on the new revision in {took:.0f} s, "
                "no replica restarted")

        # A rolling restart under steady load.
        start = time.monotonic()
        with Load(base) as load_:
            time.sleep(3)
            cluster.kubectl("rollout", "restart", "deployment/pistra-server")
            cluster.kubectl("rollout", "status", "deployment/pistra-server", "--timeout=300s")
            # The old replicas leave only after their grace: keep the load on until they have.
            cluster.wait("old replicas gone", lambda: len(cluster.json(
                "get", "pods", "-l", "app.kubernetes.io/name=pistra-server")["items"]) == 2, 120)
            time.sleep(3)
        total = sum(load_.counts.values())
        renamed = set(p["metadata"]["name"] for p in cluster.server_pods()) & set(after)
        if load_.failures or total == 0 or renamed:
            problems.append(f"rolling restart: {load_.counts}, first failures "
                            f"{load_.failures[:5]}, old replicas left {renamed}")
        else:
            log(f"ok: rollout restart under load in {time.monotonic() - start:.0f} s: "
                f"{total} requests, all 200")

        # Readiness, then liveness: one replica's process stopped.
        pod = cluster.server_pods()[0]
        name, ip = pod["metadata"]["name"], pod["status"]["podIP"]
        container = pod["status"]["containerStatuses"][0]["containerID"].split("//")[1]
        pid = cluster.task_pid(container)
        os.kill(pid, signal.SIGSTOP)
        start = time.monotonic()
        try:
            cluster.wait("stopped replica out of the endpoints",
                         lambda: ip not in cluster.endpoints(), 120)
            out_after = time.monotonic() - start
            if engines.get(base + "/healthz")[0] != 200:
                problems.append("the Service did not answer with one replica stopped")
            log(f"ok: readiness: the stopped replica left the endpoints in {out_after:.0f} s")
            cluster.wait("stopped replica restarted", lambda: cluster.json(
                "get", "pod", name)["status"]["containerStatuses"][0]["restartCount"] >= 1, 240)
            log(f"ok: liveness: it was restarted {time.monotonic() - start:.0f} s after the stop")
        finally:
            try:
                os.kill(pid, signal.SIGCONT)
            except ProcessLookupError:
                pass
        cluster.wait("restarted replica back in the endpoints",
                     lambda: ip in cluster.endpoints(), 180)

        # A drain: the budget lets one replica go, not the second.
        cluster.wait("budget allowing one disruption", lambda: cluster.json(
            "get", "pdb", "pistra-server").get("status", {}).get("disruptionsAllowed") == 1, 60)
        node = cluster.json("get", "nodes")["items"][0]["metadata"]["name"]
        drained = cluster.kubectl("drain", node, "--ignore-daemonsets", "--timeout=25s",
                                  "--delete-emptydir-data", check=False)
        serving = engines.get(base + "/healthz")[0]
        left = [p for p in cluster.server_pods() if p["status"].get("phase") == "Running"]
        if drained.returncode == 0 or "disruption budget" not in drained.stderr + drained.stdout \
                or serving != 200 or len(left) < 1:
            problems.append(f"drain: exit {drained.returncode}, {drained.stderr[-300:]}, "
                            f"Service {serving}, {len(left)} replicas left")
        else:
            log("ok: drain: the budget refused the second eviction, one replica kept serving")
        cluster.kubectl("uncordon", node)

        problems += batch(cluster, scratch, catalogue, cli, allocatable)
    except (RuntimeError, subprocess.CalledProcessError) as e:
        problems.append(str(e) + (f" {e.stderr}" if getattr(e, "stderr", None) else ""))
        # What the cluster looked like, to tell why.
        for args in (["get", "pods,endpoints,jobs", "-o", "wide"], ["describe", "pods"]):
            print(cluster.kubectl(*args, check=False).stdout[-6000:], file=sys.stderr)
        for name in ("kubelet", "containerd"):
            path = os.path.join(cluster.home, "log", f"{name}.log")
            if os.path.exists(path):
                with open(path, errors="replace") as f:
                    print(f"--- {name}.log\n" + "".join(f.readlines()[-25:]), file=sys.stderr)
    finally:
        start = time.monotonic()
        cluster.down()
        log(f"cluster stopped and removed in {time.monotonic() - start:.0f} s")
        podman.remove()
        shutil.rmtree(scratch, ignore_errors=True)
    for p in problems:
        print(f"FAIL: {p}", file=sys.stderr)
    return 1 if problems else 0


def batch(cluster, scratch, catalogue, cli, allocatable):
    """The Job per index into a volume on the node, one index failing first."""
    problems = []
    volume = os.path.join(scratch, "drawings")
    os.makedirs(volume)
    os.chown(volume, 65534, 65534)
    documents = load("pistra-batch.yaml")
    claim = next(d for d in documents if d and d["kind"] == "PersistentVolumeClaim")
    fit_small_node(documents, allocatable)
    job = next(d for d in documents if d and d["kind"] == "Job")
    shards = int(next(e["value"] for e in job["spec"]["template"]["spec"]["containers"][0]["env"]
                      if e["name"] == "SHARDS"))
    # The claim's volume: a folder of the node (the test's own; a cluster's would be shared).
    persistent = {"apiVersion": "v1", "kind": "PersistentVolume",
                  "metadata": {"name": "pistra-test-drawings"},
                  "spec": {"capacity": claim["spec"]["resources"]["requests"],
                           "accessModes": claim["spec"]["accessModes"],
                           "hostPath": {"path": volume, "type": "Directory"},
                           "persistentVolumeReclaimPolicy": "Retain"}}
    # Index 2's folder is taken by a file: its first pod fails, and the Job runs it again.
    blocker = os.path.join(volume, "shard-3")
    with open(blocker, "w") as f:
        f.write("in the way\n")
    os.chown(blocker, 65534, 65534)
    start = time.monotonic()
    cluster.apply([persistent, claim] + jobs_per_index(job, lambda i: i))
    name = job["metadata"]["name"]
    cluster.wait("first failure of index 2", lambda: (cluster.json(
        "get", "job", f"{name}-2").get("status", {}).get("failed") or 0) >= 1, 240)
    os.remove(blocker)

    def complete():
        return all((cluster.json("get", "job", f"{name}-{i}").get("status", {}).get("succeeded")
                    or 0) == 1 for i in range(shards))
    cluster.wait("every index complete", complete, 300)
    failed = cluster.json("get", "job", f"{name}-2")["status"].get("failed", 0)
    log(f"ok: {shards} Jobs, one per index, complete in {time.monotonic() - start:.0f} s; "
        f"index 2 failed {failed} time(s) and was retried")
    checked = subprocess.run([cli, "--data", catalogue, "check-shards", "--offered"]
                             + [os.path.join(volume, f"shard-{k}") for k in range(1, shards + 1)],
                             capture_output=True, text=True)
    if checked.returncode != 0:
        problems.append(f"check-shards on the Job's shards: {checked.stderr}")
    else:
        log("ok: " + checked.stdout.strip())

    # A pod without its index, and one with an index beyond the count, draw nothing.
    for n, (label, index) in enumerate((("no index", None), ("index beyond the count", shards))):
        bad = jobs_per_index(job, lambda i, index=index: index)[0]
        bad_name = f"pistra-test-bad-index-{n}"
        bad["metadata"]["name"] = bad_name
        bad["spec"]["backoffLimit"] = 0
        cluster.apply([bad])
        cluster.wait(f"the Job with {label} failed", lambda: (cluster.json(
            "get", "job", bad_name).get("status", {}).get("failed") or 0) >= 1, 120)
        pods = cluster.json("get", "pods", "-l", f"job-name={bad_name}")["items"]
        reason = pods[0]["status"]["containerStatuses"][0]["state"].get("terminated", {})
        if reason.get("exitCode") != 2:
            problems.append(f"the pod with {label} ended {reason}")
    if not problems:
        log("ok: a pod without its completion index, or with one beyond the count, fails "
            "with 2")
    return problems


if __name__ == "__main__":
    sys.exit(main())
