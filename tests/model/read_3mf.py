#!/usr/bin/python3
"""Reads a 3MF file as a printer's software does, with Python's own zip and XML modules: the
package's content types and relationship to its model part, the model's unit, its base
materials and its build. Prints "unit: UNIT", then for each object of the build
"object: VOLUME CLOSED R G B NAME" (its mesh's volume in the file's unit, CLOSED 1 when each
edge is shared by exactly two triangles running it in opposite directions and no triangle is
degenerate, the colour of its base material) and "extent: XMIN XMAX NAME". Exits non-zero on
a malformed file. (FreeCAD and gmsh read no 3MF.)"""

import sys
import zipfile
import xml.etree.ElementTree as ET

CORE = "{http://schemas.microsoft.com/3dmanufacturing/core/2015/02}"
RELS = "{http://schemas.openxmlformats.org/package/2006/relationships}"
TYPES = "{http://schemas.openxmlformats.org/package/2006/content-types}"


def main(path):
    package = zipfile.ZipFile(path)
    assert package.testzip() is None
    types = ET.fromstring(package.read("[Content_Types].xml"))
    assert any(t.get("Extension") == "model" for t in types.iter(TYPES + "Default")), "no model type"
    rels = ET.fromstring(package.read("_rels/.rels"))
    targets = [r.get("Target") for r in rels.iter(RELS + "Relationship")
               if r.get("Type", "").endswith("/3dmodel")]
    assert len(targets) == 1, targets
    model = ET.fromstring(package.read(targets[0].lstrip("/")))
    print(f"unit: {model.get('unit', 'millimeter')}")
    resources = model.find(CORE + "resources")
    colours = {}
    for group in resources.iter(CORE + "basematerials"):
        for index, base in enumerate(group.iter(CORE + "base")):
            colours[(group.get("id"), index)] = base.get("displaycolor")
    objects = {o.get("id"): o for o in resources.iter(CORE + "object")}
    for item in model.find(CORE + "build").iter(CORE + "item"):
        assert item.get("transform") is None, "the parts stand where they are"
        obj = objects[item.get("objectid")]
        mesh = obj.find(CORE + "mesh")
        points = [tuple(float(v.get(a)) for a in "xyz") for v in mesh.iter(CORE + "vertex")]
        triangles = [tuple(int(t.get(a)) for a in ("v1", "v2", "v3"))
                     for t in mesh.iter(CORE + "triangle")]
        edges = {}
        volume = 0.0
        closed = 1
        for a, b, c in triangles:
            if len({a, b, c}) < 3:
                closed = 0
            for e in ((a, b), (b, c), (c, a)):
                edges[e] = edges.get(e, 0) + 1
            (x1, y1, z1), (x2, y2, z2), (x3, y3, z3) = points[a], points[b], points[c]
            volume += (x1 * (y2 * z3 - y3 * z2) - x2 * (y1 * z3 - y3 * z1)
                       + x3 * (y1 * z2 - y2 * z1)) / 6
        for (a, b), n in edges.items():
            if n != 1 or edges.get((b, a)) != 1:
                closed = 0
        colour = colours.get((obj.get("pid"), int(obj.get("pindex", "0"))), "#000000FF")
        r, g, b = (int(colour[i:i + 2], 16) for i in (1, 3, 5))
        alpha = int(colour[7:9], 16) if len(colour) >= 9 else 255
        assert alpha == 255, f"{obj.get('name')} is not opaque: {colour}"
        name = obj.get("name")
        print(f"object: {volume:.9g} {closed} {r} {g} {b} {name}")
        xs = [p[0] for p in points]
        print(f"extent: {min(xs):.9g} {max(xs):.9g} {name}")


if __name__ == "__main__":
    main(sys.argv[1])
