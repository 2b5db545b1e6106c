#!/usr/bin/env python3
"""No two printed texts overlap, on any paper size.

pistra-cli writes the PDF (and the datasheet) of one part of each kind of layout: a long
cylinder, a short one whose rear port's note leans from the rear end view towards the side
port's, a rear pivot mount with its pivot pin's note, a hollow rod with its thread note, a
mid-size cylinder and an accessory, in inches and in millimetres, on every paper size (the
automatic sheet, Letter, Tabloid, A4, A3, and the page fitted to the picture, NOT TO SCALE).
Every text is read back from the page (pdfminer, each glyph where it is printed; a text is a
run of glyphs that follow each other on one baseline) and no two texts may overlap: each
box runs from the glyphs' left to their right and from the descenders' foot to the
capitals' top.

usage: pdf_texts_clear_test.py PISTRA_CLI CATALOGUE
"""
import os
import subprocess
import sys
import tempfile
import unittest

from pdfminer.converter import PDFLayoutAnalyzer
from pdfminer.layout import LTChar
from pdfminer.pdfinterp import PDFPageInterpreter, PDFResourceManager
from pdfminer.pdfpage import PDFPage

CLI, CATALOGUE = sys.argv[1], sys.argv[2]
# long, short (rear port's note beside the side port's), rear pivot, hollow rod, mid-size,
# accessory
PARTS = ("3000D01-12A", "0313D01-01A", "0313S02-04A", "1062DH3-02A", "1500D01-01A", "M129003")
PAPERS = ("auto", "letter", "tabloid", "a4", "a3", "fit")
UNITS = ("in", "mm")


class Glyphs(PDFLayoutAnalyzer):
    """Every glyph of a page in the order the page prints them."""

    def __init__(self, rsrcmgr):
        super().__init__(rsrcmgr, laparams=None)
        self.glyphs = []

    def receive_layout(self, ltpage):
        self.glyphs.extend(o for o in ltpage if isinstance(o, LTChar))


def texts_of(path):
    """The page's texts as (string, box): glyphs that follow each other on one baseline."""
    rsrc = PDFResourceManager()
    device = Glyphs(rsrc)
    interpreter = PDFPageInterpreter(rsrc, device)
    pages = []
    with open(path, "rb") as f:
        for page in PDFPage.get_pages(f):
            device.glyphs = []
            interpreter.process_page(page)
            pages.append(device.glyphs)
    result = []
    for glyphs in pages:
        runs = []
        for g in glyphs:
            last = runs[-1][-1] if runs else None
            if (last is not None and abs(g.y0 - last.y0) < 0.05 * g.size
                    and abs(g.size - last.size) < 0.01 and abs(g.x0 - last.x1) < 0.25 * g.size):
                runs[-1].append(g)
            else:
                runs.append([g])
        texts = []
        for run in runs:
            size = run[0].size
            # pdfminer's glyph box is the font size high from the descent down; the capitals
            # reach about seven tenths of it above the baseline.
            box = (min(g.x0 for g in run) + 0.02 * size, min(g.y0 for g in run),
                   max(g.x1 for g in run) - 0.02 * size, max(g.y1 for g in run) - 0.1 * size)
            texts.append(("".join(g.get_text() for g in run), box))
        result.append(texts)
    return result


def overlapping(texts):
    pairs = []
    for i, (a, p) in enumerate(texts):
        for b, q in texts[i + 1:]:
            if p[0] < q[2] and q[0] < p[2] and p[1] < q[3] and q[1] < p[3]:
                pairs.append((a, b))
    return pairs


class PrintedTextsStandClear(unittest.TestCase):
    def test_no_two_texts_overlap_on_any_paper(self):
        checked = 0
        with tempfile.TemporaryDirectory() as work:
            env = dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=work)
            for part in PARTS:
                for units in UNITS:
                    for paper in PAPERS:
                        name = "%s-%s-%s" % (part, units, paper)
                        pdf = os.path.join(work, name + ".pdf")
                        args = [CLI, "--data", CATALOGUE, "draw", part, "--dxf",
                                os.path.join(work, name + ".dxf"), "--units", units, "--pdf", pdf]
                        documents = [pdf]
                        if paper != "auto":
                            args += ["--paper", paper]
                        if paper != "fit":
                            sheet = os.path.join(work, name + "-datasheet.pdf")
                            args += ["--datasheet", sheet]
                            documents.append(sheet)
                        subprocess.run(args, check=True, env=env, stdout=subprocess.DEVNULL)
                        for document in documents:
                            for number, texts in enumerate(texts_of(document), 1):
                                with self.subTest(document=os.path.basename(document), page=number):
                                    self.assertGreater(len(texts), 10)
                                    self.assertEqual(overlapping(texts), [])
                                    checked += 1
        self.assertGreaterEqual(checked, len(PARTS) * len(UNITS) * (2 * len(PAPERS) - 1))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
