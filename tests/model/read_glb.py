#!/usr/bin/python3
"""Reads a binary glTF file as any viewer would: the 12-byte header, the JSON chunk and the
binary chunk, each length checked against the file. Prints "node: NAME", "mesh: NAME" and
"material: NAME R G B metallic M roughness R" lines, "mesh material: MESH = MATERIAL", "placed: NAME X Y Z" for each node moved by a translation, "extras: NAME | KEY = JSON" for each
value of its extras, "frame: PART | NAME | X Y Z | ZX ZY ZZ | XX XY XZ" for each empty node (a
connection frame: its origin, +Z and +X in its part's frame, metres),
"binary: HASH" (the binary chunk's SHA-256), "triangles: N" (from the index accessors) and the
scene's extents in metres as "min: X Y Z" and "max: X Y Z", each mesh where its nodes place
it (nodes move only by translations here). Exits non-zero on a malformed file."""

import hashlib
import json
import struct
import sys


def main(path):
    data = open(path, "rb").read()
    magic, version, length = struct.unpack_from("<4sII", data, 0)
    assert magic == b"glTF", magic
    assert version == 2, version
    assert length == len(data), (length, len(data))
    json_length, json_type = struct.unpack_from("<II", data, 12)
    assert json_type == 0x4E4F534A, hex(json_type)
    doc = json.loads(data[20:20 + json_length])
    offset = 20 + json_length
    bin_length, bin_type = struct.unpack_from("<II", data, offset)
    assert bin_type == 0x004E4942, hex(bin_type)
    assert offset + 8 + bin_length == len(data)
    assert doc["buffers"][0]["byteLength"] <= bin_length
    for node in doc.get("nodes", []):
        print(f"node: {node.get('name', '')}")
        for key, value in node.get("extras", {}).items():
            print(f"extras: {node.get('name', '')} | {key} = {json.dumps(value)}")
        if "translation" in node:
            x, y, z = node["translation"]
            print(f"placed: {node.get('name', '')} {x:.9g} {y:.9g} {z:.9g}")
    print(f"binary: {hashlib.sha256(data[offset + 8:offset + 8 + bin_length]).hexdigest()}")
    for material in doc.get("materials", []):
        pbr = material.get("pbrMetallicRoughness", {})
        colour = pbr.get("baseColorFactor", [1, 1, 1, 1])
        metallic, roughness = pbr.get("metallicFactor", 1), pbr.get("roughnessFactor", 1)
        print(f"material: {material.get('name', '')} {colour[0]:.3f} {colour[1]:.3f} {colour[2]:.3f}"
              f" metallic {metallic:.3f} roughness {roughness:.3f}")
    for index, mesh in enumerate(doc.get("meshes", [])):
        for primitive in mesh["primitives"]:
            material = doc["materials"][primitive["material"]] if "material" in primitive else {}
            print(f"mesh material: {mesh.get('name', '')} = {material.get('name', '')}")
    triangles = 0
    lo = [float("inf")] * 3
    hi = [-float("inf")] * 3
    for mesh in doc.get("meshes", []):
        print(f"mesh: {mesh.get('name', '')}")
        for primitive in mesh["primitives"]:
            triangles += doc["accessors"][primitive["indices"]]["count"] // 3

    def turned(q, v):
        """The vector v turned by the unit quaternion q = (x, y, z, w)."""
        x, y, z, w = q
        tx = 2 * (y * v[2] - z * v[1])
        ty = 2 * (z * v[0] - x * v[2])
        tz = 2 * (x * v[1] - y * v[0])
        return [v[0] + w * tx + y * tz - z * ty,
                v[1] + w * ty + z * tx - x * tz,
                v[2] + w * tz + x * ty - y * tx]

    def visit(index, offset):
        node = doc["nodes"][index]
        if "mesh" not in node and not node.get("children"):
            # An empty node: a connection frame, in its parent part's frame.
            assert "matrix" not in node and "scale" not in node, node
            q = node.get("rotation", [0, 0, 0, 1])
            t = node.get("translation", [0, 0, 0])
            zx, zy, zz = turned(q, [0, 0, 1])
            xx, xy, xz = turned(q, [1, 0, 0])
            print(f"frame: {parents.get(index, '')} | {node.get('name', '')} | "
                  f"{t[0]:.9g} {t[1]:.9g} {t[2]:.9g} | {zx:.9g} {zy:.9g} {zz:.9g} | "
                  f"{xx:.9g} {xy:.9g} {xz:.9g}")
            return
        assert "matrix" not in node and "rotation" not in node and "scale" not in node, node
        offset = [o + t for o, t in zip(offset, node.get("translation", [0, 0, 0]))]
        if "mesh" in node:
            for primitive in doc["meshes"][node["mesh"]]["primitives"]:
                position = doc["accessors"][primitive["attributes"]["POSITION"]]
                for axis in range(3):
                    lo[axis] = min(lo[axis], position["min"][axis] + offset[axis])
                    hi[axis] = max(hi[axis], position["max"][axis] + offset[axis])
        for child in node.get("children", []):
            visit(child, offset)

    parents = {}
    for node in doc.get("nodes", []):
        for child in node.get("children", []):
            parents[child] = node.get("name", "")
    for root in doc["scenes"][doc.get("scene", 0)]["nodes"]:
        visit(root, [0, 0, 0])
    print(f"triangles: {triangles}")
    print(f"min: {lo[0]:.9g} {lo[1]:.9g} {lo[2]:.9g}")
    print(f"max: {hi[0]:.9g} {hi[1]:.9g} {hi[2]:.9g}")


if __name__ == "__main__":
    main(sys.argv[1])
