#!/usr/bin/env python3
"""The server's container image, built and run with podman as the Deployment runs it.

Builds the image (deploy/image/build.sh) from the Debian package of this checkout in a podman
storage of its own, starts it with the Deployment's command, arguments and environment,
unprivileged (65534), on a read-only root with every capability dropped and the catalogue
mounted read-only, and checks: every route answers, with the same bytes as the package's own
server run outside the image on the same catalogue with nothing but the Liberation fonts (so
a picture drawn with another font, or without one, differs); the process really is
unprivileged, capless and unable to write its root or its catalogue; every library the
programs link is in the image; SIGTERM ends it, with exit status 0, within the second podman
gives before it kills; the image is at most 500 MB. The storage, containers and image are
removed whatever happens.
"""

import json
import os
import signal
import subprocess
import sys
import time

import yaml

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import engines  # noqa: E402

LIMIT = 500 * 1000 * 1000


def deployment_container():
    with open(os.path.join(engines.SOURCE, "deploy", "k8s", "pistra-server.yaml")) as f:
        for doc in yaml.safe_load_all(f):
            if doc and doc.get("kind") == "Deployment":
                template = doc["spec"]["template"]
                return template["spec"]["containers"][0]
    raise SystemExit("deploy/k8s/pistra-server.yaml holds no Deployment")


def wait_ready(url, process=None, seconds=120):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if process is not None and process.poll() is not None:
            raise SystemExit(f"the reference server ended with {process.returncode}")
        try:
            if engines.get(url, timeout=5)[0] == 200:
                return
        except OSError:
            pass
        time.sleep(0.2)
    raise SystemExit(f"{url} never answered 200")


def main():
    engines.need(["podman", "debootstrap", "runc", "dpkg-deb"], "The image test")
    deb = engines.package()
    scratch = engines.scratch_folder("image")
    podman = engines.Podman(scratch)
    reference = None
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(130))
    problems = []
    try:
        start = time.monotonic()
        image = podman.build(deb, "localhost/pistra-test:image")
        engines.log(f"ok: image built from {os.path.basename(deb)} in "
                    f"{time.monotonic() - start:.0f} s")
        size = int(podman("image", "inspect", "--format", "{{.Size}}", image).stdout)
        engines.log(f"image size {size / 1e6:.0f} MB")
        if size > LIMIT:
            problems.append(f"the image is {size / 1e6:.0f} MB, more than {LIMIT / 1e6:.0f}")

        # The package's own server outside the image, seeing only the Liberation fonts.
        unpacked = os.path.join(scratch, "package")
        engines.run(["dpkg-deb", "-x", deb, unpacked])
        fonts = os.path.join(scratch, "fonts.conf")
        with open(fonts, "w") as f:
            f.write("<?xml version='1.0'?><!DOCTYPE fontconfig SYSTEM 'fonts.dtd'><fontconfig>"
                    "<dir>/usr/share/fonts/truetype/liberation</dir>"
                    "<include ignore_missing='yes'>/etc/fonts/conf.d</include>"
                    f"<cachedir>{scratch}/fontcache</cachedir></fontconfig>\n")
        if not os.path.isdir("/usr/share/fonts/truetype/liberation"):
            engines.skip("the reference picture needs fonts-liberation on this machine "
                         "(scripts/deps installs it)")
        port = engines.free_port()
        catalogue = os.path.join(engines.SOURCE, "catalog")
        reference = subprocess.Popen(
            [os.path.join(unpacked, "usr/bin/pistra-server"), "--data", catalogue,
             "--listen", f"127.0.0.1:{port}", "--threads", "2"],
            env=dict(os.environ, QT_QPA_PLATFORM="offscreen", FONTCONFIG_FILE=fonts,
                     HOME=scratch),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        reference_url = f"http://127.0.0.1:{port}"
        wait_ready(reference_url + "/readyz", reference)

        # As the Deployment runs it.
        container = deployment_container()
        security = container["securityContext"]
        assert security["readOnlyRootFilesystem"] and security["capabilities"]["drop"] == ["ALL"]
        args = ["run", "-d", "--name", "pistra-image-test", "--read-only", "--cap-drop", "ALL",
                "--security-opt", "no-new-privileges", "--user", "65534:65534",
                "--tmpfs", "/tmp", "-v", f"{catalogue}:/catalog:ro", "-p", "127.0.0.1::8080"]
        for variable in container.get("env", []):
            args += ["-e", f"{variable['name']}={variable['value']}"]
        args += ["--entrypoint", json.dumps(container["command"]), image, *container["args"]]
        podman(*args)
        host_port = podman("port", "pistra-image-test", "8080/tcp").stdout.split(":")[-1].strip()
        url = f"http://127.0.0.1:{host_port}"
        wait_ready(url + "/readyz")

        found = engines.check_routes(url, reference_url)
        problems += found
        if not found:
            engines.log(f"ok: {len(engines.ROUTES)} routes answered as the package's own server "
                        "answers them with the Liberation fonts (pictures included)")

        inside = podman("exec", "pistra-image-test", "sh", "-c",
                        "id -u; id -g; grep CapEff /proc/1/status; "
                        "touch /x 2>&1; touch /catalog/x 2>&1; true").stdout.splitlines()
        want = ["65534", "65534", "CapEff:\t0000000000000000"]
        if inside[:3] != want or len(inside) != 5 or \
                not all("Read-only file system" in line for line in inside[3:]):
            problems.append(f"inside the container: {inside}")
        else:
            engines.log("ok: user 65534, no capabilities, root and catalogue read-only")

        linked = podman("run", "--rm", "--entrypoint", "sh", image, "-c",
                        "for f in /usr/bin/pistra-server /usr/bin/pistra-cli "
                        "/usr/lib/pistra/pistra-cli-full; do ldd $f; done; "
                        "dpkg-query -W -f='${db:Status-Status}\\n' fonts-liberation").stdout
        if "not found" in linked or linked.splitlines()[-1:] != ["installed"]:
            problems.append("libraries or fonts missing in the image:\n" + linked)
        else:
            engines.log("ok: every linked library and fonts-liberation in the image")

        start = time.monotonic()
        podman("stop", "--time", "1", "pistra-image-test")
        took = time.monotonic() - start
        code = podman("inspect", "--format", "{{.State.ExitCode}}",
                      "pistra-image-test").stdout.strip()
        if code != "0":
            problems.append(f"after SIGTERM the server exited with {code} (137: killed after "
                            "the second podman gives it)")
        else:
            engines.log(f"ok: SIGTERM ended it with status 0 ({took:.2f} s for podman stop)")
    finally:
        if reference is not None:
            reference.kill()
            reference.wait()
        podman.remove()
        subprocess.run(["rm", "-rf", scratch])
    for p in problems:
        print(f"FAIL: {p}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
