"""Nose mount brackets, rod clevises, pivot brackets and nuts: their records in PACCESS.DAT,
their three views in the shape library, their entries in vacc.DAT and the nuts of NUT.DAT.

Each accessory is sized from the thread or pin it takes, so its outline and its record agree.
Values 1 to 19 of a record are: text size, left offset, up offset, then dim4 to dim19."""

import math
from dataclasses import dataclass, field

from . import params as P
from .shape import HIDDEN, Shape
from .units import ceil16, inch


def ceil32(value):
    return math.ceil(value * 32 - 1e-9) / 32


# Nuts: key -> (thread, across flats, thickness). Jam nuts for the rod threads, full hex nuts
# for the nose threads. The bore circle is the thread's minor diameter.
JAM_NUTS = {
    "#5-40 UNC": ("J0125", "5/16", "3/32"),
    "#8-32 UNC": ("J0164", "11/32", "1/8"),
    "#10-32 UNF": ("J0190", "3/8", "1/8"),
    "1/4-28 UNF": ("J0250", "7/16", "5/32"),
    "3/8-24 UNF": ("J0375", "9/16", "7/32"),
    "7/16-20 UNF": ("J0438", "11/16", "1/4"),
    "1/2-20 UNF": ("J0500", "3/4", "5/16"),
}
NOSE_NUTS = {
    "1/4-28 UNF": ("H0250", "7/16", "5/32"),
    "5/16-32 UNEF": ("H0313", "1/2", "1/8"),
    "3/8-32 UNEF": ("H0375", "9/16", "1/8"),
    "7/16-20 UNF": ("H0438", "5/8", "3/16"),
    "1/2-20 UNF": ("H0500", "11/16", "3/16"),
    "5/8-18 UNF": ("H0625", "15/16", "1/4"),
    "3/4-16 UNF": ("H0750", "1-1/16", "1/4"),
    "1-14 UNS": ("H1000", "1-7/16", "5/16"),
    "1-1/2-12 UNF": ("H1500", "2-1/4", "3/8"),
}
# The smallest nose mount fits a 1/4-28 nose; the rod clevis sizes follow the rod threads.
SMALLEST_NOSE = "1/4-28 UNF"
CLEVIS_THREADS = ["#5-40 UNC", "#8-32 UNC", "#10-32 UNF", "1/4-28 UNF", "3/8-24 UNF",
                  "7/16-20 UNF", "1/2-20 UNF"]


@dataclass
class Nut:
    key: str
    thread: str
    across_flats: float
    thickness: float
    jam: bool

    @property
    def values(self):
        major, minor = P.THREADS[self.thread]
        return [self.across_flats, self.thickness, minor, major]


def all_nuts():
    nuts = [Nut(k, t, inch(f), inch(h), True) for t, (k, f, h) in JAM_NUTS.items()]
    nuts += [Nut(k, t, inch(f), inch(h), False) for t, (k, f, h) in NOSE_NUTS.items()]
    return nuts


NUT_BY_THREAD_JAM = {n.thread: n for n in all_nuts() if n.jam}
NUT_BY_THREAD_HEX = {n.thread: n for n in all_nuts() if not n.jam}


@dataclass
class Accessory:
    part: str
    description: str
    key_line: str
    data: list
    shapes: list = field(default_factory=list)


def plate_thickness(size):
    for limit, t in ((0.45, "1/16"), (0.8, "3/32"), (1.0, "1/8")):
        if size <= limit:
            return inch(t)
    return inch("3/16")


def text_size(*sizes):
    return max(round(max(sizes) / 16, 3), 0.03)


def upright_tangent(half_width, side_height, centre_height, radius):
    """Where the tapered side of an upright, rising from (half_width, side_height), meets the
    rounded top of the given radius about (0, centre_height)."""
    dx, dy = half_width, side_height - centre_height
    dist = math.hypot(dx, dy)
    angle = math.atan2(dy, dx) + math.acos(radius / dist)
    return angle


