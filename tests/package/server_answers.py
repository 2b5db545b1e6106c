#!/usr/bin/env python3
"""Starts pistra-server from a folder that holds no catalogue, without --data, on a free
loopback port; checks that it serves the expected catalogue, answers a part number from it
and serves its page (built into the program), then stops it with SIGTERM and expects a clean
exit.

Usage: server_answers.py SERVER EXPECTED_CATALOG_FOLDER
"""
import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import threading
import urllib.request


def main() -> int:
    server, expected = os.path.abspath(sys.argv[1]), sys.argv[2]
    with tempfile.TemporaryDirectory() as here:
        process = subprocess.Popen([server, "--listen", "127.0.0.1:0"], cwd=here,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.PIPE, text=True)
        watchdog = threading.Timer(120, process.kill)
        watchdog.start()
        problems = []
        try:
            first = process.stderr.readline().strip()
            found = re.fullmatch(r"pistra-server: serving (.+) on http://127\.0\.0\.1:(\d+)", first)
            if not found:
                problems.append(f"unexpected first line: {first!r}")
            else:
                served, port = found.group(1), int(found.group(2))
                if os.path.realpath(served) != os.path.realpath(expected):
                    problems.append(f"serves {served}, not {expected}")
                url = f"http://127.0.0.1:{port}/api/check?pn=1500D01-01A"
                with urllib.request.urlopen(url, timeout=60) as answer:
                    body = json.load(answer)
                if body.get("kind") != "cylinder":
                    problems.append(f"check of 1500D01-01A answered {body}")
                with urllib.request.urlopen(f"http://127.0.0.1:{port}/", timeout=60) as page:
                    kind = page.headers.get("Content-Type", "")
                    if not kind.startswith("text/html") or b"<html" not in page.read().lower():
                        problems.append(f"/ is not the page ({kind})")
        finally:
            process.send_signal(signal.SIGTERM)
            rest = process.stderr.read()
            code = process.wait()
            watchdog.cancel()
        if code != 0:
            problems.append(f"exit status {code} after SIGTERM; it said: {rest}")
    for p in problems:
        print(f"FAIL: pistra-server: {p}", file=sys.stderr)
    if not problems:
        print(f"ok: pistra-server served {expected} from another folder and stopped cleanly")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
