#!/usr/bin/env python3
"""The Kubernetes manifests in deploy/k8s against the programs they run: yamllint; every
option they pass exists; the objects name each other rightly; the server started with the
Deployment's own arguments on the catalogue laid out as the kubelet mounts a ConfigMap
answers the probes and takes a new catalogue without a restart; the Indexed Job's script
draws its shard into its own folder and fails the pod on a data failure.

    k8s_manifests_test.py --k8s deploy/k8s --server PROGRAM --cli PROGRAM --data CATALOGUE

Exits 77 (skipped) where yamllint or python3-yaml is not installed.
"""

import argparse
import base64
import csv
import json
import os
import re
import shlex
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.request

SKIPPED = 77
ARGS = None
DOCS = []  # every object of every manifest


def desired(obj):
    """An object's desired state, the field Kubernetes gives every object it manages."""
    return obj["spec"]


def objects(kind):
    return [d for d in DOCS if d.get("kind") == kind]


def one(kind):
    found = objects(kind)
    assert len(found) == 1, f"{len(found)} objects of kind {kind}"
    return found[0]


def options_of(help_text):
    return set(re.findall(r"(?<![\w-])(--[a-z][a-z-]*)", help_text))


def help_of(*command):
    done = subprocess.run(command, capture_output=True, text=True, timeout=60)
    return done.stdout + done.stderr


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def make_configmap(catalogue):
    done = subprocess.run([sys.executable, os.path.join(ARGS.k8s, "catalog-configmap.py"),
                           catalogue], capture_output=True, text=True, check=True, timeout=60)
    return json.loads(done.stdout)


def project(configmap, folder, version):
    """Lays the ConfigMap out in `folder` as the kubelet does: the files in a folder of their
    own, "..data" pointing at it (swapped in one rename), and each name a link through
    "..data". An older version is removed once the new one is in place."""
    os.makedirs(folder, exist_ok=True)
    files = {k: v.encode("utf-8") for k, v in configmap.get("data", {}).items()}
    files.update({k: base64.b64decode(v) for k, v in configmap.get("binaryData", {}).items()})
    stamped = f"..{version}"
    os.mkdir(os.path.join(folder, stamped))
    for name, content in files.items():
        with open(os.path.join(folder, stamped, name), "wb") as f:
            f.write(content)
    data = os.path.join(folder, "..data")
    old = os.readlink(data) if os.path.islink(data) else None
    os.symlink(stamped, os.path.join(folder, "..data_tmp"))
    os.replace(os.path.join(folder, "..data_tmp"), data)
    for name in files:
        if not os.path.lexists(os.path.join(folder, name)):
            os.symlink(os.path.join("..data", name), os.path.join(folder, name))
    if old:
        shutil.rmtree(os.path.join(folder, old))


def container_of(workload):
    containers = desired(desired(workload)["template"])["containers"]
    assert len(containers) == 1
    return containers[0]


def mount_path(workload, volume_name):
    for mount in container_of(workload)["volumeMounts"]:
        if mount["name"] == volume_name:
            return mount["mountPath"]
    raise AssertionError(f"no mount of {volume_name}")


def fetch(url):
    try:
        with urllib.request.urlopen(url, timeout=30) as answer:
            return answer.status, answer.read()
    except urllib.error.HTTPError as error:
        return error.code, error.read()


def job_script():
    job = one("Job")
    container = container_of(job)
    assert container["command"] == ["/bin/sh", "-c"], container["command"]
    return container["args"][0]


