#!/usr/bin/env python3
"""nginx in front of two pistra-server replicas, as deploy/run-local.sh starts them on
loopback: every route through TLS, pipelining, the cache, a replica killed under load, the
rate limit and clients that hold connections without asking anything.

    nginx_front_test.py --run-local deploy/run-local.sh --server PROGRAM --data CATALOGUE

Exits 77 (skipped) where nginx is not installed.
"""

import argparse
import gzip
import http.client
import json
import os
import random
import re
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import threading
import time
import unittest
import urllib.parse

SKIPPED = 77
TLS = ssl._create_unverified_context()  # the run's certificate is made for the run
SECURITY_HEADERS = ("content-security-policy", "x-content-type-options", "referrer-policy",
                    "strict-transport-security")

FRONT = {}  # run folder, address and port, filled in by main()
# The front's drawing limit for one client address, as main() starts it. Every client of a
# test comes from 127.0.0.1, so together they are one client to the limit.
DRAWING_RATE = 20
DRAWING_BURST = 40


class Pace:
    """Spaces requests shared by several threads at most `per_second` apart, however fast
    the machine answers. A request that waited long (a replica down) gives no right to catch
    up with a burst afterwards."""

    def __init__(self, per_second):
        self.interval = 1.0 / per_second
        self.lock = threading.Lock()
        self.next = time.monotonic()

    def wait(self):
        with self.lock:
            now = time.monotonic()
            at = max(self.next, now)
            self.next = at + self.interval
        time.sleep(max(0.0, at - now))


def connect(timeout=60):
    return http.client.HTTPSConnection("127.0.0.1", FRONT["port"], timeout=timeout, context=TLS)


def get(path, headers=None, conn=None):
    """One GET through nginx: (status, lower-cased headers, body)."""
    own = conn is None
    conn = conn or connect()
    try:
        conn.request("GET", path, headers=headers or {})
        answer = conn.getresponse()
        body = answer.read()
        return answer.status, {k.lower(): v for k, v in answer.getheaders()}, body
    finally:
        if own:
            conn.close()


def replica_port(index):
    with open(os.path.join(FRONT["dir"], f"replica-{index}.port"), encoding="ascii") as f:
        return int(f.read())


def unread_requests(port):
    """How many connections to 127.0.0.1:`port` hold bytes that the process listening there
    has not read yet (the kernel's receive queue, as `ss` shows it)."""
    count = 0
    with open("/proc/net/tcp", encoding="ascii") as f:
        next(f)
        for line in f:
            fields = line.split()
            local, state, queues = fields[1], fields[3], fields[4]
            established = state == "01"
            if established and int(local.split(":")[1], 16) == port \
                    and int(queues.split(":")[1], 16) > 0:
                count += 1
    return count


def replica_get(index, path):
    conn = http.client.HTTPConnection("127.0.0.1", replica_port(index), timeout=60)
    try:
        conn.request("GET", path)
        answer = conn.getresponse()
        return answer.status, answer.read()
    finally:
        conn.close()


def replica_counter(index, name, leave_out=()):
    """The sum of a counter over its labels in one replica's /metrics, but for lines that
    hold any text of `leave_out`."""
    _, text = replica_get(index, "/metrics")
    total = 0
    for line in text.decode().splitlines():
        if line.startswith(name + "{") or line.startswith(name + " "):
            if not any(text in line for text in leave_out):
                total += int(float(line.rsplit(" ", 1)[1]))
    return total


def run_local(*args):
    done = subprocess.run([FRONT["script"], *args, "--dir", FRONT["dir"]], capture_output=True,
                          text=True, timeout=180)
    if done.returncode != 0:
        raise AssertionError(f"run-local.sh {' '.join(args)} failed: {done.stderr}")


def tls_socket():
    raw = socket.create_connection(("127.0.0.1", FRONT["port"]), timeout=60)
    return TLS.wrap_socket(raw, server_hostname="localhost")


