"""A named outline of the shape library FINAL.QZW: Lines, Arcs and Circles in inches about the
shape's own origin, with the pens 0 (visible) and 1 (hidden)."""

import math

from .units import fmt

VISIBLE, HIDDEN = 0, 1
HALF_TURN = math.pi


class Shape:
    def __init__(self, name):
        self.name = name
        self.items = []  # ("line", x1, y1, x2, y2, pen) / ("arc", cx, cy, r, a1, a2, pen) /
                         # ("circle", cx, cy, r, pen)

    def line(self, x1, y1, x2, y2, pen=VISIBLE):
        if (x1, y1) != (x2, y2):
            self.items.append(("line", x1, y1, x2, y2, pen))

    def both(self, x1, y1, x2, y2, pen=VISIBLE):
        """A line and its mirror image below the axis (outlines are symmetric about y = 0)."""
        self.line(x1, y1, x2, y2, pen)
        if y1 != 0 or y2 != 0:
            self.line(x1, -y1, x2, -y2, pen)

    def arc(self, cx, cy, r, a1, a2, pen=VISIBLE):
        self.items.append(("arc", cx, cy, r, a1 % (2 * math.pi), a2 % (2 * math.pi), pen))

    def circle(self, cx, cy, r, pen=VISIBLE):
        if r > 0:
            self.items.append(("circle", cx, cy, r, pen))

    def rect(self, x1, y1, x2, y2, pen=VISIBLE):
        self.line(x1, y1, x2, y1, pen)
        self.line(x2, y1, x2, y2, pen)
        self.line(x2, y2, x1, y2, pen)
        self.line(x1, y2, x1, y1, pen)

    def polyline(self, points, pen=VISIBLE):
        for (x1, y1), (x2, y2) in zip(points, points[1:]):
            self.line(x1, y1, x2, y2, pen)

    def add(self, other, dx=0.0, dy=0.0):
        for item in other.items:
            kind = item[0]
            if kind == "line":
                _, x1, y1, x2, y2, pen = item
                self.items.append(("line", x1 + dx, y1 + dy, x2 + dx, y2 + dy, pen))
            else:
                self.items.append((kind, item[1] + dx, item[2] + dy) + item[3:])

    def renamed(self, name):
        copy = Shape(name)
        copy.items = list(self.items)
        return copy

    def mirrored(self, name):
        """The outline mirrored about the vertical axis through the origin, for views that the
        drawing inserts mirrored, so that they come out as designed."""
        copy = Shape(name)
        for item in self.items:
            kind = item[0]
            if kind == "line":
                _, x1, y1, x2, y2, pen = item
                copy.items.append(("line", -x1, y1, -x2, y2, pen))
            elif kind == "arc":
                _, cx, cy, r, a1, a2, pen = item
                copy.arc(-cx, cy, r, HALF_TURN - a2, HALF_TURN - a1, pen)
            else:
                _, cx, cy, r, pen = item
                copy.items.append(("circle", -cx, cy, r, pen))
        return copy

    def records(self):
        out = [self.name]
        for item in self.items:
            kind = item[0]
            if kind == "line":
                _, x1, y1, x2, y2, pen = item
                out.append(f"1 {fmt(x1)} {fmt(y1)} {fmt(x2)} {fmt(y2)} {pen}")
            elif kind == "arc":
                _, cx, cy, r, a1, a2, pen = item
                out.append(f"2 {fmt(cx)} {fmt(cy)} {fmt(r)} {fmt(a1)} {fmt(a2)} {pen}")
            else:
                _, cx, cy, r, pen = item
                out.append(f"4 {fmt(cx)} {fmt(cy)} {fmt(r)} {pen}")
        out.append("0 0 0")
        return out

    def extent(self):
        """(xmin, ymin, xmax, ymax) of the outline."""
        xs, ys = [], []
        for item in self.items:
            if item[0] == "line":
                xs += [item[1], item[3]]
                ys += [item[2], item[4]]
            else:
                xs += [item[1] - item[3], item[1] + item[3]]
                ys += [item[2] - item[3], item[2] + item[3]]
        return min(xs), min(ys), max(xs), max(ys)
