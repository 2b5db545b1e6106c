"""The start picture cad1.bmp: one catalogue cylinder drawn from its own outlines, with its end
views, under the product name. Rasterised here (anti-aliased lines, a small stroke font) so
that the picture is the same on every machine."""

import math
import struct

from . import rules
from .cylshapes import cap_side, crimp, front_view, head_side, rear_view, rod_end
from .shape import Shape

WIDTH, HEIGHT = 600, 420
PICTURE_CYLINDER = "1062D02"
PICTURE_STROKE = 2.0

OUTLINE = (120, 220, 240)
HIDDEN_INK = (70, 120, 140)
TITLE = (250, 250, 250)
SUBTITLE = (200, 200, 160)
NOTE = (150, 170, 180)


class Canvas:
    """An RGB picture, three bytes a pixel, rows from the top."""

    def __init__(self, width, height, background=None):
        self.width, self.height = width, height
        self.buf = bytearray(width * height * 3)
        for y in range(height):  # a quiet vertical gradient, dark blue to black
            shade = 1.0 - y / height
            colour = background or (int(8 + 14 * shade), int(14 + 22 * shade),
                                    int(24 + 34 * shade))
            self.buf[y * width * 3:(y + 1) * width * 3] = bytes(colour) * width

    def row(self, y):
        return self.buf[y * self.width * 3:(y + 1) * self.width * 3]

    def paste(self, x, y, rgb):
        """Copies a row of RGB bytes in at (x, y)."""
        at = (y * self.width + x) * 3
        self.buf[at:at + len(rgb)] = rgb

    def blend(self, x, y, alpha, colour):
        if 0 <= x < self.width and 0 <= y < self.height and alpha > 0:
            a = min(alpha, 1.0)
            at = (y * self.width + x) * 3
            for i in range(3):
                old = self.buf[at + i]
                self.buf[at + i] = int(round(old + (colour[i] - old) * a))

    def line(self, x0, y0, x1, y1, colour, width=1.0):
        """An anti-aliased stroke: each pixel is covered by how far its centre lies inside the
        stroke's half width (plus half a pixel) from the segment."""
        half = width / 2
        dx, dy = x1 - x0, y1 - y0
        length2 = dx * dx + dy * dy
        ys = range(math.floor(min(y0, y1) - half - 1), math.ceil(max(y0, y1) + half + 1) + 1)
        xs = range(math.floor(min(x0, x1) - half - 1), math.ceil(max(x0, x1) + half + 1) + 1)
        for py in ys:
            for px in xs:
                t = 0.0 if length2 == 0 else ((px - x0) * dx + (py - y0) * dy) / length2
                t = min(max(t, 0.0), 1.0)
                d = math.hypot(px - (x0 + t * dx), py - (y0 + t * dy))
                self.blend(px, py, half + 0.5 - d, colour)

    def bmp(self):
        """A 24-bit BMP: rows bottom-up, pixels blue, green, red."""
        row_bytes = self.width * 3
        pad = b"\0" * ((4 - row_bytes % 4) % 4)
        body = bytearray()
        for y in range(self.height - 1, -1, -1):
            rgb = self.row(y)
            bgr = bytearray(rgb)
            bgr[0::3], bgr[2::3] = rgb[2::3], rgb[0::3]
            body += bgr + pad
        header = struct.pack("<2sIHHI", b"BM", 54 + len(body), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, self.width, self.height, 1, 24, 0, len(body),
                           2835, 2835, 0, 0)
        return header + info + bytes(body)


