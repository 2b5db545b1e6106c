"""Outlines of the cylinder parts, drawn from the same numbers as the dimension records.

Side-view shapes lie along the x axis with the cylinder axis at y = 0; heads extend from their
origin (the nose face) towards +x, caps from their origin (the rear reference point) towards -x;
crimp rings, couplings and rod ends as their insertion points say. End views are centred on
their origin."""

import math

from . import params as P
from .layout import CUSHION_CAPS, END_PORT_CAPS, PIVOT_CAPS, SIDE_PORT_CAPS, hex_corners
from .shape import HIDDEN, Shape

CHAMFER = 1 / 32   # edge break shown as a second circle in the end views
QUARTER = math.pi / 2


def port(shape, x, bore, rotated, top):
    """A port at x. Facing the viewer it is its spot face and tap drill; turned a quarter turn
    it opens downwards and shows as a hidden bore from the lower edge."""
    size = bore.port_size
    if not rotated:
        shape.circle(x, 0, size / 2)
        shape.circle(x, 0, size * 0.35)
        return
    half = size * 0.35
    shape.line(x - half, -top, x - half, -size / 4, HIDDEN)
    shape.line(x + half, -top, x + half, -size / 4, HIDDEN)
    shape.line(x - half, -size / 4, x + half, -size / 4, HIDDEN)


def cushion_needle(shape, x, top):
    """The cushion adjusting needle, screwed in from the lower edge at the port's position."""
    shape.line(x - 0.05, -top, x - 0.05, -top * 0.55, HIDDEN)
    shape.line(x + 0.05, -top, x + 0.05, -top * 0.55, HIDDEN)
    shape.line(x - 0.05, -top * 0.55, x + 0.05, -top * 0.55, HIDDEN)


def rod_radius(bore, head_kind):
    return hex_corners(bore) / 2 if head_kind == "X" else bore.rod / 2


def threaded_nose(shape, start, end, dia, minor):
    """A threaded nose from x = start to x = end, with the unthreaded pilot at the free end and
    the thread's minor diameter hidden."""
    lead = P.NOSE_LEAD
    shape.both(start, minor / 2, start + lead, minor / 2)
    shape.both(start + lead, minor / 2, start + lead, dia / 2)
    shape.both(start + lead, dia / 2, end, dia / 2)
    shape.both(start + lead, minor / 2, end, minor / 2, HIDDEN)


def head_side(name, head, rotated):
    bore = head.bore
    s = Shape(name)
    top = head.height / 2
    rod = rod_radius(bore, head.kind)
    if head.nose_length > 0:
        s.both(0, rod, 0, bore.nose_minor / 2)  # nose face, broken by the rod
        threaded_nose(s, 0, head.face, head.nose_dia, bore.nose_minor)
        s.both(head.face, head.nose_dia / 2, head.face, top)
    else:
        pilot = -head.nose_length
        s.both(0, rod, 0, head.nose_dia / 2)
        s.both(0, head.nose_dia / 2, pilot, head.nose_dia / 2)
        s.both(pilot, head.nose_dia / 2, pilot, top)
    s.both(head.face if head.nose_length > 0 else -head.nose_length, top, head.rear, top)
    s.line(head.rear, -top, head.rear, top)
    if head.kind in ("S", "X"):
        s.circle(head.port_x, 0, P.BREATHER_DIA / 2)
    else:
        port(s, head.port_x, bore, rotated, top)
    if head.kind == "G":
        cushion_needle(s, head.port_x, top)
    if head.kind == "B":
        major, minor = P.THREADS[bore.block_tap]
        x = -head.nose_length + head.mount_offset
        for y in (head.mount_size, -head.mount_size):
            s.circle(x, y, minor / 2)
            s.circle(x, y, major / 2, HIDDEN)
    if head.kind == "T":
        x = -head.nose_length + head.mount_offset
        half = P.TRUNNION_PIN_DIA / 2
        s.both(x - half, top, x - half, head.mount_size / 2)
        s.both(x + half, top, x + half, head.mount_size / 2)
        s.both(x - half, head.mount_size / 2, x + half, head.mount_size / 2)
    return s


