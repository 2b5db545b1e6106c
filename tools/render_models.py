#!/usr/bin/python3
"""Renders the solid models of a nose-mount and a rear-pivot cylinder side by side into one
picture, docs/models.png, from the STL files pistra-cli writes for them.

    tools/render_models.py PISTRA_CLI [OUTPUT_PNG]

The models stand as in the drawing (x along the axis, y up, z toward the viewer) and are
seen from the front, a little from above and from the rod end."""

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
    ("1500D01-02A", "Nose mount 1500D01-02A"),
    ("1500D02-02A", "Rear pivot 1500D02-02A"),
]
FACET = np.dtype([("normal", "<f4", 3), ("corners", "<f4", (3, 3)), ("attr", "<u2")])
STEEL = np.array([0.60, 0.66, 0.74])
# Seen from the front (+z), from the rod end (-x) and from above (+y); lit from the same side.
VIEW = np.array([-0.55, 0.45, 1.0])
LIGHT = np.array([-0.4, 0.8, 0.7])


def read_stl(path):
    with open(path, "rb") as f:
        data = f.read()
    (count,) = struct.unpack_from("<I", data, 80)
    facets = np.frombuffer(data, dtype=FACET, count=count, offset=84)
    return facets["corners"].astype(float), facets["normal"].astype(float)


def view_axes():
    """Screen right, screen up and toward the viewer, as unit vectors of the drawing's frame."""
    toward = VIEW / np.linalg.norm(VIEW)
    right = np.cross([0.0, 1.0, 0.0], toward)
    right /= np.linalg.norm(right)
    up = np.cross(toward, right)
    return right, up, toward


def draw(ax, corners, normals, title):
    """An orthographic picture: facets facing away are dropped, the rest painted back to
    front and shaded by the light."""
    right, up, toward = view_axes()
    facing = normals @ toward > 0
    corners, normals = corners[facing], normals[facing]
    depth = (corners @ toward).mean(axis=1)
    order = np.argsort(depth)
    screen = np.stack([corners @ right, corners @ up], axis=-1)[order]
    light = LIGHT / np.linalg.norm(LIGHT)
    brightness = 0.35 + 0.65 * np.clip(normals[order] @ light, 0.0, 1.0)
    colours = np.clip(STEEL[None, :] * brightness[:, None] + 0.1, 0.0, 1.0)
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
    fig, axes = plt.subplots(1, len(MODELS), figsize=(12, 3.4), dpi=110)
    with tempfile.TemporaryDirectory() as work:
        for i, (part, title) in enumerate(MODELS):
            stl = os.path.join(work, part + ".stl")
            subprocess.run([cli, "--data", catalog, "draw", part, "--stl", stl], check=True,
                           stdout=subprocess.DEVNULL)
            corners, normals = read_stl(stl)
            draw(axes[i], corners, normals, title)
    fig.subplots_adjust(left=0.01, right=0.99, bottom=0.02, top=0.9, wspace=0.04)
    fig.savefig(output)
    print(output)


if __name__ == "__main__":
    main()