def nose_mount(n, thread, cylinder_height):
    """An L bracket: a foot with two screw holes and an upright with the nose hole."""
    nd = P.THREADS[thread][0]
    t = plate_thickness(nd)
    d16 = nd + inch("1/32")
    d15 = ceil16(0.8 * nd + inch("1/16"))
    d5 = ceil16(2 * d15 + 0.4 * nd + inch("1/8"))
    d14 = ceil16(t + cylinder_height / 2 + inch("1/16"))
    d12 = d14 + d15
    d13 = ceil16(t + 0.4 * (d14 - t))
    d6 = ceil16(max(0.5, 0.6 * d5))
    d9 = 0.14 if nd <= 0.5 else (0.2 if nd <= 1.0 else 0.27)
    d8 = t + (d6 - t) / 2
    d7 = d5 - 2 * (d9 + inch("1/16"))
    ts = text_size(d12, d5, d6)
    left = d5 / 2 + 8 * ts
    up = d12 + 2 * ts
    dims = [nd, d5, d6, d7, d8, d9, t, 0, d12, d13, d14, d15, d16, 0, 0, 0]
    part = f"M11700{n}"
    key = f"nm{part[5:7]}"
    front = Shape(key + "r")
    front.line(-d5 / 2, 0, d5 / 2, 0)
    front.line(-d5 / 2, t, d5 / 2, t)  # top face of the foot, seen edge-on
    a = upright_tangent(d5 / 2, d13, d14, d15)
    for sign in (1, -1):
        front.line(sign * d5 / 2, 0, sign * d5 / 2, d13)
        front.line(sign * d5 / 2, d13, sign * d15 * math.cos(a), d14 + d15 * math.sin(a))
    front.arc(0, d14, d15, a, math.pi - a)
    front.circle(0, d14, d16 / 2)
    top = Shape(key + "t")
    top.rect(-d5 / 2, 0, d5 / 2, d6)
    top.line(-d5 / 2, d6 - t, d5 / 2, d6 - t)
    for sign in (1, -1):
        top.circle(sign * d7 / 2, d6 - d8, d9 / 2)
    side = Shape(key + "l")
    side.polyline([(-d6, 0), (0, 0), (0, t), (-d6 + t, t), (-d6 + t, d12), (-d6, d12),
                   (-d6, 0)])
    for sign in (1, -1):
        side.line(-d6, d14 + sign * d16 / 2, -d6 + t, d14 + sign * d16 / 2, HIDDEN)
    return Accessory(part, f"{part} Nose Mount Bracket {thread}", part,
                     [ts, left, up] + dims, [front, top, side])


def rod_clevis(n, thread):
    """A square clevis: tapped for the rod at one end, slotted with a pin hole at the other."""
    td, minor = P.THREADS[thread]
    nut = NUT_BY_THREAD_JAM[thread]
    d6 = ceil16(max(2.0 * td, 0.25))
    d9 = ceil16(1.5 * td)
    d8 = d6 / 2
    d16 = ceil32(0.5 * d6)
    slot_w = ceil32(0.4 * d6)
    slot_d = ceil16(d8 + d16 / 2 + 0.25 * d6)
    d5 = ceil16(d9 + 0.3 * td + inch("1/8") + slot_d)  # solid between drill point and slot
    ts = text_size(d5, d6)
    up = max(1.25 * d6, d6 / 2 + nut.across_flats / 2) + 3 * ts
    left = max(d6, nut.thickness) + 4 * ts
    dims = [td, d5, d6, d6 + inch("1/8"), d8, d9, slot_d, slot_w, 0, 0, 0, 0, d16, 0, 0, 0]
    part = f"M12700{n}"
    key = f"rc{part[5:7]}"
    pin_x = d5 - d8
    front = Shape(key + "r")
    front.both(0, d6 / 2, d5, d6 / 2)
    front.both(0, d6 / 2, 0, td / 2)
    front.both(d5, d6 / 2, d5, slot_w / 2)
    front.both(d5 - slot_d, slot_w / 2, d5, slot_w / 2)
    front.line(d5 - slot_d, -slot_w / 2, d5 - slot_d, slot_w / 2)
    front.both(0, td / 2, d9, td / 2, HIDDEN)
    front.both(d9, td / 2, d9 + 0.3 * td, 0, HIDDEN)
    for x in (pin_x - d16 / 2, pin_x + d16 / 2):
        front.both(x, slot_w / 2, x, d6 / 2, HIDDEN)
    top = Shape(key + "t")
    top.both(0, d6 / 2, pin_x, d6 / 2)
    top.arc(pin_x, 0, d6 / 2, -math.pi / 2, math.pi / 2)
    top.line(0, -d6 / 2, 0, d6 / 2)
    top.both(0, td / 2, d9, td / 2, HIDDEN)
    top.both(d9, td / 2, d9 + 0.3 * td, 0, HIDDEN)
    top.line(d5 - slot_d, -d6 / 2, d5 - slot_d, d6 / 2, HIDDEN)
    top.circle(pin_x, 0, d16 / 2)
    end = Shape(key + "l")
    end.rect(0, -d6 / 2, d6, d6 / 2)
    end.circle(d6 / 2, 0, td / 2)
    end.circle(d6 / 2, 0, minor / 2)
    end.both(0, slot_w / 2, d6, slot_w / 2, HIDDEN)
    for x in (d6 / 2 - d16 / 2, d6 / 2 + d16 / 2):
        end.both(x, slot_w / 2, x, d6 / 2, HIDDEN)
    return Accessory(part, f"{part} Rod Clevis {thread}", f"{part} {nut.key}",
                     [ts, left, up] + dims, [front, top, end])


