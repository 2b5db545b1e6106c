#!/usr/bin/python3
"""Reads a DXF file with ezdxf, an independent reader, and lists what it found.

Usage: /usr/bin/python3 dxf_readback.py FILE.dxf

The file is loaded with ezdxf's strict loader (ezdxf.readfile) and audited. When the
loader refuses the file, or the audit reports an error or had to repair anything, the
problems are printed and the exit status is non-zero (2 unreadable, 1 audit).

Otherwise one line per entity of the modelspace, in file order, fields separated by tabs:

    TYPE <tab> LAYER <tab> NUMBERS <tab> TEXT

NUMBERS are blank-separated, rounded to six decimals, and depend on the type:
    LINE    x1 y1 x2 y2                 (start, end)
    ARC     cx cy r start end           (angles in degrees, as stored)
    CIRCLE  cx cy r
    TEXT    x y ax ay height halign valign   (first point, alignment point)
    SOLID   x0 y0 x1 y1 x2 y2 x3 y3
    other   (none)
TEXT is the entity's text (TEXT only), written in Windows-1252 like the DXF file itself.
"""

import sys

import ezdxf


def number(v):
    return format(round(float(v), 6), ".6f")


def xy(point):
    return [number(point[0]), number(point[1])]


def numbers_of(e):
    kind = e.dxftype()
    d = e.dxf
    if kind == "LINE":
        return xy(d.start) + xy(d.end)
    if kind == "ARC":
        return xy(d.center) + [number(d.radius), number(d.start_angle), number(d.end_angle)]
    if kind == "CIRCLE":
        return xy(d.center) + [number(d.radius)]
    if kind == "TEXT":
        align = d.get("align_point", d.insert)
        return (xy(d.insert) + xy(align) +
                [number(d.height), str(d.get("halign", 0)), str(d.get("valign", 0))])
    if kind == "SOLID":
        return xy(d.vtx0) + xy(d.vtx1) + xy(d.vtx2) + xy(d.get("vtx3", d.vtx2))
    return []


def main(argv):
    if len(argv) != 2:
        print("usage: dxf_readback.py FILE.dxf", file=sys.stderr)
        return 2
    try:
        doc = ezdxf.readfile(argv[1])
    except (IOError, ezdxf.DXFError) as err:
        print("unreadable: %s" % err)
        return 2
    auditor = doc.audit()
    if auditor.has_errors or auditor.has_fixes:
        for e in auditor.errors:
            print("audit error %s: %s" % (e.code, e.message))
        for e in auditor.fixes:
            print("audit fix %s: %s" % (e.code, e.message))
        return 1
    out = sys.stdout.buffer
    for e in doc.modelspace():
        text = e.dxf.text if e.dxftype() == "TEXT" else ""
        line = "\t".join([e.dxftype(), e.dxf.layer, " ".join(numbers_of(e)), text])
        out.write(line.encode("cp1252", errors="replace") + b"\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