class Manifests(unittest.TestCase):

    def test_yamllint_accepts_them(self):
        done = subprocess.run(["yamllint", "-s", "-c", os.path.join(ARGS.k8s, ".yamllint"),
                               ARGS.k8s], capture_output=True, text=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)

    def test_every_option_they_pass_exists(self):
        deployment = container_of(one("Deployment"))
        self.assertEqual(deployment["command"], ["pistra-server"])
        server_options = options_of(help_of(ARGS.server, "--help"))
        self.assertIn("--listen", server_options)  # the help was read at all
        for arg in deployment["args"]:
            if arg.startswith("--"):
                self.assertIn(arg, server_options)

        words = shlex.split(job_script().replace("\\\n", " "))
        start = words.index("pistra-cli")
        end = words.index("rc=$?") if "rc=$?" in words else len(words)
        cli_words = words[start + 1:end]
        split = 0  # the program's own options come before the subcommand
        while cli_words[split].startswith("--"):
            split += 2 if cli_words[split] == "--data" else 1
        self.assertEqual(cli_words[split], "batch")
        cli_options = options_of(help_of(ARGS.cli, "--help"))
        batch_options = options_of(help_of(ARGS.cli, "batch", "--help"))
        self.assertIn("--shard", batch_options)
        for word in cli_words[:split]:
            if word.startswith("--"):
                self.assertIn(word, cli_options)
        for word in cli_words[split + 1:]:
            if word.startswith("--"):
                self.assertIn(word, batch_options)

    def test_objects_name_each_other(self):
        deployment = one("Deployment")
        pod_labels = desired(deployment)["template"]["metadata"]["labels"]
        self.assertLessEqual(desired(deployment)["selector"]["matchLabels"].items(),
                             pod_labels.items())
        container = container_of(deployment)
        ports = {p["name"]: p["containerPort"] for p in container["ports"]}
        args = container["args"]
        listen = args[args.index("--listen") + 1]
        self.assertIn(int(listen.rsplit(":", 1)[1]), ports.values())
        for probe in ("readinessProbe", "livenessProbe"):
            port = container[probe]["httpGet"]["port"]
            self.assertTrue(port in ports or port in ports.values(), f"{probe} port {port}")
        self.assertEqual(container["readinessProbe"]["httpGet"]["path"], "/readyz")
        self.assertEqual(container["livenessProbe"]["httpGet"]["path"], "/healthz")
        # --data is where the catalogue's ConfigMap is mounted.
        volumes = {v["name"]: v for v in desired(desired(deployment)["template"])["volumes"]}
        catalogue = next(n for n, v in volumes.items() if "configMap" in v)
        self.assertEqual(args[args.index("--data") + 1], mount_path(deployment, catalogue))
        configmap_name = volumes[catalogue]["configMap"]["name"]
        self.assertEqual(make_configmap(ARGS.data)["metadata"]["name"], configmap_name)

        service = one("Service")
        self.assertLessEqual(desired(service)["selector"].items(), pod_labels.items())
        for port in desired(service)["ports"]:
            self.assertIn(port["targetPort"], ports)

        hpa = one("HorizontalPodAutoscaler")
        self.assertEqual((desired(hpa)["scaleTargetRef"]["kind"],
                          desired(hpa)["scaleTargetRef"]["name"]),
                         ("Deployment", deployment["metadata"]["name"]))
        self.assertIn("cpu", container["resources"]["requests"])  # what utilisation is of
        pdb = one("PodDisruptionBudget")
        self.assertLessEqual(desired(pdb)["selector"]["matchLabels"].items(), pod_labels.items())
        # A node can be drained while the autoscaler keeps its fewest replicas.
        self.assertLess(desired(pdb)["minAvailable"], desired(hpa)["minReplicas"])

        job = one("Job")
        self.assertEqual(desired(job)["completionMode"], "Indexed")
        env = {e["name"]: e.get("value") for e in container_of(job)["env"]}
        self.assertEqual(int(env["SHARDS"]), desired(job)["completions"])
        job_volumes = {v["name"]: v for v in desired(desired(job)["template"])["volumes"]}
        claims = [v["persistentVolumeClaim"]["claimName"] for v in job_volumes.values()
                  if "persistentVolumeClaim" in v]
        self.assertEqual(claims, [one("PersistentVolumeClaim")["metadata"]["name"]])
        self.assertIn(configmap_name, [v["configMap"]["name"] for v in job_volumes.values()
                                       if "configMap" in v])
        for workload in (deployment, job):
            names = {v["name"] for v in desired(desired(workload)["template"])["volumes"]}
            for mount in container_of(workload)["volumeMounts"]:
                self.assertIn(mount["name"], names)

    def test_server_as_deployed_answers_probes_and_takes_a_new_catalogue(self):
        deployment = one("Deployment")
        container = container_of(deployment)
        configmap = make_configmap(ARGS.data)
        with tempfile.TemporaryDirectory() as work:
            mounted = os.path.join(work, "catalog")
            project(configmap, mounted, "2026_01_01_00_00_00.1")
            # The Deployment's own arguments, with the mount's folder and a free port.
            port = free_port()
            args = list(container["args"])
            args[args.index("--data") + 1] = mounted
            args[args.index("--listen") + 1] = f"127.0.0.1:{port}"
            env = dict(os.environ)
            env.update({e["name"]: e["value"] for e in container.get("env", [])
                        if e["name"] == "QT_QPA_PLATFORM"})
            log = open(os.path.join(work, "server.log"), "w+b")
            server = subprocess.Popen([ARGS.server, *args], env=env, stdout=log, stderr=log)
            try:
                base = f"http://127.0.0.1:{port}"
                for _ in range(600):
                    if server.poll() is not None:
                        break
                    try:
                        fetch(base + "/healthz")
                        break
                    except OSError:
                        time.sleep(0.1)
                for probe in ("readinessProbe", "livenessProbe"):
                    status, _ = fetch(base + container[probe]["httpGet"]["path"])
                    self.assertEqual(status, 200, probe)
                status, body = fetch(base + "/api/order")
                self.assertEqual(status, 200)
                self.assertNotIn("Catalogue of the second version", json.loads(body)["lines"])

                # A new version of the ConfigMap, swapped in as the kubelet does.
                text = configmap["data"]["order.dat"]
                configmap["data"]["order.dat"] = text + "Catalogue of the second version\r\n"
                project(configmap, mounted, "2026_01_01_00_01_00.2")
                lines = []
                for _ in range(100):  # the server looks at its files about once a second
                    lines = json.loads(fetch(base + "/api/order")[1])["lines"]
                    if "Catalogue of the second version" in lines:
                        break
                    time.sleep(0.2)
                self.assertIn("Catalogue of the second version", lines)
                self.assertEqual(fetch(base + "/readyz")[0], 200)
                self.assertIsNone(server.poll(), "the server ended")
            finally:
                server.terminate()
                server.wait(timeout=60)
                log.seek(0)
                if server.returncode != 0:
                    print(log.read().decode(errors="replace")[-3000:])
                log.close()
            self.assertEqual(server.returncode, 0)

    def test_job_script_draws_its_shard_and_fails_on_bad_data(self):
        job = one("Job")
        script = job_script()
        catalogue_mount = mount_path(job, "catalog")
        out_mount = mount_path(job, "out")
        with tempfile.TemporaryDirectory() as work:
            project(make_configmap(ARGS.data), os.path.join(work, "catalog"), "1")
            os.mkdir(os.path.join(work, "empty"))
            os.mkdir(os.path.join(work, "out"))
            os.mkdir(os.path.join(work, "bin"))
            os.symlink(os.path.abspath(ARGS.cli), os.path.join(work, "bin", "pistra-cli"))

            def run(index, catalogue):
                # The pod's paths moved into the test's folder; many shards keep each small.
                text = (script.replace(catalogue_mount, os.path.join(work, catalogue))
                        .replace(out_mount, os.path.join(work, "out")))
                env = dict(os.environ, JOB_COMPLETION_INDEX=str(index), SHARDS="200",
                           PATH=os.path.join(work, "bin") + os.pathsep + os.environ["PATH"],
                           QT_QPA_PLATFORM="offscreen")
                return subprocess.run(["/bin/sh", "-c", text], env=env, capture_output=True,
                                      text=True, timeout=300)

            drawn = {}
            for index, shard in ((0, "shard-1"), (199, "shard-200")):
                done = run(index, "catalog")
                self.assertEqual(done.returncode, 0, done.stderr)
                with open(os.path.join(work, "out", shard, "manifest.csv"),
                          encoding="utf-8-sig") as f:
                    rows = list(csv.DictReader(f))
                self.assertGreater(len(rows), 0)
                drawn[shard] = {r["part_number"] for r in rows if r["status"] == "drawn"}
                self.assertGreater(len(drawn[shard]), 0)
            self.assertEqual(drawn["shard-1"] & drawn["shard-200"], set())
            # No catalogue: a data failure, which fails the pod.
            done = run(0, "empty")
            self.assertEqual(done.returncode, 2, done.stderr)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    for name in ("--k8s", "--server", "--cli", "--data"):
        parser.add_argument(name, required=True)
    ARGS = parser.parse_args()
    if not shutil.which("yamllint"):
        print("SKIPPED: yamllint is not installed (scripts/deps installs it)")
        return SKIPPED
    try:
        import yaml  # noqa: PLC0415 - only known to be there once yamllint is
    except ImportError:
        print("SKIPPED: python3-yaml is not installed (scripts/deps installs it)")
        return SKIPPED
    for name in sorted(os.listdir(ARGS.k8s)):
        if name.endswith(".yaml"):
            with open(os.path.join(ARGS.k8s, name), encoding="utf-8") as f:
                DOCS.extend(d for d in yaml.safe_load_all(f) if d)
    result = unittest.main(argv=[sys.argv[0], "-v"], exit=False).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
