#!/usr/bin/python3
"""Opens a STEP file with gmsh's OpenCASCADE reader and prints, in millimetres, how many
solids it holds and, for each, its volume and the name the file gives it: "solids: N" then
one "volume: V NAME" line per solid. gmsh converts the file's own length unit to
millimetres, so an inch file read correctly shows 25.4 cubed times its volume in cubic
inches."""

import sys

import gmsh


def main(path):
    gmsh.initialize()
    try:
        gmsh.option.setNumber("General.Terminal", 0)
        gmsh.model.occ.importShapes(path)
        gmsh.model.occ.synchronize()
        solids = gmsh.model.getEntities(3)
        print(f"solids: {len(solids)}")
        for dim, tag in solids:
            name = gmsh.model.getEntityName(dim, tag)
            print(f"volume: {gmsh.model.occ.getMass(dim, tag):.9g} {name}")
    finally:
        gmsh.finalize()


if __name__ == "__main__":
    main(sys.argv[1])