def cap_side(name, cap, rotated):
    bore = cap.bore
    s = Shape(name)
    top = cap.height / 2
    front = cap.front
    s.line(front, -top, front, top)
    if cap.kind in PIVOT_CAPS:
        face = -cap.pivot_to_face
        tongue = cap.boss  # half height of the tongue as the side view shows it
        s.both(front, top, face, top)
        s.both(face, top, face, tongue)
        s.both(face, tongue, cap.extent, tongue)
        s.line(cap.extent, -tongue, cap.extent, tongue)
        if cap.kind == "K":  # turned a quarter turn: the hole runs across the view
            s.line(-cap.hole / 2, -tongue, -cap.hole / 2, tongue, HIDDEN)
            s.line(cap.hole / 2, -tongue, cap.hole / 2, tongue, HIDDEN)
        else:
            s.circle(0, 0, cap.hole / 2)
    elif cap.kind == "R":
        s.both(front, top, -cap.length, top)
        s.both(-cap.length, cap.pilot / 2, -cap.length, top)
        # The rear nose is threaded to its end face, where its dimensions are taken.
        s.both(-cap.length, cap.pilot / 2, 0, cap.pilot / 2)
        s.both(-cap.length, bore.nose_minor / 2, 0, bore.nose_minor / 2, HIDDEN)
        s.line(0, -cap.pilot / 2, 0, cap.pilot / 2)
    else:
        s.both(front, top, 0, top)
        s.line(0, -top, 0, top)
    if cap.port_x > 0:
        port(s, -cap.port_x, bore, rotated, top)
    elif cap.kind in END_PORT_CAPS:
        depth = cap.body / 2  # the end port, seen edge-on from its mouth in the rear face
        size = bore.port_size
        s.both(0, size / 2, -depth, size / 2, HIDDEN)
        s.line(-depth, -size / 2, -depth, size / 2, HIDDEN)
    if cap.kind in CUSHION_CAPS:
        cushion_needle(s, -(cap.port_x if cap.port_x > 0 else cap.body / 2), top)
    return s


def crimp(name, bore):
    """The rolled tube end: origin at the tube end, the tube running towards +x for the length
    the crimp ring draws; the tube lines of the drawing continue from there."""
    s = Shape(name)
    r = bore.tube_od / 2
    lip = P.CRIMP_LIP
    s.arc(lip, r - lip, lip, QUARTER, math.pi)
    s.arc(lip, -(r - lip), lip, math.pi, 3 * QUARTER)
    s.both(lip, r, bore.tube_inset, r)
    return s


def coupling(name, bore, record):
    """The coupling between the two bodies of a multiposition cylinder."""
    s = Shape(name)
    _, back, length = record
    top = bore.body_dia / 2
    end = back + length
    s.line(0, -top, 0, top)
    s.both(0, top, end, top)
    s.line(end, -top, end, top)
    s.line(back, -top, back, top)
    port(s, back / 2, bore, False, top)
    port(s, back + length / 2, bore, False, top)
    return s


def pivot_pin(name, bore, length):
    """The pivot pin along the x axis, hidden where it passes through the tongue."""
    s = Shape(name)
    r = bore.pivot_hole / 2
    c = min(0.015, r / 4)
    half = length / 2
    tongue = bore.tongue / 2
    for sign in (1, -1):
        s.both(sign * (half - c), r, sign * tongue, r)
        s.both(sign * (half - c), r, sign * half, r - c)
        s.line(sign * half, -(r - c), sign * half, r - c)
        s.line(sign * (half - 0.04), -r, sign * (half - 0.04), r)  # retaining ring groove
    s.both(-tongue, r, tongue, r, HIDDEN)
    return s


def rod_end(name, bore, code):
    """The rod end: origin where the rod's own outline begins, the plain rod behind it (+x),
    the rod extension with its wrench flats and the thread in front of it (-x). Points further
    out than three quarters of the thread length move with a thread extension."""
    s = Shape(name)
    plain = P.ROD_SHAPE_PLAIN
    shoulder = -bore.rod_ext
    tip = shoulder - bore.thread_length
    if code == "X":
        r = hex_corners(bore) / 2
        s.both(plain, r, shoulder, r)
        s.both(plain, r / 2, shoulder, r / 2)
    else:
        r = bore.rod / 2
        f1 = -(bore.rod_ext - bore.flat_length) / 2
        f2 = f1 - bore.flat_length
        flat = bore.flats / 2
        s.both(plain, r, f1, r)
        s.both(f1, r, f1, flat)
        s.both(f1, flat, f2, flat)
        s.both(f2, flat, f2, r)
        s.both(f2, r, shoulder, r)
    s.line(shoulder, -r, shoulder, r)
    rt = bore.rod_thread_dia / 2
    rm = bore.rod_thread_minor / 2
    c = min(rt - rm, 0.03)
    s.both(shoulder, rt, tip + c, rt)
    s.both(tip + c, rt, tip, rt - c)
    s.line(tip, -(rt - c), tip, rt - c)
    s.both(shoulder, rm, tip + c, rm, HIDDEN)
    if code == "H":
        hole = P.HOLLOW_ROD_HOLE * bore.rod_thread_dia / 2
        s.both(plain, hole, tip, hole, HIDDEN)
    return s


