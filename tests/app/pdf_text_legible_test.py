#!/usr/bin/env python3
"""Printed drawings are legible: every text's capitals at least 2.5 mm high on every sheet.

pistra-cli writes the PDF and the datasheet of a long and a short cylinder and of an
accessory on every paper size; each character is read back from the page (pdfminer: its font size in points after
every transformation) and measured in its own font's capital height (the OS/2 table's
sCapHeight of the embedded font, or of the installed font of that name where the embedded
subset has none). The smallest capital height on each page must be 2.5 mm or more, and the
drawing must still say its scale (or NOT TO SCALE) and carry its title block.

usage: pdf_text_legible_test.py PISTRA_CLI CATALOGUE
"""
import io
import itertools
import os
import subprocess
import sys
import tempfile
import unittest

from fontTools.ttLib import TTFont
from pdfminer.converter import PDFPageAggregator
from pdfminer.layout import LAParams, LTChar, LTContainer
from pdfminer.pdfinterp import PDFPageInterpreter, PDFResourceManager
from pdfminer.pdfpage import PDFPage

CLI, CATALOGUE = sys.argv[1], sys.argv[2]
MIN_CAP_MM = 2.5
PARTS = ("3000D01-12A", "0313D01-01A", "M129003")  # long, short, accessory
PAPERS = ("letter", "a4", "tabloid", "a3")

CAP_SHARES = {}


def cap_share(font):
    """Capital height over units per em of a pdfminer font, from its OS/2 table."""
    name = font.fontname if isinstance(font.fontname, str) else font.fontname.decode()
    if name in CAP_SHARES:
        return CAP_SHARES[name]
    share = None
    descriptor = getattr(font, "descriptor", {}) or {}
    stream = descriptor.get("FontFile2")
    if stream is not None:
        try:
            tt = TTFont(io.BytesIO(stream.resolve().get_data()))
            if "OS/2" in tt and tt["OS/2"].version >= 2:
                share = tt["OS/2"].sCapHeight / tt["head"].unitsPerEm
        except Exception:  # a subset the reader cannot take: the installed font below
            share = None
    if share is None:
        family = name.split("+", 1)[-1]
        path = subprocess.run(["fc-match", "-f", "%{file}", family], check=True,
                              capture_output=True, text=True).stdout
        tt = TTFont(path)
        share = tt["OS/2"].sCapHeight / tt["head"].unitsPerEm
    CAP_SHARES[name] = share
    return share


def characters(item):
    if isinstance(item, LTChar):
        yield item
    elif isinstance(item, LTContainer):
        for child in item:
            yield from characters(child)


class Aggregator(PDFPageAggregator):
    """The page's layout, each character keeping the font it was set in."""

    def render_char(self, matrix, font, fontsize, scaling, rise, cid, ncs, graphicstate):
        advance = super().render_char(matrix, font, fontsize, scaling, rise, cid, ncs,
                                      graphicstate)
        self.cur_item._objs[-1].pdffont = font
        return advance


def pages(pdf):
    resources = PDFResourceManager()
    device = Aggregator(resources, laparams=LAParams())
    interpreter = PDFPageInterpreter(resources, device)
    with open(pdf, "rb") as f:
        for page in PDFPage.get_pages(f):
            interpreter.process_page(page)
            yield device.get_result()


def smallest_cap_mm(pdf):
    """The smallest capital height of any printed letter or digit, and the page's text."""
    smallest, text = None, []
    for page in pages(pdf):
        for ch in characters(page):
            text.append(ch.get_text())
            if not ch.get_text().strip():
                continue
            cap = ch.size * 25.4 / 72 * cap_share(ch.pdffont)
            smallest = cap if smallest is None else min(smallest, cap)
    return smallest, "".join(text)


class PrintedTextIsLegible(unittest.TestCase):
    def test_every_paper_every_kind_of_part(self):
        with tempfile.TemporaryDirectory() as tmp:
            for part, paper, kind in itertools.product(PARTS, PAPERS + ("auto",),
                                                       ("--pdf", "--datasheet")):
                with self.subTest(part=part, paper=paper, kind=kind):
                    pdf = os.path.join(tmp, "%s-%s%s.pdf" % (part, paper, kind))
                    args = [CLI, "--data", CATALOGUE, "draw", part, kind, pdf]
                    if paper != "auto":
                        args += ["--paper", paper]
                    run = subprocess.run(args, capture_output=True, text=True)
                    self.assertEqual(run.returncode, 0, run.stderr)
                    cap, text = smallest_cap_mm(pdf)
                    self.assertIsNotNone(cap, "no text read back")
                    self.assertGreaterEqual(cap, MIN_CAP_MM, "smallest capitals %.2f mm" % cap)
                    squeezed = text.replace(" ", "").replace("\n", "")
                    self.assertIn(part, squeezed)
                    self.assertTrue("SCALE" in squeezed or "NOTTOSCALE" in squeezed, text)

if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
