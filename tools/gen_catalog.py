#!/usr/bin/python3
"""Writes the shipped catalogue (every data file the programs read) from the parameters in
tools/catalog/params.py.

    tools/gen_catalog.py [OUTPUT_FOLDER]     (default: catalog/ beside tools/)
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from catalog.build import Build  # noqa: E402
from catalog.picture import start_picture  # noqa: E402
from catalog.sizing import sizing_lines  # noqa: E402
from catalog.texts import ORDER_LINES, REVISION_LINES, SETTINGS_LINES, error_lines  # noqa: E402


def write_text(folder, name, lines):
    """Windows-1252 text with CR LF line ends, written beside the target and renamed into
    place so that a reader never sees half a file."""
    data = "".join(line + "\r\n" for line in lines).encode("cp1252")
    write_bytes(folder, name, data)


def write_bytes(folder, name, data):
    target = os.path.join(folder, name)
    temporary = target + ".tmp"
    with open(temporary, "wb") as f:
        f.write(data)
    os.replace(temporary, target)


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    folder = argv[1] if len(argv) > 1 else os.path.join(here, "..", "catalog")
    os.makedirs(folder, exist_ok=True)
    build = Build()
    write_text(folder, "CYLINFO1.DAT", build.cylinfo())
    write_text(folder, "LEADERS1.DAT", build.leaders())
    write_text(folder, "erLEADER.DAT", error_lines())
    write_text(folder, "NUT.DAT", build.nuts())
    write_text(folder, "PACCESS.DAT", build.paccess())
    write_text(folder, "vacc.DAT", build.vacc())
    write_text(folder, "optcdes.dat", build.option_codes())
    write_text(folder, "FINAL.QZW", build.lib.records())
    write_text(folder, "order.dat", ORDER_LINES)
    write_text(folder, "SETTINGS.DAT", SETTINGS_LINES)
    write_text(folder, "REVISION.DAT", REVISION_LINES)
    write_bytes(folder, "cad1.bmp", start_picture(build))
    write_text(folder, "SIZING.DAT", sizing_lines(build))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