def read_answers(sock, count):
    """Reads `count` HTTP/1.1 answers off one connection: [(status, headers, body)]."""
    data = b""
    answers = []

    def fill():
        nonlocal data
        chunk = sock.recv(65536)
        if not chunk:
            raise AssertionError(f"connection closed after {len(answers)} of {count} answers")
        data += chunk

    while len(answers) < count:
        while b"\r\n\r\n" not in data:
            fill()
        head, data = data.split(b"\r\n\r\n", 1)
        lines = head.decode("latin-1").split("\r\n")
        status = int(lines[0].split()[1])
        headers = {}
        for line in lines[1:]:
            name, _, value = line.partition(":")
            headers[name.strip().lower()] = value.strip()
        if headers.get("transfer-encoding") == "chunked":
            body = b""
            while True:
                while b"\r\n" not in data:
                    fill()
                size_line, data = data.split(b"\r\n", 1)
                size = int(size_line.split(b";")[0], 16)
                while len(data) < size + 2:
                    fill()
                body += data[:size]
                data = data[size + 2:]
                if size == 0:
                    break
        else:
            length = int(headers.get("content-length", "0"))
            while len(data) < length:
                fill()
            body, data = data[:length], data[length:]
        answers.append((status, headers, body))
    return answers


def pipelined(paths):
    """Sends every GET at once on one TLS connection and reads the answers in order."""
    sock = tls_socket()
    try:
        sock.sendall(b"".join(
            f"GET {p} HTTP/1.1\r\nHost: localhost\r\n\r\n".encode() for p in paths))
        return read_answers(sock, len(paths))
    finally:
        sock.close()


