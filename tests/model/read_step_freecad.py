#!/usr/bin/python3
"""Opens a STEP file with FreeCAD's importer, as a designer would open a downloaded model, and
prints, in millimetres, each part it finds: "part: NAME | VOLUME | X Y Z" with the part's
volume and where FreeCAD places it (the translation of its placement in the assembly), then
"parts: N". Exits non-zero when FreeCAD cannot read the file."""

import sys

sys.path.append("/usr/lib/freecad-python3/lib")

import FreeCAD  # noqa: E402

# FreeCAD 0.20's newer importer ends the process when it runs without its window; the legacy
# one reads names, shapes and placements all the same.
_IMPORT = FreeCAD.ParamGet("User parameter:BaseApp/Preferences/Mod/Import")
_IMPORT.SetBool("UseLegacyImporter", True)
_IMPORT.SetBool("UseLinkGroup", False)

import Import  # noqa: E402


def main(path):
    doc = FreeCAD.newDocument("model")
    Import.insert(path, doc.Name)
    parts = 0
    for obj in doc.Objects:
        shape = getattr(obj, "Shape", None)
        if shape is None or shape.isNull() or not shape.Solids or obj.TypeId != "Part::Feature":
            continue
        placed = obj.getGlobalPlacement().Base
        parts += 1
        print(f"part: {obj.Label} | {shape.Volume:.9g} | {placed.x:.9g} {placed.y:.9g} {placed.z:.9g}")
    print(f"parts: {parts}")


if __name__ == "__main__":
    main(sys.argv[1])
