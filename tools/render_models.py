#!/usr/bin/python3
"""Renders the solid models of a front-block and a rear-pivot cylinder and of two brackets side
by side into one picture, docs/models.png, from the GLB files pistra-cli writes for them:
each part in the colour of its material, so that the ports, holes and pins show.

    tools/render_models.py PISTRA_CLI [OUTPUT_PNG]

The models stand as in the drawing (x along the axis, y up, z toward the viewer) and are
seen from the front, a little from above and from the rod end."""

import json
import os
import struct
import subprocess
import sys
import tempfile

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
from matplotlib.collections import PolyCollection  # noqa: E402

MODELS = [
    ("1500D05-02A", "Front block 1500D05-02A"),
    ("1500D02-02A", "Rear pivot 1500D02-02A"),
    ("M129002", "Pivot bracket with pin M129002"),
    ("M117002", "Nose mount bracket M117002"),
]
COMPONENTS = {5120: np.int8, 5121: np.uint8, 5122: np.int16, 5123: np.uint16, 5125: np.uint32,
              5126: np.float32}
WIDTHS = {"SCALAR": 1, "VEC3": 3}
# Seen from the front (+z), from the rod end (-x) and from above (+y); lit from the same side.
VIEW = np.array([-0.55, 0.45, 1.0])
LIGHT = np.array([-0.4, 0.8, 0.7])


def read_glb(path):
    """The triangles of every mesh of a binary glTF file, as corners (n, 3, 3) in the file's
    frame, their normals from the corners' order, and each triangle's material colour."""
    with open(path, "rb") as f:
        data = f.read()
    json_length, _ = struct.unpack_from("<II", data, 12)
    doc = json.loads(data[20:20 + json_length])
    binary = data[20 + json_length + 8:]

    def accessor(index):
        a = doc["accessors"][index]
        view = doc["bufferViews"][a["bufferView"]]
        start = view.get("byteOffset", 0) + a.get("byteOffset", 0)
        width = WIDTHS[a["type"]]
        values = np.frombuffer(binary, dtype=COMPONENTS[a["componentType"]],
                               count=a["count"] * width, offset=start)
        return values.reshape(a["count"], width) if width > 1 else values

    def placed(node_index, scale, shift):
        node = doc["nodes"][node_index]
        if "mesh" not in node and not node.get("children"):
            return []  # an empty node: a connection frame, nothing to draw
        assert "rotation" not in node and "matrix" not in node, "turned nodes are not drawn"
        scale = scale * np.array(node.get("scale", [1.0, 1.0, 1.0]))
        shift = shift + np.array(node.get("translation", [0.0, 0.0, 0.0]))
        found = []
        if "mesh" in node:
            found.append((node["mesh"], scale, shift))
        for child in node.get("children", []):
            found += placed(child, scale, shift)
        return found

    corners, colours = [], []
    roots = doc["scenes"][doc.get("scene", 0)]["nodes"]
    for root in roots:
        for mesh, scale, shift in placed(root, np.ones(3), np.zeros(3)):
            for primitive in doc["meshes"][mesh]["primitives"]:
                points = accessor(primitive["attributes"]["POSITION"]).astype(float)
                points = points * scale + shift
                triangles = points[accessor(primitive["indices"]).astype(int).reshape(-1, 3)]
                material = doc["materials"][primitive.get("material", 0)]
                colour = material.get("pbrMetallicRoughness", {}).get("baseColorFactor",
                                                                      [0.6, 0.6, 0.6, 1])
                corners.append(triangles)
                colours.append(np.tile(colour[:3], (len(triangles), 1)))
    corners = np.concatenate(corners)
    normals = np.cross(corners[:, 1] - corners[:, 0], corners[:, 2] - corners[:, 0])
    length = np.linalg.norm(normals, axis=1)
    keep = length > 0
    return corners[keep], normals[keep] / length[keep, None], np.concatenate(colours)[keep]


def view_axes():
    """Screen right, screen up and toward the viewer, as unit vectors of the drawing's frame."""
    toward = VIEW / np.linalg.norm(VIEW)
    right = np.cross([0.0, 1.0, 0.0], toward)
    right /= np.linalg.norm(right)
    up = np.cross(toward, right)
    return right, up, toward


def draw(ax, corners, normals, base, title):
    """An orthographic picture: facets facing away are dropped, the rest painted back to
    front in their part's colour, shaded by the light."""
    right, up, toward = view_axes()
    facing = normals @ toward > 0
    corners, normals, base = corners[facing], normals[facing], base[facing]
    depth = (corners @ toward).mean(axis=1)
    order = np.argsort(depth)
    screen = np.stack([corners @ right, corners @ up], axis=-1)[order]
    light = LIGHT / np.linalg.norm(LIGHT)
    brightness = 0.35 + 0.65 * np.clip(normals[order] @ light, 0.0, 1.0)
    # glTF colours are linear; the picture's are sRGB.
    shade = np.clip(base[order] * brightness[:, None], 0.0, 1.0)
    colours = np.clip(np.where(shade <= 0.0031308, 12.92 * shade,
                               1.055 * shade ** (1 / 2.4) - 0.055) + 0.05, 0.0, 1.0)
    ax.add_collection(PolyCollection(screen, facecolors=colours, edgecolors=colours,
                                     linewidths=0.2))
    low, high = screen.reshape(-1, 2).min(axis=0), screen.reshape(-1, 2).max(axis=0)
    margin = 0.04 * (high - low).max()
    ax.set_xlim(low[0] - margin, high[0] + margin)
    ax.set_ylim(low[1] - margin, high[1] + margin)
    ax.set_aspect("equal")
    ax.set_axis_off()
    ax.set_title(title, fontsize=11)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    cli = sys.argv[1]
    here = os.path.dirname(os.path.abspath(__file__))
    output = sys.argv[2] if len(sys.argv) > 2 else os.path.join(here, "..", "docs", "models.png")
    catalog = os.path.join(here, "..", "catalog")
    fig, axes = plt.subplots(1, len(MODELS), figsize=(15, 3.6), dpi=110)
    with tempfile.TemporaryDirectory() as work:
        for i, (part, title) in enumerate(MODELS):
            glb = os.path.join(work, part + ".glb")
            subprocess.run([cli, "--data", catalog, "draw", part, "--glb", glb], check=True,
                           stdout=subprocess.DEVNULL)
            corners, normals, colours = read_glb(glb)
            draw(axes[i], corners, normals, colours, title)
    fig.subplots_adjust(left=0.01, right=0.99, bottom=0.02, top=0.9, wspace=0.04)
    fig.savefig(output)
    print(output)


if __name__ == "__main__":
    main()
