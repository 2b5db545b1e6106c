#!/usr/bin/python3
"""The committed catalogue is exactly what the generator writes: regenerate it into a temporary
folder and compare every file byte for byte.

    regenerate_test.py GENERATOR CATALOG_FOLDER
"""

import os
import subprocess
import sys
import tempfile


def listing(folder):
    return sorted(n for n in os.listdir(folder) if not n.startswith("."))


def first_difference(a, b):
    for number, (x, y) in enumerate(zip(a.split(b"\n"), b.split(b"\n")), start=1):
        if x != y:
            return f"line {number}: committed {x[:80]!r}, generated {y[:80]!r}"
    return f"lengths differ: committed {len(a)} bytes, generated {len(b)} bytes"


def main(generator, catalog):
    problems = []
    with tempfile.TemporaryDirectory() as out:
        subprocess.run([sys.executable, generator, out], check=True)
        committed, generated = listing(catalog), listing(out)
        for name in sorted(set(committed) ^ set(generated)):
            where = "only in the committed catalogue" if name in committed else "not committed"
            problems.append(f"{name}: {where}")
        for name in sorted(set(committed) & set(generated)):
            with open(os.path.join(catalog, name), "rb") as f:
                a = f.read()
            with open(os.path.join(out, name), "rb") as f:
                b = f.read()
            if a != b:
                problems.append(f"{name}: {first_difference(a, b)}")
    for p in problems:
        print(p)
    if problems:
        print("catalog/ is out of date: run tools/gen_catalog.py and commit its output")
        return 1
    print(f"{len(committed)} files agree")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
