#!/usr/bin/env python3
"""pistra-cli check-shards against shards drawn by pistra-cli batch --shard K/N: the shards of
one batch pass; each way a run goes wrong fails with exit 1 and a line naming the fault.

Usage: check_shards_test.py PISTRA_CLI CATALOGUE
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CLI, CATALOGUE = sys.argv[1], sys.argv[2]
SHARDS = 3


def batch(data, out, shard, listing, *extra):
    return subprocess.run([CLI, "--data", data, "batch", listing, "--out", out, "--shard", shard,
                           "--jobs", "2", "--quiet", *extra], capture_output=True, text=True)


def check(data, folders, listing, *extra):
    return subprocess.run([CLI, "--data", data, "check-shards", *folders, "--list", listing,
                           "--jobs", "2", *extra], capture_output=True, text=True)


class CheckShards(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="pistra-check-shards-")
        # A list with accepted and refused part numbers, so rows of both kinds are compared.
        cls.listing = os.path.join(cls.scratch, "list.txt")
        parts = [f"1500D0{b}-0{s}A" for b in range(1, 6) for s in range(1, 4)]
        with open(cls.listing, "w") as f:
            f.write("\n".join(parts + ["9999D01-01A", "1500D01-01A-99"]) + "\n")
        # The catalogue with one byte changed, as a catalogue update half-way through a run.
        cls.changed = os.path.join(cls.scratch, "changed-catalogue")
        shutil.copytree(CATALOGUE, cls.changed)
        name = sorted(n for n in os.listdir(cls.changed) if n.upper().endswith(".DAT"))[0]
        with open(os.path.join(cls.changed, name), "rb+") as f:
            data = bytearray(f.read())
            data[-3] = ord("7") if data[-3] != ord("7") else ord("8")
            f.seek(0)
            f.write(data)
        cls.good = os.path.join(cls.scratch, "good")
        for k in range(1, SHARDS + 1):
            drawn = batch(CATALOGUE, os.path.join(cls.good, f"shard-{k}"), f"{k}/{SHARDS}",
                          cls.listing)
            assert drawn.returncode in (0, 1), drawn.stderr

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)

    def copy(self, name):
        folder = os.path.join(self.scratch, name)
        shutil.copytree(self.good, folder)
        return folder

    def folders(self, top):
        return [os.path.join(top, f"shard-{k}") for k in range(1, SHARDS + 1)]

    def test_the_shards_of_one_batch_pass(self):
        done = check(CATALOGUE, self.folders(self.good), self.listing)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn(f"{SHARDS} shards hold the 17 entries of the batch once each",
                      done.stdout)
        self.assertEqual(done.stderr, "")

    def test_each_fault_is_found_and_named(self):
        def missing(top):
            shutil.rmtree(os.path.join(top, "shard-2"))
            os.makedirs(os.path.join(top, "shard-2"))

        def twice(top):
            # Every pod drew shard 1, each into its own folder.
            for k in range(2, SHARDS + 1):
                shutil.rmtree(os.path.join(top, f"shard-{k}"))
                shutil.copytree(os.path.join(top, "shard-1"), os.path.join(top, f"shard-{k}"))

        def unfinished(top):
            os.remove(os.path.join(top, "shard-3", "manifest.csv"))

        def torn(top):
            shard = os.path.join(top, "shard-2")
            shutil.rmtree(shard)
            drawn = batch(self.changed, shard, f"2/{SHARDS}", self.listing)
            self.assertIn(drawn.returncode, (0, 1), drawn.stderr)

        def changed_byte(top):
            shard = os.path.join(top, "shard-1")
            name = sorted(n for n in os.listdir(shard) if n.endswith(".dxf"))[0]
            with open(os.path.join(shard, name), "rb+") as f:
                f.seek(100)
                byte = f.read(1)
                f.seek(100)
                f.write(b"X" if byte != b"X" else b"Y")

        def stray(top):
            with open(os.path.join(top, "shard-1", "1500D09-09A.dxf"), "w") as f:
                f.write("0\nEOF\n")

        cases = [
            ("a missing shard", missing, "is in no shard"),
            ("a shard drawn into every folder", twice, "times, in"),
            ("a shard that did not finish", unfinished, "no manifest.csv"),
            ("a torn catalogue", torn, "catalogue revisions, not one"),
            ("one changed byte", changed_byte, "differs from the whole batch's at byte 100"),
            ("a file no manifest names", stray, "is named by no row"),
        ]
        for name, spoil, said in cases:
            with self.subTest(name):
                top = self.copy(name.replace(" ", "-"))
                spoil(top)
                done = check(CATALOGUE, self.folders(top), self.listing)
                self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
                self.assertIn(said, done.stderr)
                self.assertNotIn("shards hold", done.stdout)

    def test_shards_of_another_catalogue_fail(self):
        top = os.path.join(self.scratch, "other")
        for k in range(1, SHARDS + 1):
            drawn = batch(self.changed, os.path.join(top, f"shard-{k}"), f"{k}/{SHARDS}",
                          self.listing)
            self.assertIn(drawn.returncode, (0, 1), drawn.stderr)
        done = check(CATALOGUE, self.folders(top), self.listing)
        self.assertEqual(done.returncode, 1)
        self.assertIn("the catalogue in", done.stderr)
        # The same shards against the catalogue they were drawn from pass.
        self.assertEqual(check(self.changed, self.folders(top), self.listing).returncode, 0)

    def test_options_unlike_the_shards_fail(self):
        done = check(CATALOGUE, self.folders(self.good), self.listing, "--units", "mm")
        self.assertEqual(done.returncode, 1)
        self.assertIn("is drawn", done.stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
