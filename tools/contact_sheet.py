#!/usr/bin/python3
"""Draws one picture per mount family (and one per accessory kind) with pistra-cli from the
shipped catalogue and lays them out on one contact sheet, docs/contact-sheet.png.

    tools/contact_sheet.py PISTRA_CLI [OUTPUT_PNG]
"""

import os
import struct
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from catalog.picture import Canvas, text  # noqa: E402

CELL_W, CELL_H, COLUMNS = 720, 450, 4
CAPTION = 26

# clang-format off
SHEET = [
    ("1500D01-02A",    "NOSE MOUNT"),
    ("1500D01-02A-50", "NOSE MOUNT, SIDE PORTS"),
    ("1500D02-02A",    "REAR PIVOT"),
    ("1500D02-02A-20", "REAR PIVOT, PORTS ROTATED"),
    ("1500D03-02A",    "THROUGH ROD"),
    ("1500D04-02A",    "DOUBLE NOSE"),
    ("1500D05-02A",    "FRONT BLOCK"),
    ("1500D06-02A",    "TRUNNION"),
    ("1500DG1-02A",    "CUSHIONED NOSE MOUNT"),
    ("1500DG2-02A",    "CUSHIONED REAR PIVOT"),
    ("1500DH3-02A",    "THROUGH HOLLOW ROD"),
    ("1500D1-04A-02A", "MULTIPOSITION"),
    ("1500N01-02A",    "NON-ROTATING NOSE MOUNT"),
    ("1500N02-02A",    "NON-ROTATING REAR PIVOT"),
    ("1500S01-02A",    "SINGLE ACTING NOSE MOUNT"),
    ("1500S02-02A",    "SINGLE ACTING REAR PIVOT"),
    ("1500R01-02A",    "REVERSE ACTING NOSE MOUNT"),
    ("1500R02-02A",    "REVERSE ACTING REAR PIVOT"),
    ("1500V01-04A",    "VOLUME CHAMBER"),
    ("0313D01-01A",    "SMALLEST BORE"),
    ("M117008",        "NOSE MOUNT BRACKET"),
    ("M127006",        "ROD CLEVIS"),
    ("M129003",        "PIVOT BRACKET"),
    ("M190208",        "HEX NUT"),
]
# clang-format on


def read_png(path):
    """Pixels of an 8-bit RGB or RGBA PNG as rows of RGB bytes."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace:
                raise ValueError(f"{path}: not an 8-bit RGB(A) picture")
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rgb = bytearray(width * 3)
        for i in range(3):
            rgb[i::3] = line[i::bpp]
        rows.append(rgb)
        prev = line
    return rows


def write_png(path, canvas):
    raw = bytearray()
    for y in range(canvas.height):
        raw += b"\0" + canvas.row(y)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(
            ">I", zlib.crc32(kind + body))

    header = struct.pack(">IIBBBBB", canvas.width, canvas.height, 8, 2, 0, 0, 0)
    with open(path + ".tmp", "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))
    os.replace(path + ".tmp", path)


def draw(cli, catalog, part, folder):
    png = os.path.join(folder, part + ".png")
    subprocess.run([cli, "--data", catalog, "draw", part, "--dxf",
                    os.path.join(folder, part + ".dxf"), "--png", png,
                    "--size", f"{CELL_W}x{CELL_H - CAPTION}"],
                   check=True, capture_output=True)
    return read_png(png)


def main(cli, output):
    here = os.path.dirname(os.path.abspath(__file__))
    catalog = os.path.join(here, "..", "catalog")
    rows = (len(SHEET) + COLUMNS - 1) // COLUMNS
    sheet = Canvas(CELL_W * COLUMNS, CELL_H * rows, background=(0, 0, 0))
    with tempfile.TemporaryDirectory() as folder:
        for i, (part, caption) in enumerate(SHEET):
            x0, y0 = (i % COLUMNS) * CELL_W, (i // COLUMNS) * CELL_H
            for y, row in enumerate(draw(cli, catalog, part, folder)):
                sheet.paste(x0, y0 + CAPTION + y, row)
            text(sheet, caption, x0 + CELL_W / 2, y0 + 19, 11, (230, 230, 160), 1.2)
            sheet.paste(x0, y0, bytes((90, 90, 90)) * CELL_W)  # cell borders
            for y in range(y0, y0 + CELL_H):
                sheet.paste(x0, y, bytes((90, 90, 90)))
    write_png(output, sheet)
    print(output)
    return 0


if __name__ == "__main__":
    default = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docs",
                           "contact-sheet.png")
    sys.exit(main(sys.argv[1], sys.argv[2] if len(sys.argv) > 2 else default))
