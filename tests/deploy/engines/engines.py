"""What the engine tests share: the Debian package they run (built from this checkout, cached
by commit), a private podman, the routes every server must answer, and the skip rule.

The engine tests run the project on the real engines of a deployment (podman, a one-node
Kubernetes, Slurm) that they start themselves and remove again. They need root and the
engines' Debian packages (scripts/deps --test installs them); a machine without them cannot
run these tests at all, and the tests then say so and exit 77.
"""

import hashlib
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import urllib.error
import urllib.request

SKIP = 77
SOURCE = os.path.realpath(os.path.join(os.path.dirname(__file__), "..", "..", ".."))
CACHE = os.environ.get("PISTRA_ENGINES_CACHE", "/var/cache/pistra-engines")
PART = "1500D01-01A"


def skip(reason):
    print(f"SKIPPED: {reason}", flush=True)
    sys.exit(SKIP)


def need(programs, what):
    """Skips unless the machine can run this engine at all: root and the programs."""
    if os.geteuid() != 0:
        skip(f"{what} needs root (it starts its own engine and removes it again); "
             f"run it as root, as CI does")
    missing = [p for p in programs if shutil.which(p) is None]
    if missing:
        skip(f"{what} needs {', '.join(missing)}: scripts/deps --test installs them")


def log(text):
    print(text, flush=True)


def run(args, **kw):
    kw.setdefault("check", True)
    kw.setdefault("text", True)
    return subprocess.run(args, **kw)


def _source_key():
    """The commit, and when the checkout differs from it a digest of the differences."""
    def git(*args):
        return subprocess.run(["git", "-C", SOURCE, *args], check=True,
                              capture_output=True).stdout
    commit = git("rev-parse", "HEAD").decode().strip()
    diff = git("diff", "HEAD", "--binary")
    untracked = git("ls-files", "--others", "--exclude-standard", "-z").split(b"\0")
    digest = hashlib.sha256(diff)
    for name in sorted(n for n in untracked if n):
        path = os.path.join(SOURCE, name.decode())
        if os.path.isfile(path):
            digest.update(name + b"\0")
            with open(path, "rb") as f:
                digest.update(f.read())
    if not diff and not any(untracked):
        return commit
    return f"{commit}-{digest.hexdigest()[:16]}"


def package():
    """The Debian package of this checkout. PISTRA_DEB names one just built (scripts/test's
    package stage); otherwise it is built here, in a release build kept in the cache folder,
    and kept there under the commit (and a digest of uncommitted changes), so that a second
    run of the same sources reuses it and no run takes a package of other sources."""
    given = os.environ.get("PISTRA_DEB")
    if given:
        if not os.path.isfile(given):
            raise SystemExit(f"PISTRA_DEB={given} is no file")
        return given
    key = _source_key()
    folder = os.path.join(CACHE, "packages", key)
    found = [f for f in os.listdir(folder) if f.endswith(".deb")] if os.path.isdir(folder) else []
    if found:
        return os.path.join(folder, found[0])
    build = os.path.join(CACHE, "build", hashlib.sha256(SOURCE.encode()).hexdigest()[:12])
    jobs = str(min(4, os.cpu_count() or 1))
    log(f"== building the package of {key} in {build}")
    configure = ["cmake", "-S", SOURCE, "-B", build, "-G", "Ninja",
                 "-DCMAKE_BUILD_TYPE=Release", "-DCMAKE_INSTALL_PREFIX=/usr",
                 "-DPISTRA_TESTS=OFF", "-DPISTRA_BENCH=OFF"]
    if shutil.which("ccache"):
        configure.append("-DCMAKE_CXX_COMPILER_LAUNCHER=ccache")
    run(configure, stdout=subprocess.DEVNULL)
    run(["cmake", "--build", build, "-j", jobs], stdout=subprocess.DEVNULL)
    for old in os.listdir(build):
        if old.endswith(".deb"):
            os.remove(os.path.join(build, old))
    run(["cpack", "-G", "DEB"], cwd=build, stdout=subprocess.DEVNULL)
    made = [f for f in os.listdir(build) if f.endswith(".deb")]
    if len(made) != 1:
        raise SystemExit(f"cpack made {made}")
    os.makedirs(folder, exist_ok=True)
    shutil.copy2(os.path.join(build, made[0]), os.path.join(folder, made[0] + ".new"))
    os.replace(os.path.join(folder, made[0] + ".new"), os.path.join(folder, made[0]))
    return os.path.join(folder, made[0])


