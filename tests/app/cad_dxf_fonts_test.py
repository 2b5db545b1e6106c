#!/usr/bin/env python3
"""Every offered CAD DXF, measured in the text style's real font as a CAD program sets it.

pistra-cli draws every offered part number as a CAD DXF (inches; a sample in millimetres).
For each file the text style's font is looked up with fontconfig (arial.ttf is served by its
metric-compatible stand-in) and read with fontTools: a TEXT is as high as the font's capital
letters (OS/2 sCapHeight), as wide as its advances at that scale times the style's width
factor. Then
  - every text of the title block lies inside the block's frame, clear of its right edge;
  - every text's box (descenders to capitals, start to end) lies inside $EXTMIN/$EXTMAX;
  - $PLIMMIN/$PLIMMAX are the default sheet (Letter in inches, A4 in millimetres), and
    $LIMMIN/$LIMMAX that sheet at a scale, around the extents.

usage: cad_dxf_fonts_test.py PISTRA_CLI CATALOGUE
"""
import os
import subprocess
import sys
import tempfile
import unittest

from fontTools.ttLib import TTFont

CLI, CATALOGUE = sys.argv[1], sys.argv[2]
TOLERANCE = 1e-6


def groups(path):
    """(code, value) pairs of a DXF file."""
    with open(path, "rb") as f:
        lines = f.read().decode("cp1252").split("\r\n")
    return [(int(lines[i]), lines[i + 1]) for i in range(0, len(lines) - 1, 2)]


def entities_of(pairs):
    """Header variables, style table entries and entities, each as dicts of code: [values]."""
    header, styles, entities = {}, [], []
    section, current, variable = None, None, None
    for code, value in pairs:
        if code == 0:
            if current is not None:
                (styles if current["0"] == ["STYLE"] else entities).append(current)
            current = None
            if value in ("SECTION", "ENDSEC", "EOF", "TABLE", "ENDTAB"):
                continue
            if section in ("ENTITIES",) or value == "STYLE":
                current = {"0": [value]}
            continue
        if code == 2 and current is None and value in ("HEADER", "TABLES", "ENTITIES"):
            section = value
            continue
        if section == "HEADER":
            if code == 9:
                variable = value
                header[variable] = []
            elif variable is not None and code in (10, 20, 40, 70, 1, 3, 7):
                header[variable].append(value)
            continue
        if current is not None:
            current.setdefault(str(code), []).append(value)
    return header, styles, entities


class Font:
    """A TrueType font's metrics as a CAD program uses them for TEXT entities."""

    def __init__(self, name):
        path = subprocess.run(["fc-match", "-f", "%{file}", name.rsplit(".", 1)[0]],
                              check=True, capture_output=True, text=True).stdout
        font = TTFont(path)
        self.path = path
        self.cmap = font.getBestCmap()
        self.hmtx = font["hmtx"]
        self.cap = font["OS/2"].sCapHeight
        self.descent = -font["hhea"].descent
        self.missing = self.hmtx[".notdef"][0]

    def width(self, text, height, factor):
        text = text.replace("%%C", "\u00d8").replace("%%c", "\u00d8")
        units = 0
        for ch in text:
            glyph = self.cmap.get(ord(ch))
            units += self.hmtx[glyph][0] if glyph else self.missing
        return units / self.cap * height * factor


FONTS = {}


def font(name):
    if name not in FONTS:
        FONTS[name] = Font(name)
    return FONTS[name]


def number(e, code, i=0):
    return float(e[str(code)][i])


def text_box(e, style):
    """The box of a TEXT as the program sets it: x0, y0, x1, y1."""
    height = number(e, 40)
    f = font(style["3"][0])
    width = f.width(e["1"][0], height, float(style.get("41", ["1"])[0]))
    h = int(float(e.get("72", ["0"])[0]))
    v = int(float(e.get("73", ["0"])[0]))
    if h == 0 and v == 0:
        x, y = number(e, 10), number(e, 20)
    else:
        x, y = number(e, 11), number(e, 21)
    left = x - {0: 0, 1: width / 2, 2: width}[h]
    baseline = {0: y, 1: y, 2: y - height / 2, 3: y - height}[v]
    return left, baseline - f.descent / f.cap * height, left + width, baseline + height