def pivot_bracket(part, hole, cap_height, tongue, with_pin):
    """A base plate with two profiled side plates that take the cylinder's pivot tongue."""
    t = plate_thickness(2 * hole)
    d16 = hole
    d15 = ceil32(hole / 2 + max(inch("1/16"), 0.6 * hole))
    d9 = 0.14 if hole <= 0.2 else (0.2 if hole <= 0.375 else 0.27)
    edge = inch("3/32")  # metal left round a screw hole
    d5 = ceil16(6 * d15 + 2 * d9 + 4 * edge)
    d7 = d5 - 4 * d15 - d9 - 2 * edge  # both screw holes clear of the ears at the right end
    d14 = ceil16(t + cap_height / 2 + inch("1/16"))
    d12 = d14 + d15
    d13 = ceil16(t + 0.35 * (d14 - t))
    ear = max(inch("1/16"), t)
    d6 = ceil16(tongue + inch("1/16") + 2 * ear)
    d8 = d6 / 2
    ts = text_size(d5, d12)
    up = d12 + 3 * ts
    left = d6 + d5 / 2 + 2 * ts
    dims = [hole, d5, d6, d7, d8, d9, t, ear, d12, d13, d14, d15, d16, 0, 0, 0]
    key = f"pm{part[1]}{part[5:7]}"
    px = d5 / 2 - d15
    side = Shape("side")
    side.polyline([(px - d15, d14), (-d5 / 2, d13), (-d5 / 2, 0), (d5 / 2, 0), (d5 / 2, d14)])
    side.arc(px, d14, d15, 0, math.pi)
    side.line(-d5 / 2, t, d5 / 2, t, HIDDEN)
    side.circle(px, d14, d16 / 2)
    if with_pin:
        side.circle(px, d14, 0.7 * d16)
    for sign in (1, -1):
        for edge in (-d9 / 2, d9 / 2):
            side.line(sign * d7 / 2 + edge, 0, sign * d7 / 2 + edge, t, HIDDEN)
    top = Shape("top")
    top.rect(-d5 / 2, 0, d5 / 2, d6)
    top.line(-d5 / 2, ear, d5 / 2, ear)
    top.line(-d5 / 2, d6 - ear, d5 / 2, d6 - ear)
    for sign in (1, -1):
        top.circle(sign * d7 / 2, d6 - d8, d9 / 2)
        for y1, y2 in ((0, ear), (d6 - ear, d6)):
            top.line(px + sign * d16 / 2, y1, px + sign * d16 / 2, y2, HIDDEN)
        if with_pin:
            top.line(px + sign * d16 / 2, ear, px + sign * d16 / 2, d6 - ear)
    end = Shape(key + "r")
    end.polyline([(0, 0), (d6, 0), (d6, d12), (d6 - ear, d12), (d6 - ear, t), (ear, t),
                  (ear, d12), (0, d12), (0, 0)])
    for sign in (1, -1):
        y = d14 + sign * d16 / 2
        end.line(0, y, ear, y, HIDDEN)
        end.line(d6 - ear, y, d6, y, HIDDEN)
        if with_pin:
            end.line(ear, y, d6 - ear, y)
    # The drawing inserts the top and side views mirrored.
    shapes = [end, top.mirrored(key + "t"), side.mirrored(key + "l")]
    kind = "with Pin" if with_pin else "for Pivot Pin"
    return Accessory(part, f"{part} Pivot Bracket {hole:.3f} {kind}".replace(" 0.", " ."),
                     part, [ts, left, up] + dims, shapes)


def nut_accessory(part, nut):
    kind = "Jam Nut" if nut.jam else "Hex Nut"
    return Accessory(part, f"{part} {kind} {nut.thread}", f"{part} {nut.key}",
                     [text_size(nut.across_flats + nut.thickness)], [])