class NginxFront(unittest.TestCase):
    # Tests run in the order of their names: the rate limit's burst is spent last.

    def test_1_every_route_through_the_front(self):
        pn = "pn=1500D01-01A"
        # path, content type, compressed when asked for
        routes = [
            ("/", "text/html", True),
            (f"/api/check?{pn}", "application/json", True),
            (f"/api/drawing.dxf?{pn}", "image/vnd.dxf", True),
            (f"/api/drawing.svg?{pn}", "image/svg+xml", True),
            (f"/api/drawing.png?{pn}&size=320x200", "image/png", False),
            (f"/api/drawing.pdf?{pn}", "application/pdf", False),
            (f"/api/model.step?{pn}", "model/step", True),
            (f"/api/model.stl?{pn}", "model/stl", True),
            ("/api/accessories", "application/json", True),
            (f"/api/accessories?{pn}", "application/json", True),
            ("/api/options", "application/json", True),
            ("/api/order", "application/json", True),
            ("/healthz", "application/json", False),
            ("/readyz", "application/json", False),
            ("/metrics", "text/plain", False),
        ]
        conn = connect()
        for path, content_type, compressed in routes:
            with self.subTest(path=path):
                status, headers, body = get(path, {"Accept-Encoding": "gzip"}, conn)
                self.assertEqual(status, 200, body[:200])
                self.assertTrue(headers["content-type"].startswith(content_type),
                                headers["content-type"])
                for name in SECURITY_HEADERS:
                    self.assertIn(name, headers)
                if len(body) >= 512:
                    self.assertEqual(headers.get("content-encoding") == "gzip", compressed,
                                     headers.get("content-encoding"))
                if headers.get("content-encoding") == "gzip":
                    body = gzip.decompress(body)
                if path.startswith("/api/"):
                    # The same bytes as the replica itself gives.
                    _, direct = replica_get(2, path)
                    self.assertEqual(body, direct)
        conn.close()
        # Refusals come through as the replicas give them.
        for path, want in [("/no/such/page", 404), ("/api/check", 400),
                           ("/api/drawing.svg?pn=9999D01-01A", 422)]:
            with self.subTest(path=path):
                status, headers, body = get(path)
                self.assertEqual(status, want)
                self.assertIn("error", json.loads(body))
                self.assertIn("x-content-type-options", headers)
        # The front speaks HTTP/2 to clients that offer it.
        context = ssl._create_unverified_context()
        context.set_alpn_protocols(["h2", "http/1.1"])
        with socket.create_connection(("127.0.0.1", FRONT["port"]), timeout=30) as raw:
            with context.wrap_socket(raw, server_hostname="localhost") as sock:
                self.assertEqual(sock.selected_alpn_protocol(), "h2")

    def test_2_pipelined_requests_are_answered_in_order(self):
        part_numbers = [f"1500D{(i % 9) + 1:02d}-{(i % 4) + 1:02d}A" for i in range(40)]
        part_numbers += [f"NOSUCH{i}" for i in range(10)]  # refusals in between
        part_numbers.insert(7, part_numbers.pop())
        for count in (2, 50):
            with self.subTest(count=count):
                wanted = part_numbers[:count]
                answers = pipelined([f"/api/check?pn={urllib.parse.quote(p)}" for p in wanted])
                self.assertEqual(len(answers), count)
                for p, (status, _, body) in zip(wanted, answers):
                    self.assertEqual(status, 200, body)
                    self.assertEqual(json.loads(body)["partNumber"], p)

    def test_3_second_identical_request_comes_from_the_cache(self):
        path = "/api/drawing.dxf?pn=1500D02-02A&units=mm&stroke=full"
        built = sum(replica_counter(i, "pistra_drawings_built_total") for i in (1, 2))
        conn = connect()
        first_status, first, first_body = get(path, conn=conn)
        second_status, second, second_body = get(path, conn=conn)
        self.assertEqual((first_status, second_status), (200, 200))
        self.assertEqual(first["x-cache-status"], "MISS")
        self.assertEqual(second["x-cache-status"], "HIT")
        self.assertEqual(second_body, first_body)
        self.assertEqual(second["etag"], first["etag"])
        # A browser's revalidation is answered by nginx from what it holds.
        status, headers, body = get(path, {"If-None-Match": first["etag"]}, conn)
        self.assertEqual(status, 304)
        self.assertEqual(body, b"")
        # Three answers, one drawing built.
        self.assertEqual(
            sum(replica_counter(i, "pistra_drawings_built_total") for i in (1, 2)), built + 1)
        # Another request is another entry.
        status, other, _ = get(path.replace("full", "mid"), conn=conn)
        self.assertEqual((status, other["x-cache-status"]), (200, "MISS"))
        conn.close()

    def test_3a_concurrent_misses_wait_for_one_build(self):
        # Clients asking for the same new drawing at once wait for the one request that
        # builds it, however long that build takes, and then all get the cached answer:
        # none is let through to build it again, none is answered 500. The build is made
        # long by stopping both replicas while the first request is with them, longer than
        # nginx lets a cache lock stand by default (5 s) and than a lock timeout of 10 s.
        path = "/api/drawing.svg?pn=1500D03-02A&size=777x555"
        built = sum(replica_counter(i, "pistra_drawings_built_total") for i in (1, 2))
        pids = []
        for i in (1, 2):
            with open(os.path.join(FRONT["dir"], f"replica-{i}.pid"), encoding="ascii") as f:
                pids.append(int(f.read()))
        answers = []
        lock = threading.Lock()

        def client():
            answer = get(path)
            with lock:
                answers.append(answer)

        clients = [threading.Thread(target=client) for _ in range(3)]
        for pid in pids:
            os.kill(pid, signal.SIGSTOP)
        try:
            for c in clients:
                c.start()
            ports = [replica_port(i) for i in (1, 2)]
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline and not sum(map(unread_requests, ports)):
                time.sleep(0.02)
            self.assertGreater(sum(map(unread_requests, ports)), 0, "no request reached a replica")
            time.sleep(12)
            reached = sum(map(unread_requests, ports))
        finally:
            for pid in pids:
                os.kill(pid, signal.SIGCONT)
        for c in clients:
            c.join()
        self.assertEqual([a[0] for a in answers], [200, 200, 200])
        self.assertEqual(len({a[2] for a in answers}), 1)
        self.assertEqual(reached, 1, "more than one request went to build the same drawing")
        self.assertEqual(
            sum(replica_counter(i, "pistra_drawings_built_total") for i in (1, 2)), built + 1)
        with open(os.path.join(FRONT["dir"], "error.log"), encoding="utf-8") as f:
            alerts = [line for line in f if "[alert]" in line or "[crit]" in line]
        self.assertEqual(alerts, [])

    def test_4_a_replica_killed_under_load_costs_no_request(self):
        failures = []
        served = [0]
        lock = threading.Lock()
        stop = threading.Event()
        counter = iter(range(10**6))
        # The drawings of all clients together stay at half the front's rate for one client
        # address, whatever the speed of the machine: on a fast one the clients would
        # otherwise outrun the limit and be refused with 429.
        drawings = Pace(DRAWING_RATE / 2)

        def client(number, painter):
            conn = connect(timeout=60)
            choose = random.Random(number)
            # At most 8 requests a second per client; half are drawings, each a new entry of
            # the cache (a picture size no one asked for), so every one reaches a replica.
            # Painters ask for large PNG pictures only, which keep a replica busy for a
            # while.
            while not stop.is_set():
                began = time.monotonic()
                n = next(counter)
                if painter:
                    path = f"/api/drawing.png?pn=1500D01-01A&size=3600x{3600 + n % 400}"
                elif choose.random() < 0.5:
                    path = f"/api/drawing.svg?pn=1500D01-01A&size={200 + n}x{100 + number}"
                else:
                    path = f"/api/check?pn=1500D{(n % 9) + 1:02d}-01A"
                if path.startswith("/api/drawing."):
                    drawings.wait()
                try:
                    status, _, body = get(path, conn=conn)
                    if status != 200:
                        raise AssertionError(f"{status} {body[:120]!r}")
                    with lock:
                        served[0] += 1
                except Exception as error:  # noqa: BLE001 - every failure seen by a client counts
                    with lock:
                        failures.append(f"{path}: {error!r}")
                    conn.close()
                    conn = connect(timeout=60)
                time.sleep(max(0.0, 0.125 - (time.monotonic() - began)))
            conn.close()

        clients = [threading.Thread(target=client, args=(i, i >= 4)) for i in range(6)]
        for c in clients:
            c.start()
        try:
            time.sleep(2)
            # The kill must find a request in flight at replica 1, however fast the machine
            # paints: the replica is stopped (with whatever it was painting) until nginx
            # has handed it a request it has not read, then killed, as `run-local.sh kill 1`
            # would.
            with open(os.path.join(FRONT["dir"], "replica-1.pid"), encoding="ascii") as f:
                pid = int(f.read())
            os.kill(pid, signal.SIGSTOP)
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline and not unread_requests(replica_port(1)):
                time.sleep(0.02)
            in_flight = unread_requests(replica_port(1))
            before_kill = served[0]
            os.kill(pid, signal.SIGKILL)
            self.assertGreater(in_flight, 0, "nginx never sent replica 1 a request")
            # Two seconds down, and until the other replica has answered something.
            time.sleep(2)
            deadline = time.monotonic() + 30
            while served[0] == before_kill and time.monotonic() < deadline:
                time.sleep(0.1)
            during_outage = served[0] - before_kill
            run_local("revive", "1")
            revived_at = served[0]
            # nginx tries the revived replica again once its fail_timeout (5 s) is over;
            # the load goes on until the new process has answered some of it (30 s at most;
            # the test's own questions to it are left out).
            own = ('route="/metrics"', 'route="/readyz"')
            deadline = time.monotonic() + 30
            while (time.monotonic() < deadline
                   and replica_counter(1, "pistra_http_requests_total", own) < 5):
                time.sleep(0.5)
            taken_back = replica_counter(1, "pistra_http_requests_total", own)
        finally:
            stop.set()
            for c in clients:
                c.join()
        with open(os.path.join(FRONT["dir"], "error.log"), encoding="utf-8") as f:
            cut_off = sum("while reading response header from upstream" in line for line in f)
        print(f"load: {served[0]} answered, {len(failures)} failed; {during_outage} answered "
              f"while replica 1 was down, {served[0] - revived_at} after it came back "
              f"(replica 1 answered {taken_back} of them); {cut_off} lost their connection to "
              f"a replica and went to the other")
        self.assertEqual(failures, [])
        self.assertGreater(cut_off, 0)
        self.assertGreater(before_kill, 0)
        self.assertGreater(during_outage, 0)
        self.assertGreaterEqual(taken_back, 5)

    def test_5_idle_and_slow_clients_stay_with_nginx(self):
        # More idle connections than the replicas together would hold (128 each), and one
        # client that never finishes its request.
        idle = []
        try:
            for _ in range(300):
                idle.append(socket.create_connection(("127.0.0.1", FRONT["port"]), timeout=30))
            slow = tls_socket()
            idle.append(slow)
            slow.sendall(b"GET /api/order HTTP/1.1\r\nHost: loc")
            answers = pipelined(["/api/order", "/api/check?pn=1500D01-01A"])
            self.assertEqual([a[0] for a in answers], [200, 200])
        finally:
            for s in idle:
                s.close()

    def test_6_drawing_rate_is_limited_per_client(self):
        # Far more than the burst of cached drawings at once on one connection: nginx refuses
        # what exceeds the client's rate with 429 in the replicas' JSON shape.
        path = "/api/drawing.dxf?pn=1500D02-02A&units=mm&stroke=full"
        answers = pipelined([path] * (3 * (DRAWING_BURST + DRAWING_RATE)))
        statuses = [a[0] for a in answers]
        self.assertEqual(set(statuses) - {200, 429}, set(), statuses)
        refused = [a for a in answers if a[0] == 429]
        self.assertGreater(len(refused), 0, "no request was refused")
        self.assertGreater(statuses.count(200), 0)
        _, headers, body = refused[0]
        self.assertIn("text", json.loads(body)["error"])
        self.assertIn("retry-after", headers)
        self.assertIn("x-content-type-options", headers)
        # Routes other than drawings are not limited.
        self.assertEqual(get("/api/options")[0], 200)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--run-local", required=True)
    parser.add_argument("--server", required=True)
    parser.add_argument("--data", required=True)
    args = parser.parse_args()
    if not (shutil.which("nginx") or os.path.exists("/usr/sbin/nginx")):
        print("SKIPPED: nginx is not installed (scripts/deps installs it)")
        return SKIPPED
    if not shutil.which("openssl"):
        print("SKIPPED: openssl is not installed (scripts/deps installs it)")
        return SKIPPED
    started = subprocess.run(
        [args.run_local, "start", "-n", "2", "--threads", "2", "--server", args.server,
         "--data", args.data, "--rate", str(DRAWING_RATE), "--burst", str(DRAWING_BURST)],
        capture_output=True, text=True, timeout=300)
    if started.returncode != 0:
        print(started.stdout, started.stderr)
        return 1
    found = dict(re.findall(r"^(RUN_DIR|URL)=(.*)$", started.stdout, re.M))
    FRONT["dir"] = found["RUN_DIR"]
    FRONT["port"] = urllib.parse.urlsplit(found["URL"]).port
    FRONT["script"] = args.run_local
    try:
        result = unittest.main(argv=[sys.argv[0], "-v"], exit=False).result
        ok = result.wasSuccessful()
        if not ok:
            for name in ("error.log", "replica-1.log", "replica-2.log"):
                path = os.path.join(FRONT["dir"], name)
                if os.path.exists(path):
                    print(f"--- {name} (last lines)")
                    print("".join(open(path, errors="replace").readlines()[-20:]))
    finally:
        subprocess.run([args.run_local, "stop", "--dir", FRONT["dir"]], timeout=120)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
