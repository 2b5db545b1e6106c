#!/usr/bin/python3
"""pistra-cli catalog-check fails, naming each thing that is missing or wrong, on a copy of the
shipped catalogue from which several things a drawing needs were taken, one of each kind.

    catalog_check_test.py PISTRA_CLI CATALOG_FOLDER
"""

import os
import shutil
import subprocess
import sys
import tempfile


def read_lines(folder, name):
    with open(os.path.join(folder, name), "rb") as f:
        return f.read().decode("cp1252").split("\r\n")[:-1]


def write_lines(folder, name, lines):
    with open(os.path.join(folder, name), "wb") as f:
        f.write("".join(line + "\r\n" for line in lines).encode("cp1252"))


def drop_record(name, key):
    """Removes the two-line record whose key line is `key`."""
    def edit(folder):
        lines = read_lines(folder, name)
        i = lines.index(key)
        write_lines(folder, name, lines[:i] + lines[i + 2:])
    return edit


def drop_shape(name):
    """Removes a shape from its name line to its end record."""
    def edit(folder):
        lines = read_lines(folder, "FINAL.QZW")
        i = lines.index(name)
        j = lines.index("0 0 0", i)
        write_lines(folder, "FINAL.QZW", lines[:i] + lines[j + 1:])
    return edit


def drop_entry(part):
    """Removes the "All Accessories" record (key line ALL, entry line) of an accessory."""
    def edit(folder):
        lines = read_lines(folder, "vacc.DAT")
        i = next(n for n, line in enumerate(lines) if line.startswith(part + " "))
        write_lines(folder, "vacc.DAT", lines[:i - 1] + lines[i + 1:])
    return edit


def drop_entry_line(name, start):
    def edit(folder):
        lines = read_lines(folder, name)
        write_lines(folder, name, [line for line in lines if not line.startswith(start)])
    return edit


def main_value(key, index, value):
    """Sets one number of a main record's data line."""
    def edit(folder):
        lines = read_lines(folder, "CYLINFO1.DAT")
        i = next(n for n, line in enumerate(lines) if line.split(" ")[0] == key)
        values = lines[i + 1].split(" ")
        values[index] = value
        lines[i + 1] = " ".join(values)
        write_lines(folder, "CYLINFO1.DAT", lines)
    return edit


def head_value(key, index, value):
    """Sets one number of an H or C record."""
    def edit(folder):
        lines = read_lines(folder, "CYLINFO1.DAT")
        i = lines.index(key)
        values = lines[i + 1].split(" ")
        values[index] = value
        lines[i + 1] = " ".join(values)
        write_lines(folder, "CYLINFO1.DAT", lines)
    return edit


def replace_text(name, old, new):
    def edit(folder):
        lines = read_lines(folder, name)
        write_lines(folder, name, [line.replace(old, new) for line in lines])
    return edit


def long_rod_extension(key):
    """Gives a main record a rod extension as long as its thread: a thread extension would
    then stretch the rod behind the shoulder."""
    def edit(folder):
        lines = read_lines(folder, "CYLINFO1.DAT")
        i = next(n for n, line in enumerate(lines) if line.split(" ")[0] == key)
        values = lines[i + 1].split(" ")
        values[3] = values[2]
        lines[i + 1] = " ".join(values)
        write_lines(folder, "CYLINFO1.DAT", lines)
    return edit


# clang-format off
CASES = [
    # name                          edit                                        expected in the report
    ("crimp ring shape removed",    drop_shape("CRMPK"),                        "FINAL.QZW has no CRMPK"),
    ("cap record removed",          drop_record("CYLINFO1.DAT", "CKE"),         "CYLINFO1.DAT has no CKE"),
    ("side-ports record removed",   drop_record("CYLINFO1.DAT", "1500D0150 KN KQ S"), "1500D01-12A-50: refused with error 2"),
    ("rod clevis entry removed",    drop_entry("M127006"),                      "vacc.DAT has no ALL entry for the accessory M127006"),
    ("jam nut removed",             drop_record("NUT.DAT", "J0190 #10-32 UNF"), "NUT.DAT has no J0190"),
    ("error text removed",          drop_record("erLEADER.DAT", "ERR14"),       "erLEADER.DAT has no ERR14"),
    ("leader list removed",         drop_entry_line("LEADERS1.DAT", "1062D05,"), "LEADERS1.DAT has no 1062D05"),
    ("option code removed",         drop_entry_line("optcdes.dat", "04-5"),     "optcdes.dat has no option code for the options 5"),
    ("rod extension past 3/4 thread", long_rod_extension("0750D01"),            "0750D01: the rod end stretches"),
    ("vent hole off the tube",      main_value("1062R01", 6, "-9"),             "1062R01: the vent hole"),
    ("port beyond the head body",   head_value("HFN", 7, "0.2"),                "1250D01: note 0 \"1/8 NPT\" points at a port at 0.2"),
    ("sizing record removed",       drop_record("SIZING.DAT", "1062D05"),       "SIZING.DAT has no record for 1062D05"),
    ("spring forces left out",      replace_text("SIZING.DAT", "20 250 3.5 8 ", "20 250 0 0 "),
                                    "a spring cylinder without spring forces"),
    ("note without its feature",    replace_text("LEADERS1.DAT", "0875D01,0,", "0875D01,5,Rear Pilot,0,"),
                                    "0875D01: note 5 \"Rear Pilot\" points at a rear pilot the cap lacks"),
]
# clang-format on


def run(cli, folder):
    done = subprocess.run([cli, "--data", folder, "catalog-check"], capture_output=True,
                          text=True, encoding="cp1252")
    return done.returncode, done.stdout + done.stderr


def main(cli, catalog):
    with tempfile.TemporaryDirectory() as folder:
        for f in os.listdir(catalog):
            shutil.copy(os.path.join(catalog, f), folder)
        for _, edit, _ in CASES:
            edit(folder)
        code, report = run(cli, folder)
    failures = [f"{name}: the report lacks {expected!r}" for name, _, expected in CASES
                if expected not in report]
    if code != 1:
        failures.append(f"exit code {code} instead of 1")
    for f in failures:
        print(f)
    if failures:
        print(report[-3000:])
    print(f"{len(CASES) - len(failures)} of {len(CASES)} faults reported")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