def round_face(s, dia):
    s.circle(0, 0, dia / 2)
    s.circle(0, 0, dia / 2 - CHAMFER)


def rod_seen_from_end(s, bore, kind):
    """The rod end seen along the axis: rod (or hex), thread and its chamfer, hidden flats."""
    rt = bore.rod_thread_dia / 2
    if kind == "X":
        r = hex_corners(bore) / 2
        pts = [(r * math.cos(math.radians(a)), r * math.sin(math.radians(a)))
               for a in range(90, 451, 60)]
        s.polyline(pts)
    else:
        r = bore.rod / 2
        s.circle(0, 0, r)
        half = math.sqrt(max(r * r - (bore.flats / 2) ** 2, 0))
        s.both(-half, bore.flats / 2, half, bore.flats / 2, HIDDEN)
    if rt < r:
        s.circle(0, 0, rt)
    s.circle(0, 0, rt - min(rt - bore.rod_thread_minor / 2, 0.03))
    if kind == "H":
        s.circle(0, 0, P.HOLLOW_ROD_HOLE * bore.rod_thread_dia / 2)


def block_outline(s, head):
    half = head.height / 2
    s.rect(-half, -half, half, half)
    if head.kind == "T":
        pin = P.TRUNNION_PIN_DIA / 2
        for sign in (1, -1):
            s.line(-pin, sign * half, -pin, sign * head.mount_size / 2)
            s.line(pin, sign * half, pin, sign * head.mount_size / 2)
            s.line(-pin, sign * head.mount_size / 2, pin, sign * head.mount_size / 2)
    if head.kind == "B":  # tapped holes in the side faces, hidden in this view
        major = P.THREADS[head.bore.block_tap][0]
        for sy in (1, -1):
            y = sy * head.mount_size
            for sx in (1, -1):
                s.line(sx * half, y + major / 2, sx * (half - 0.3), y + major / 2, HIDDEN)
                s.line(sx * half, y - major / 2, sx * (half - 0.3), y - major / 2, HIDDEN)


def front_view(name, head):
    """The cylinder seen from the rod end."""
    bore = head.bore
    s = Shape(name)
    if head.nose_length > 0:
        round_face(s, head.height)
        s.circle(0, 0, head.nose_dia / 2)
        s.circle(0, 0, bore.nose_minor / 2)
    else:
        block_outline(s, head)
        s.circle(0, 0, head.nose_dia / 2)
    rod_seen_from_end(s, bore, "X" if head.kind == "X" else ("H" if head.kind == "H" else "S"))
    return s


def rear_view(name, cap, head):
    """The cylinder seen from the rear; a block or trunnion head shows round the cap."""
    bore = cap.bore
    s = Shape(name)
    if cap.kind in ("B", "T"):
        block_outline(s, head)
    round_face(s, cap.height)
    if cap.kind in END_PORT_CAPS:
        s.circle(0, 0, bore.port_size / 2)
        s.circle(0, 0, bore.port_size * 0.35)
    if cap.kind in ("E", "F"):
        w, h = cap.clevis / 2, cap.boss
        s.rect(-w, -h, w, h)
        s.both(-w, cap.hole / 2, w, cap.hole / 2, HIDDEN)
    if cap.kind == "K":
        w, h = cap.boss, cap.clevis / 2
        s.rect(-w, -h, w, h)
        s.line(-cap.hole / 2, -h, -cap.hole / 2, h, HIDDEN)
        s.line(cap.hole / 2, -h, cap.hole / 2, h, HIDDEN)
    if cap.kind == "R":
        s.circle(0, 0, cap.pilot / 2)
        s.circle(0, 0, bore.nose_minor / 2)
    return s
