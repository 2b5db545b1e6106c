#!/usr/bin/python3
"""Reads a DXF file with ezdxf, an independent reader, and lists what it found.

Usage: /usr/bin/python3 dxf_readback.py [--tables] FILE.dxf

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

With --tables, lines of the same four fields come first, for what CAD programs take from the
HEADER and TABLES sections:
    HEADER  NAME        NUMBERS (codes 10/20 or a number)   TEXT (a text value)
            for $ACADVER (as ezdxf reports the version), $DWGCODEPAGE, $INSUNITS,
            $MEASUREMENT, $EXTMIN, $EXTMAX, $LIMMIN, $LIMMAX, $PLIMMIN, $PLIMMAX, $LTSCALE,
            $TEXTSTYLE, when
            present
    LTYPE   NAME        total dash-or-gap...                description
    LAYER   NAME        colour                              linetype
    STYLE   NAME        height width                        font file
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


HEADER_VARIABLES = ("$DWGCODEPAGE", "$INSUNITS", "$MEASUREMENT", "$EXTMIN", "$EXTMAX",
                    "$LIMMIN", "$LIMMAX", "$PLIMMIN", "$PLIMMAX", "$LTSCALE", "$TEXTSTYLE")


def header_value(value):
    if isinstance(value, str):
        return [], value
    if isinstance(value, (int, float)):
        return [number(value)], ""
    return xy(value), ""


def pattern_of(ltype):
    # R12 pattern tags: 72 alignment, 73 count, 40 total length, 49 one element each.
    tags = ltype.pattern_tags.tags if ltype.pattern_tags else []
    total = [number(t.value) for t in tags if t.code == 40]
    return total + [number(t.value) for t in tags if t.code == 49]


def table_lines(doc):
    yield ["HEADER", "$ACADVER", "", doc.dxfversion]
    for name in HEADER_VARIABLES:
        if name in doc.header:
            numbers, text = header_value(doc.header[name])
            yield ["HEADER", name, " ".join(numbers), text]
    for ltype in doc.linetypes:
        yield ["LTYPE", ltype.dxf.name, " ".join(pattern_of(ltype)), ltype.dxf.description]
    for layer in doc.layers:
        yield ["LAYER", layer.dxf.name, str(layer.dxf.color), layer.dxf.linetype]
    for style in doc.styles:
        yield ["STYLE", style.dxf.name,
               number(style.dxf.height) + " " + number(style.dxf.width), style.dxf.font]


def main(argv):
    tables = len(argv) == 3 and argv[1] == "--tables"
    if tables:
        argv = argv[:1] + argv[2:]
    if len(argv) != 2:
        print("usage: dxf_readback.py [--tables] FILE.dxf", file=sys.stderr)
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
    if tables:
        for fields in table_lines(doc):
            out.write("\t".join(fields).encode("cp1252", errors="replace") + b"\n")
    for e in doc.modelspace():
        text = e.dxf.text if e.dxftype() == "TEXT" else ""
        line = "\t".join([e.dxftype(), e.dxf.layer, " ".join(numbers_of(e)), text])
        out.write(line.encode("cp1252", errors="replace") + b"\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
