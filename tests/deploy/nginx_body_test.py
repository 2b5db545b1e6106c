#!/usr/bin/env python3
"""Request bodies and the nginx front (deploy/nginx/pistra.conf): a client that hides whole
requests in the bodies of its own GET and HEAD requests, while other clients ask at the same
time, gets one answer per request it made, and no other client is given an answer to
someone else's request, neither from a replica nor from the front's cache. The front passes no
body on to a replica at all: a recording replica, started by the same script in place of
pistra-server, shows what the replicas receive.

    nginx_body_test.py --run-local deploy/run-local.sh --server PROGRAM --data CATALOGUE

Exits 77 (skipped) where nginx is not installed. Run with --listen ADDR:PORT (as run-local.sh
starts a replica) it is the recording replica.
"""

import argparse
import http.client
import json
import os
import re
import shutil
import socket
import ssl
import subprocess
import sys
import threading
import unittest
import urllib.parse

SKIPPED = 77
TLS = ssl._create_unverified_context()  # the run's certificate is made for the run

FRONTS = {}  # "real" and "recording": run folder and port, filled in by main()

# Requests hidden in a body: were they ever read as requests, a victim would get a PNG or the
# metrics, or the recording replica would see them.
HIDDEN = (b"GET /api/drawing.png?pn=1500D01-01A HTTP/1.1\r\nHost: a\r\n\r\n"
          b"GET /api/drawing.png?pn=1500D02-01A HTTP/1.1\r\nHost: a\r\n\r\n"
          b"GET /metrics HTTP/1.1\r\nHost: a\r\n\r\n")


def start_front(run_local, server, data):
    started = subprocess.run(
        [run_local, "start", "-n", "2", "--threads", "2", "--server", server, "--data", data,
         # This test is about bodies, not the rate limit (which has its own test).
         "--rate", "10000", "--burst", "10000"],
        capture_output=True, text=True, timeout=300)
    if started.returncode != 0:
        raise RuntimeError(started.stdout + started.stderr)
    found = dict(re.findall(r"^(RUN_DIR|URL)=(.*)$", started.stdout, re.M))
    return {"dir": found["RUN_DIR"], "port": urllib.parse.urlsplit(found["URL"]).port}


def tls_socket(front):
    raw = socket.create_connection(("127.0.0.1", front["port"]), timeout=60)
    return TLS.wrap_socket(raw, server_hostname="localhost")


def read_answers(sock, count, heads=()):
    """`count` answers from `sock`: (status, lower-cased headers, body); the answers whose
    positions are in `heads` answer a HEAD and carry no body."""
    buffer = b""
    answers = []
    while len(answers) < count:
        while b"\r\n\r\n" not in buffer:
            chunk = sock.recv(65536)
            if not chunk:
                return answers
            buffer += chunk
        head, buffer = buffer.split(b"\r\n\r\n", 1)
        lines = head.decode("latin-1").split("\r\n")
        status = int(lines[0].split()[1])
        headers = {}
        for line in lines[1:]:
            name, _, value = line.partition(":")
            headers[name.strip().lower()] = value.strip()
        length = 0 if len(answers) in heads else int(headers.get("content-length", "0"))
        if "chunked" in headers.get("transfer-encoding", "") and len(answers) not in heads:
            body = b""
            while True:
                while b"\r\n" not in buffer:
                    buffer += sock.recv(65536)
                size_line, buffer = buffer.split(b"\r\n", 1)
                size = int(size_line.split(b";")[0], 16)
                while len(buffer) < size + 2:
                    buffer += sock.recv(65536)
                body += buffer[:size]
                buffer = buffer[size + 2:]
                if size == 0:
                    break
        else:
            while len(buffer) < length:
                chunk = sock.recv(65536)
                if not chunk:
                    break
                buffer += chunk
            body, buffer = buffer[:length], buffer[length:]
        answers.append((status, headers, body))
    return answers


