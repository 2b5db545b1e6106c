"""SIZING.DAT: what sizing a cylinder needs beyond its drawing, one record per bore and mount.

Key line: the bore and mount ("1500D01"). Data line, in the catalogue's units (inches, pounds,
psi, inch-pounds):

  1 rated minimum pressure, psi     2 rated maximum pressure, psi
  3 spring force at the start of the stroke the air makes, lbf (0 without a spring)
  4 spring force at its end, lbf
  5 moving weight (piston and rod) at zero stroke, lb
  6 moving weight added per inch of stroke, lb
  7 energy the plain end stop takes, in-lbf (a cushioned cylinder: its cushion)
  8 energy with the bumpers option, in-lbf (0: the option is not made)
  9 energy the cushioned variant of this bore takes, in-lbf (0: none is offered)
 10 bore of a hollow rod, inches (0: solid)

Where the values come from (plausible for small round-body air cylinders, not measured):
- Pressures: metal bodies are rated to 250 psi of air, the acetal (Delrin) pistons to 100 psi;
  the least pressure is what breaks the seals loose (10 psi), more where a cushion must be
  passed (15 psi), and for a spring cylinder the pressure that holds the spring fully
  compressed plus that breakaway.
- Springs: preloaded to about 4 psi over the piston at the start of the stroke and rising to
  about 9 psi at its end, the usual return springs of such cylinders.
- Moving weight: a piston of the bore's diameter, 0.25 in + 0.1 bore thick, of aluminium
  (acetal for the Delrin pistons), and a stainless steel rod (0.29 lb per cubic inch) as long
  as the tube, the head and the rod's projection; each inch of stroke adds an inch of rod
  (two of a through rod).
- End stops: a metal stop takes about 0.2 in-lbf per square inch of bore diameter, urethane
  bumpers about 1.5, air cushions about 10: the proportions the makers of this class of
  cylinder state between the three.
"""

import math

from . import params as P
from . import rules
from .units import fmt

STEEL = 0.29       # lb per cubic inch, stainless steel rod
ALUMINIUM = 0.098  # lb per cubic inch
ACETAL = 0.051     # lb per cubic inch

ENERGY_PLAIN = 0.2      # in-lbf per square inch of bore diameter
ENERGY_BUMPERS = 1.5
ENERGY_CUSHIONED = 10.0


def _round(value, step):
    return math.ceil(value / step - 1e-9) * step


def _rod_section(main):
    bore, mount = main.bore, main.mount
    if mount.kind == "V":
        return 0.0
    if mount.rod == "X":
        af = P.inch(bore.hex_af)
        return math.sqrt(3) / 2 * af * af
    area = math.pi / 4 * bore.rod ** 2
    if mount.rod == "H":
        area -= math.pi / 4 * _rod_bore(main) ** 2
    return area


def _rod_bore(main):
    return P.HOLLOW_ROD_HOLE * main.bore.rod_thread_dia if main.mount.rod == "H" else 0.0


def _has_cushioned(bore_code):
    return rules.offered(bore_code, "DG1") or rules.offered(bore_code, "DG2")


def record(main):
    bore, mount = main.bore, main.mount
    piston_area = math.pi / 4 * bore.bore ** 2
    annulus = piston_area - _rod_section(main)
    spring = mount.kind in ("S", "N", "R")
    spring_start = round(4 * piston_area, 1) if spring else 0.0
    spring_end = round(9 * piston_area, 1) if spring else 0.0
    rated_max = 100.0 if mount.code.startswith("DC") else 250.0
    if mount.kind == "V":
        rated_min = 0.0
    elif spring:
        # The air must hold the spring at its end force over the area it acts on.
        area = annulus if mount.kind == "R" else piston_area
        rated_min = _round(spring_end / area + 10, 5)
    else:
        rated_min = 15.0 if mount.code.startswith("DG") else 10.0
    density = ACETAL if mount.code.startswith("DC") else ALUMINIUM
    thickness = 0.25 + 0.1 * bore.bore
    piston = piston_area * thickness * density if mount.kind != "V" else 0.0
    rod_section = _rod_section(main)
    through = mount.cap == "DBL"
    projection = main.value("RodExtension") + main.value("ThreadLength")
    rod_length = main.tube_len + P.head_body_length(bore) + projection * (2 if through else 1)
    weight0 = piston + rod_section * rod_length * STEEL
    per_inch = rod_section * STEEL * (2 if through else 1)
    square = bore.bore ** 2
    cushioned = mount.code.startswith("DG")
    plain = (ENERGY_CUSHIONED if cushioned else ENERGY_PLAIN) * square
    bumpers_made = (main.value("OptionLength1") >= 0 and mount.kind != "V" and
                    not rules.disallowed_options(main.key7, 1) & 1)
    bumpers = ENERGY_BUMPERS * square if bumpers_made else 0.0
    cushion = ENERGY_CUSHIONED * square if _has_cushioned(bore.code) else 0.0
    if mount.kind == "V":
        plain = bumpers = cushion = 0.0  # nothing moves that a stop would take
    return [rated_min, rated_max, spring_start, spring_end, round(weight0, 4),
            round(per_inch, 5), round(plain, 3), round(bumpers, 3), round(cushion, 3),
            round(_rod_bore(main), 4)]


def sizing_lines(build):
    lines = []
    seen = set()
    for main in build.cat.mains:
        if main.key7 in seen:
            continue  # the side-ports record is the same cylinder
        seen.add(main.key7)
        lines.append(main.key7)
        lines.append(" ".join(fmt(v) for v in record(main)))
    return lines
