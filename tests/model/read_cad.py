#!/usr/bin/python3
"""Opens an IGES (or STEP) file with gmsh's OpenCASCADE reader, as read_step.py does, and
prints for each solid "solid: VOLUME R G B NAME": its volume in cubic millimetres (gmsh
converts the file's own unit), the colour the file gives it (0 to 255, linear) and its name,
and "extent: XMIN XMAX NAME", how far it reaches along x, in millimetres. Then "solids: N"."""

import sys

import gmsh


def main(path):
    gmsh.initialize()
    try:
        gmsh.option.setNumber("General.Terminal", 0)
        gmsh.model.occ.importShapes(path)
        gmsh.model.occ.synchronize()
        solids = gmsh.model.getEntities(3)
        for dim, tag in solids:
            name = gmsh.model.getEntityName(dim, tag)
            r, g, b, _ = gmsh.model.getColor(dim, tag)
            volume = gmsh.model.occ.getMass(dim, tag)
            # gmsh prefixes the reader's folder of shapes to every name.
            print(f"solid: {volume:.9g} {r} {g} {b} {name.split('/')[-1]}")
            box = gmsh.model.getBoundingBox(dim, tag)
            print(f"extent: {box[0]:.9g} {box[3]:.9g} {name.split('/')[-1]}")
        print(f"solids: {len(solids)}")
    finally:
        gmsh.finalize()


if __name__ == "__main__":
    main(sys.argv[1])