def smuggling_requests(method, path):
    return (f"{method} {path} HTTP/1.1\r\nHost: localhost\r\n"
            f"Content-Length: {len(HIDDEN)}\r\n\r\n").encode() + HIDDEN


class Front(unittest.TestCase):
    def test_1_bodies_hide_no_requests_from_concurrent_clients(self):
        front = FRONTS["real"]
        part_numbers = [f"1500D{(i % 6) + 1:02d}-{(i // 6) + 1:02d}A" for i in range(24)]
        wrong = []
        lock = threading.Lock()

        def note(text):
            with lock:
                wrong.append(text)

        def smuggler(method):
            # One connection, request after request, each with its hidden requests.
            sock = tls_socket(front)
            try:
                for i in range(30):
                    pn = part_numbers[i % len(part_numbers)]
                    sock.sendall(smuggling_requests(method, f"/api/check?pn={pn}"))
                    answers = read_answers(sock, 1, heads=(0,) if method == "HEAD" else ())
                    if len(answers) != 1 or answers[0][0] not in (200, 400):
                        note(f"{method} smuggler: {answers!r:.200}")
                        return
                    if method == "GET" and answers[0][0] == 200:
                        got = json.loads(answers[0][2]).get("partNumber")
                        if got != pn:
                            note(f"{method} smuggler asked {pn}, got {got}")
                    if answers[0][0] == 400:  # refused: the front closes, start again
                        sock.close()
                        sock = tls_socket(front)
                # Nothing more comes: no answer to a hidden request is waiting.
                sock.sendall(b"GET /healthz HTTP/1.1\r\nHost: localhost\r\n\r\n")
                last = read_answers(sock, 1)
                if not last or last[0][0] != 200 or b'"status":"ok"' not in last[0][2]:
                    note(f"{method} smuggler's last answer: {last!r:.200}")
            finally:
                sock.close()

        def victim(index):
            conn = http.client.HTTPSConnection("127.0.0.1", front["port"], timeout=60,
                                               context=TLS)
            try:
                for round_ in range(2):  # the second round of drawings comes from the cache
                    for k in range(6):
                        pn = part_numbers[(index * 5 + k) % len(part_numbers)]
                        path = (f"/api/check?pn={pn}" if k % 2 == 0
                                else f"/api/drawing.svg?pn={pn}&size={320 + index}x200")
                        conn.request("GET", path)
                        answer = conn.getresponse()
                        body = answer.read()
                        kind = answer.getheader("Content-Type", "")
                        if answer.status != 200:
                            note(f"victim {path}: {answer.status}")
                        elif path.startswith("/api/check"):
                            if json.loads(body).get("partNumber") != pn:
                                note(f"victim {path} got {body[:80]!r}")
                        elif (not kind.startswith("image/svg+xml")
                              or f'filename="{pn}.svg"' not in
                              answer.getheader("Content-Disposition", "")):
                            note(f"victim {path} round {round_} got {kind} "
                                 f"{answer.getheader('Content-Disposition')}")
            finally:
                conn.close()

        def guarded(work, *args):
            def run():
                try:
                    work(*args)
                except Exception as error:  # a wrong answer may not even parse
                    note(f"{work.__name__}{args}: {error!r}")
            return threading.Thread(target=run)

        threads = [guarded(smuggler, m) for m in ("GET", "HEAD")]
        threads += [guarded(victim, i) for i in range(12)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual(wrong, [])
        # No replica ever drew a PNG: the hidden requests were never read as requests.
        for i in (1, 2):
            with open(os.path.join(front["dir"], f"replica-{i}.port"), encoding="ascii") as f:
                port = int(f.read())
            conn = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
            conn.request("GET", "/metrics")
            text = conn.getresponse().read().decode()
            conn.close()
            self.assertIn('pistra_drawings_built_total{format="png"} 0\n', text)

    def test_2_the_front_passes_no_body_on(self):
        front = FRONTS["recording"]
        cases = [
            smuggling_requests("GET", "/api/check?pn=1500D01-01A"),
            smuggling_requests("HEAD", "/healthz"),
            smuggling_requests("GET", "/api/drawing.svg?pn=1500D01-01A"),
            b"GET /healthz HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: chunked\r\n\r\n"
            + f"{len(HIDDEN):x}\r\n".encode() + HIDDEN + b"\r\n0\r\n\r\n",
            smuggling_requests("POST", "/api/check?pn=1500D01-01A"),
        ]
        for sent in cases:
            with self.subTest(sent=sent[:40]):
                sock = tls_socket(front)
                try:
                    sock.sendall(sent)
                    head = sent.startswith(b"HEAD")
                    answers = read_answers(sock, 1, heads=(0,) if head else ())
                    self.assertEqual(len(answers), 1)
                    self.assertEqual(answers[0][0], 200)
                finally:
                    sock.close()
        seen = recorded(front)
        self.assertTrue(seen, "the recording replicas saw no request")
        for request in seen:
            with self.subTest(request=request[:80]):
                head, _, body = request.partition(b"\r\n\r\n")
                self.assertEqual(body, b"")
                self.assertNotRegex(head.lower(), rb"\r\n(content-length: *[1-9]|transfer-encoding)")
                self.assertNotIn(b"/api/drawing.png", request)


def recorded(front):
    seen = []
    for i in (1, 2):
        path = os.path.join(front["dir"], f"replica-{i}.log")
        with open(path, "rb") as f:
            for block in f.read().split(b"\n=== request\n")[1:]:
                seen.append(block)
    return seen


def recording_replica(listen):
    """A replica that answers every request 200 and writes each request it reads, head and
    the body its head announces, to standard output, the replica's log."""
    host, port = listen.rsplit(":", 1)
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind((host, int(port)))
    server.listen(64)
    out = sys.stdout.buffer
    lock = threading.Lock()

    def serve(conn):
        buffer = b""
        with conn:
            while True:
                while b"\r\n\r\n" not in buffer:
                    chunk = conn.recv(65536)
                    if not chunk:
                        return
                    buffer += chunk
                head, buffer = buffer.split(b"\r\n\r\n", 1)
                match = re.search(rb"\r\ncontent-length: *(\d+)", head, re.I)
                length = int(match.group(1)) if match else 0
                while len(buffer) < length:
                    chunk = conn.recv(65536)
                    if not chunk:
                        break
                    buffer += chunk
                body, buffer = buffer[:length], buffer[length:]
                if re.search(rb"\r\ntransfer-encoding:", head, re.I):
                    body += b"(chunked) " + buffer
                    buffer = b""
                path = head.split(b" ")[1]
                if path not in (b"/readyz", b"/healthz") or body or length:
                    with lock:
                        out.write(b"\n=== request\n" + head + b"\r\n\r\n" + body)
                        out.flush()
                answer = b'{"status":"ok"}'
                conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                             b"Content-Length: " + str(len(answer)).encode() + b"\r\n\r\n" +
                             (b"" if head.startswith(b"HEAD") else answer))

    while True:
        conn, _ = server.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


def main():
    if "--listen" in sys.argv:
        recording_replica(sys.argv[sys.argv.index("--listen") + 1])
        return 0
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
    ok = False
    try:
        FRONTS["real"] = start_front(args.run_local, args.server, args.data)
        FRONTS["recording"] = start_front(args.run_local, os.path.abspath(__file__), args.data)
        result = unittest.main(argv=[sys.argv[0], "-v"], exit=False).result
        ok = result.wasSuccessful()
        if not ok:
            for front in FRONTS.values():
                for name in ("error.log", "replica-1.log", "replica-2.log"):
                    path = os.path.join(front["dir"], name)
                    if os.path.exists(path):
                        print(f"--- {path} (last lines)")
                        print("".join(open(path, errors="replace").readlines()[-20:]))
    finally:
        for front in FRONTS.values():
            subprocess.run([args.run_local, "stop", "--dir", front["dir"]], timeout=120)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