class CadDxfInRealFonts(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.files = {}
        for units in ("in", "mm"):
            out = os.path.join(cls.tmp.name, units)
            args = [CLI, "--data", CATALOGUE, "batch", "--out", out, "--formats", "dxf-cad",
                    "--units", units, "--jobs", "2", "--quiet"]
            if units == "in":
                args.append("--offered")
                run = subprocess.run(args, capture_output=True, text=True)
            else:
                # Millimetres: a sample of every mount family and the accessories.
                sample = "1500D01-01A\n0313D01-01A\n3000D01-12A\n3000D02-06A\n1062DH3-02A\nM129003\nM117008\n"
                run = subprocess.run(args + ["-"], input=sample, capture_output=True, text=True)
            assert run.returncode == 0, run.stderr
            cls.files[units] = sorted(os.path.join(out, n) for n in os.listdir(out)
                                      if n.endswith(".cad.dxf"))

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def check_file(self, path, units, failures):
        header, styles, entities = entities_of(groups(path))
        style = {s["2"][0]: s for s in styles}["STANDARD"]
        name = os.path.basename(path)
        frame = [e for e in entities if e["0"] == ["LINE"] and e["8"] == ["TITLE"]]
        if not frame:
            failures.append("%s: no title block" % name)
            return
        right = max(max(number(e, 10), number(e, 11)) for e in frame)
        left = min(min(number(e, 10), number(e, 11)) for e in frame)
        ext = [float(v) for v in header["$EXTMIN"][:2] + header["$EXTMAX"][:2]]
        for e in entities:
            if e["0"] != ["TEXT"]:
                continue
            x0, y0, x1, y1 = text_box(e, style)
            if e["8"] == ["TITLE"] and not (left < x0 and x1 < right):
                failures.append("%s: %r runs %.3f past the frame" % (name, e["1"][0], x1 - right))
            if (x0 < ext[0] - TOLERANCE or y0 < ext[1] - TOLERANCE or
                    x1 > ext[2] + TOLERANCE or y1 > ext[3] + TOLERANCE):
                failures.append("%s: %r (%.3f %.3f %.3f %.3f) outside the extents %s"
                                % (name, e["1"][0], x0, y0, x1, y1, ext))
        sheet = (11, 8.5) if units == "in" else (297, 210)
        plim = [float(v) for v in header.get("$PLIMMIN", []) + header.get("$PLIMMAX", [])]
        if plim != [0, 0, sheet[0], sheet[1]]:
            failures.append("%s: paper limits %s, not the sheet %s" % (name, plim, sheet))
            return
        lim = [float(v) for v in header["$LIMMIN"] + header["$LIMMAX"]]
        scale = (lim[2] - lim[0]) / sheet[0]
        if (abs((lim[3] - lim[1]) / sheet[1] - scale) > 1e-4 or lim[0] > ext[0] or
                lim[1] > ext[1] or lim[2] < ext[2] or lim[3] < ext[3]):
            failures.append("%s: limits %s are not the sheet around the extents %s"
                            % (name, lim, ext))

    def test_texts_inside_frames_and_extents_on_the_sheet(self):
        for units in ("in", "mm"):
            with self.subTest(units=units):
                self.assertGreater(len(self.files[units]), 5 if units == "mm" else 2000)
                failures = []
                for path in self.files[units]:
                    self.check_file(path, units, failures)
                self.assertEqual(failures[:20], [], "%d faults" % len(failures))

    def test_font_is_the_real_one(self):
        # The metrics come from a font file, not from the program's own table.
        f = font("arial.ttf")
        self.assertTrue(f.path.endswith(".ttf"), f.path)
        self.assertGreater(f.cap, 0)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