# Stroke font on a 4 x 6 grid (baseline y = 0).
_O = [(1, 0), (0, 1), (0, 5), (1, 6), (3, 6), (4, 5), (4, 1), (3, 0), (1, 0)]
_P = [(0, 0), (0, 6), (3, 6), (4, 5), (4, 4), (3, 3), (0, 3)]
GLYPHS = {
    "A": [[(0, 0), (2, 6), (4, 0)], [(0.7, 2), (3.3, 2)]],
    "B": [[(0, 0), (0, 6), (3, 6), (4, 5), (4, 4), (3, 3), (0, 3)],
          [(3, 3), (4, 2), (4, 1), (3, 0), (0, 0)]],
    "C": [[(4, 5), (3, 6), (1, 6), (0, 5), (0, 1), (1, 0), (3, 0), (4, 1)]],
    "D": [[(0, 0), (0, 6), (2.5, 6), (4, 4.5), (4, 1.5), (2.5, 0), (0, 0)]],
    "E": [[(4, 6), (0, 6), (0, 0), (4, 0)], [(0, 3), (3, 3)]],
    "F": [[(4, 6), (0, 6), (0, 0)], [(0, 3), (3, 3)]],
    "G": [[(4, 5), (3, 6), (1, 6), (0, 5), (0, 1), (1, 0), (3, 0), (4, 1), (4, 3), (2.5, 3)]],
    "H": [[(0, 0), (0, 6)], [(4, 0), (4, 6)], [(0, 3), (4, 3)]],
    "I": [[(1, 6), (3, 6)], [(2, 6), (2, 0)], [(1, 0), (3, 0)]],
    "K": [[(0, 0), (0, 6)], [(4, 6), (0, 2)], [(1.3, 3.3), (4, 0)]],
    "L": [[(0, 6), (0, 0), (4, 0)]],
    "M": [[(0, 0), (0, 6), (2, 3), (4, 6), (4, 0)]],
    "N": [[(0, 0), (0, 6), (4, 0), (4, 6)]],
    "O": [_O],
    "P": [_P],
    "R": [_P, [(2, 3), (4, 0)]],
    "S": [[(4, 5), (3, 6), (1, 6), (0, 5), (0, 4), (1, 3), (3, 3), (4, 2), (4, 1), (3, 0),
           (1, 0), (0, 1)]],
    "T": [[(0, 6), (4, 6)], [(2, 6), (2, 0)]],
    "U": [[(0, 6), (0, 1), (1, 0), (3, 0), (4, 1), (4, 6)]],
    "V": [[(0, 6), (2, 0), (4, 6)]],
    "W": [[(0, 6), (1, 0), (2, 4), (3, 0), (4, 6)]],
    "X": [[(0, 0), (4, 6)], [(0, 6), (4, 0)]],
    "Y": [[(0, 6), (2, 3), (4, 6)], [(2, 3), (2, 0)]],
    "0": [_O],
    "1": [[(1, 5), (2, 6), (2, 0)], [(1, 0), (3, 0)]],
    "2": [[(0, 5), (1, 6), (3, 6), (4, 5), (4, 4), (0, 0), (4, 0)]],
    "6": [[(4, 5), (3, 6), (1, 6), (0, 5), (0, 1), (1, 0), (3, 0), (4, 1), (4, 2), (3, 3),
           (0, 3)]],
    ".": [[(1.8, 0), (2.2, 0), (2.2, 0.4), (1.8, 0.4), (1.8, 0)]],
    "-": [[(1, 3), (3, 3)]],
    ",": [[(2.2, 0.4), (2.2, 0), (1.6, -1)]],
    " ": [],
}


def text(canvas, message, cx, baseline, height, colour, width=1.0):
    """Writes message centred on cx, its capitals `height` pixels tall."""
    unit = height / 6
    advance = 5.5 * unit
    x0 = cx - (len(message) * advance - 1.5 * unit) / 2
    for i, ch in enumerate(message):
        for stroke in GLYPHS[ch]:
            pts = [(x0 + i * advance + px * unit, baseline - py * unit) for px, py in stroke]
            for (ax, ay), (bx, by) in zip(pts, pts[1:]):
                canvas.line(ax, ay, bx, by, colour, width)


