# Run by freecadcmd: reads the OBJ file $PISTRA_OBJ with FreeCAD's mesh reader, one group (one
# part) at a time, and writes to $PISTRA_REPORT for each group "part: VOLUME SOLID NAME" in the
# file's own unit, SOLID 1 when the part's mesh is closed, oriented and of one piece, and
# "extent: XMIN XMAX NAME", how far it reaches along x. The
# kernel's writer gives each face its own points, as STL does: the points that coincide are
# merged first, as FreeCAD's repair tools and admesh do; part by part, since a pin in its hole
# shares points with the hole's wall. freecadcmd prints its banner and progress on standard
# output, hence the report file.

import os
import tempfile

import Mesh


def groups(path):
    """Each group's name and its own OBJ text: its faces and the points they use,
    renumbered from 1."""
    points, found, name, faces = [], [], None, []
    for line in open(path):
        if line.startswith("v "):
            points.append(line)
        elif line.startswith("g "):
            if name is not None:
                found.append((name, faces))
            name, faces = line[2:].strip(), []
        elif line.startswith("f "):
            faces.append([int(corner.split("/")[0]) for corner in line.split()[1:]])
    if name is not None:
        found.append((name, faces))
    for name, faces in found:
        used = sorted({i for face in faces for i in face})
        number = {old: new + 1 for new, old in enumerate(used)}
        text = "".join(points[i - 1] for i in used)
        text += "".join("f " + " ".join(str(number[i]) for i in face) + "\n" for face in faces)
        yield name, text


lines = []
with tempfile.TemporaryDirectory() as scratch:
    for k, (name, text) in enumerate(groups(os.environ["PISTRA_OBJ"])):
        part = os.path.join(scratch, f"part{k}.obj")
        with open(part, "w") as out:
            out.write(text)
        mesh = Mesh.Mesh(part)
        mesh.removeDuplicatedPoints()
        pieces = len(mesh.getSeparateComponents())
        solid = 1 if mesh.isSolid() and not mesh.hasNonManifolds() and pieces == 1 else 0
        lines.append(f"part: {mesh.Volume:.9g} {solid} {name}")
        lines.append(f"extent: {mesh.BoundBox.XMin:.9g} {mesh.BoundBox.XMax:.9g} {name}")
with open(os.environ["PISTRA_REPORT"], "w") as report:
    report.write("\n".join(lines) + "\n")