class Podman:
    """podman with this repository's settings and a storage of its own, removed with it."""

    def __init__(self, scratch):
        self.root = os.path.join(scratch, "podman")
        os.makedirs(self.root)
        conf = os.path.join(self.root, "storage.conf")
        with open(conf, "w") as f:
            f.write('[storage]\ndriver = "overlay"\n'
                    f'graphroot = "{self.root}/storage"\nrunroot = "{self.root}/run"\n')
        self.env = dict(os.environ,
                        CONTAINERS_CONF=os.path.join(SOURCE, "deploy", "image", "containers.conf"),
                        CONTAINERS_STORAGE_CONF=conf)

    def __call__(self, *args, **kw):
        return run(["podman", *args], env=self.env, capture_output=True, **kw)

    def build(self, deb, tag):
        run([os.path.join(SOURCE, "deploy", "image", "build.sh"), "--tag", tag, deb],
            env=self.env, stdout=subprocess.DEVNULL)
        return tag

    def remove(self):
        """Every container and image of this storage, then the storage itself."""
        subprocess.run(["podman", "rm", "-a", "-f", "-t", "0"], env=self.env,
                       capture_output=True)
        subprocess.run(["podman", "system", "reset", "-f"], env=self.env, capture_output=True)
        subprocess.run(["umount", "-R", self.root], capture_output=True)
        shutil.rmtree(self.root, ignore_errors=True)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def get(url, timeout=60):
    """(status, content type, body) of a GET; an HTTP error's status and body too."""
    try:
        with urllib.request.urlopen(url, timeout=timeout) as r:
            return r.status, r.headers.get("Content-Type", ""), r.read()
    except urllib.error.HTTPError as e:
        return e.code, e.headers.get("Content-Type", ""), e.read()


# Every route the server answers, with the status and content type it must give. The
# drawing and model routes are the ones that need the renderer, the fonts and the kernel.
ROUTES = [
    ("/", 200, "text/html"),
    (f"/api/check?pn={PART}", 200, "application/json"),
    (f"/api/drawing.dxf?pn={PART}", 200, "image/vnd.dxf"),
    (f"/api/drawing.svg?pn={PART}", 200, "image/svg+xml"),
    (f"/api/drawing.png?pn={PART}&size=640x400", 200, "image/png"),
    (f"/api/drawing.pdf?pn={PART}", 200, "application/pdf"),
    (f"/api/model.step?pn={PART}", 200, "model/step"),
    (f"/api/model.stl?pn={PART}", 200, "model/stl"),
    ("/api/accessories", 200, "application/json"),
    (f"/api/accessories?pn={PART}", 200, "application/json"),
    ("/api/options", 200, "application/json"),
    ("/api/order", 200, "application/json"),
    ("/api/version", 200, "application/json"),
    ("/healthz", 200, "application/json"),
    ("/readyz", 200, "application/json"),
    ("/metrics", 200, "text/plain"),
    ("/no/such/page", 404, "application/json"),
    ("/api/check", 400, "application/json"),
    ("/api/drawing.svg?pn=9999D01-01A", 422, "application/json"),
]


def check_routes(base, reference=None):
    """Problems with the routes at `base`; with a `reference` server's base address, every
    answer but the counters' must also be the same bytes as the reference's."""
    problems = []
    for path, status, kind in ROUTES:
        got_status, got_kind, body = get(base + path)
        if got_status != status or not got_kind.startswith(kind) or not body:
            problems.append(f"{path}: {got_status} {got_kind} ({len(body)} bytes), "
                            f"expected {status} {kind}")
            continue
        if reference and path != "/metrics":
            _, _, expected = get(reference + path)
            if body != expected:
                problems.append(f"{path}: {len(body)} bytes differ from the reference's "
                                f"{len(expected)}")
    return problems


def scratch_folder(name):
    return tempfile.mkdtemp(prefix=f"pistra-{name}-")