def placed(shape, x, mirrored=False, clip_right=None):
    """The shape's entities moved to x on the axis, as flat polylines in inches."""
    out = []
    s = -1 if mirrored else 1
    for item in shape.items:
        pen = item[-1]
        if item[0] == "line":
            _, x1, y1, x2, y2, _ = item
            pts = [(x + s * x1, y1), (x + s * x2, y2)]
        else:
            cx, cy, r = item[1], item[2], item[3]
            a1, a2 = (item[4], item[5]) if item[0] == "arc" else (0.0, 2 * math.pi)
            if a2 <= a1:
                a2 += 2 * math.pi
            n = max(8, int((a2 - a1) * 24))
            pts = [(x + s * (cx + r * math.cos(a1 + (a2 - a1) * k / n)),
                    cy + r * math.sin(a1 + (a2 - a1) * k / n)) for k in range(n + 1)]
        if clip_right is not None:  # the rod inside the head is not seen
            if all(px > clip_right for px, _ in pts):
                continue
            pts = [(min(px, clip_right), py) for px, py in pts]
        out.append((pts, pen))
    return out


def cylinder_drawing(build):
    """Side view at zero stroke plus both end views of the picture cylinder."""
    main = next(m for m in build.cat.mains if m.key == PICTURE_CYLINDER)
    bore, head, cap = main.bore, main.head, main.cap
    body = rules.body_length(main.key7, PICTURE_STROKE, main.value("PitchLength"),
                             main.value("StrokePitch"))
    rear_x = body + main.value("BaseLength") - main.value("RodExtension")
    items = []
    items += placed(rod_end("rod", bore, main.rod_code), 0.0, clip_right=0.0)
    items += placed(head_side("head", head, False), 0.0)
    items += placed(crimp("crimp", bore), head.rear)
    items += placed(cap_side("cap", cap, False), rear_x)
    items += placed(crimp("crimp", bore), rear_x + cap.front, mirrored=True)
    tube_from, tube_to = head.rear + bore.tube_inset, rear_x + cap.front - bore.tube_inset
    for y in (bore.tube_od / 2, -bore.tube_od / 2):
        items.append(([(tube_from, y), (tube_to, y)], 0))
    pin = main.value("PivotPin")
    if pin > 0:
        items += placed(_circle(cap.hole / 2 - 0.015), rear_x)
    left = -bore.rod_ext - bore.thread_length - 0.6 - head.height / 2
    right = rear_x + cap.extent + 0.6 + cap.height / 2
    items += placed(front_view("front", head), left)
    items += placed(rear_view("rear", cap, head), right)
    return main, items


def _circle(r):
    s = Shape("pin")
    s.circle(0, 0, r)
    return s


def start_picture(build):
    canvas = Canvas(WIDTH, HEIGHT)
    text(canvas, "PISTRA", WIDTH / 2, 80, 44, TITLE, width=3.6)
    text(canvas, "BREVIK ACTUATOR", WIDTH / 2, 112, 14, SUBTITLE, width=1.4)
    main, items = cylinder_drawing(build)
    xs = [p[0] for pts, _ in items for p in pts]
    ys = [p[1] for pts, _ in items for p in pts]
    scale = min(540 / (max(xs) - min(xs)), 170 / (max(ys) - min(ys)))
    cx, cy = (max(xs) + min(xs)) / 2, (max(ys) + min(ys)) / 2
    for pts, pen in items:
        colour = HIDDEN_INK if pen == 1 else OUTLINE
        screen = [(WIDTH / 2 + (x - cx) * scale, 250 - (y - cy) * scale) for x, y in pts]
        for (ax, ay), (bx, by) in zip(screen, screen[1:]):
            canvas.line(ax, ay, bx, by, colour, 1.3)
    caption = f"{main.key}-{rules.length_code(int(PICTURE_STROKE * 16))}"
    text(canvas, caption, WIDTH / 2, 362, 9, NOTE)
    text(canvas, "CLICK OR PRESS A KEY TO ENTER A PART NUMBER", WIDTH / 2, 396, 8, NOTE)
    return canvas.bmp()
