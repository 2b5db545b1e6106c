#!/usr/bin/env python3
"""What a replica really uses: the package's pistra-server, started with the Deployment's own
arguments (its --threads and answer cache), its cache filled first, then asked for the
largest answers it allows, several at a time and
more than its threads: 4096x4096 PNG pictures (the largest a PNG may be), solid models
(STEP, STL) and PDF of the largest cylinders, then a mixed run. Its peak resident size
(VmHWM) must stay under the Deployment's memory limit with a quarter of it to spare, and its
size after the run within the memory it requests. Prints the figures measured.
"""

import os
import subprocess
import sys
import threading
import time

import yaml

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import engines  # noqa: E402

LARGEST = ["3000D01-12A-50-1201A01A", "2500DG1-12A-50-1201A01A", "3000D01-12A", "2500D01-12A"]


def quantity(text):
    units = {"Ki": 1024, "Mi": 1024 ** 2, "Gi": 1024 ** 3, "K": 1000, "M": 1000 ** 2,
             "G": 1000 ** 3}
    for suffix, factor in units.items():
        if text.endswith(suffix):
            return int(float(text[:-len(suffix)]) * factor)
    return int(text)


def status_field(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1]) * 1024
    raise RuntimeError(f"no {field}")


def main():
    engines.need(["dpkg-deb"], "The memory test")
    deb = engines.package()
    scratch = engines.scratch_folder("memory")
    with open(os.path.join(engines.SOURCE, "deploy", "k8s", "pistra-server.yaml")) as f:
        deployment = next(d for d in yaml.safe_load_all(f) if d and d["kind"] == "Deployment")
    container = deployment["spec"]["template"]["spec"]["containers"][0]
    limit = quantity(container["resources"]["limits"]["memory"])
    request = quantity(container["resources"]["requests"]["memory"])
    args = list(container["args"])
    threads = int(args[args.index("--threads") + 1])
    port = engines.free_port()
    args[args.index("--listen") + 1] = f"127.0.0.1:{port}"
    args[args.index("--data") + 1] = os.path.join(engines.SOURCE, "catalog")
    problems = []
    server = None
    try:
        engines.run(["dpkg-deb", "-x", deb, os.path.join(scratch, "package")])
        env = dict(os.environ, HOME=scratch)
        env.update({e["name"]: e["value"] for e in container.get("env", [])})
        env["HOME"] = env["XDG_RUNTIME_DIR"] = scratch
        server = subprocess.Popen([os.path.join(scratch, "package", "usr", "bin",
                                                container["command"][0])] + args,
                                  env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        base = f"http://127.0.0.1:{port}"
        for _ in range(600):
            try:
                if engines.get(base + "/readyz", timeout=5)[0] == 200:
                    break
            except OSError:
                time.sleep(0.1)
        started = status_field(server.pid, "VmRSS")

        def cache(name):
            text = engines.get(base + "/metrics")[2].decode()
            for line in text.splitlines():
                if line.startswith(name + " "):
                    return float(line.split()[1])
            return 0.0

        # The answer cache filled first, as a busy replica's is: solid models (STL, the
        # largest answers of a part) of the offered cylinders, the largest bores first.
        capacity = cache("pistra_cache_capacity_bytes")
        listed = os.path.join(scratch, "offered")
        subprocess.run([os.path.join(scratch, "package", "usr", "bin", "pistra-cli"), "--data",
                        args[args.index("--data") + 1], "batch", "--offered", "--out", listed,
                        "--jobs", "2", "--quiet"], env=env, check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(os.path.join(listed, "manifest.csv"), encoding="utf-8-sig") as f:
            rows = [line.split(",") for line in f.read().splitlines()[1:]]
        cylinders = sorted((r[0] for r in rows if len(r) > 2 and r[1] == "cylinder"),
                           reverse=True)
        filling = iter(f"/api/model.stl?pn={pn}" for pn in cylinders)
        lock = threading.Lock()

        def fill():
            while cache("pistra_cache_bytes") < 0.95 * capacity:
                with lock:
                    path = next(filling, None)
                if path is None:
                    return
                engines.get(base + path, timeout=300)
        fillers = [threading.Thread(target=fill) for _ in range(2 * threads)]
        for t in fillers:
            t.start()
        for t in fillers:
            t.join()
        filled = cache("pistra_cache_bytes")

        largest = []
        for pn in LARGEST:
            largest += [f"/api/drawing.png?pn={pn}&size=4096x4096",
                        f"/api/drawing.png?pn={pn}&size=4096x4096&background=black",
                        f"/api/model.stl?pn={pn}", f"/api/model.step?pn={pn}",
                        f"/api/drawing.pdf?pn={pn}", f"/api/drawing.svg?pn={pn}&size=20000x20000"]
        failures = []

        def client(paths):
            for path in paths:
                status = engines.get(base + path, timeout=300)[0]
                if status != 200:
                    failures.append(f"{path}: {status}")

        # Twice the threads asking at once, each its own list: the server builds `threads`
        # answers at a time and holds the finished ones while they are sent.
        clients = [threading.Thread(target=client, args=(largest[i::2 * threads],))
                   for i in range(2 * threads)]
        for c in clients:
            c.start()
        for c in clients:
            c.join()
        peak = status_field(server.pid, "VmHWM")
        mixed = [f"/api/drawing.{f}?pn=1500D0{b}-0{s}A" for f in ("svg", "dxf", "pdf")
                 for b in range(1, 6) for s in range(1, 4)]
        clients = [threading.Thread(target=client, args=(mixed,)) for _ in range(2 * threads)]
        for c in clients:
            c.start()
        for c in clients:
            c.join()
        after = status_field(server.pid, "VmRSS")
        peak = max(peak, status_field(server.pid, "VmHWM"))
        problems += failures
        mib = 1024 * 1024
        engines.log(f"answer cache {filled / mib:.0f} of {capacity / mib:.0f} MiB filled first")
        engines.log(f"--threads {threads}: resident {started / mib:.0f} MiB started, peak "
                    f"{peak / mib:.0f} MiB under the largest answers, {after / mib:.0f} MiB "
                    f"after the mixed run; the Deployment requests {request / mib:.0f} MiB, "
                    f"limits {limit / mib:.0f} MiB")
        if peak > 0.75 * limit:
            problems.append(f"peak {peak / mib:.0f} MiB leaves less than a quarter of the "
                            f"{limit / mib:.0f} MiB limit")
        if after > request:
            problems.append(f"after the run {after / mib:.0f} MiB, more than the "
                            f"{request / mib:.0f} MiB requested")
    finally:
        if server is not None:
            server.kill()
            server.wait()
        subprocess.run(["rm", "-rf", scratch])
    for p in problems:
        print(f"FAIL: {p}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
