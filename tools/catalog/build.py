"""Assembles every file of the catalogue from the records, the outlines and the accessories."""

from . import params as P
from . import rules
from .accessories import (CLEVIS_THREADS, NOSE_NUTS, SMALLEST_NOSE, all_nuts, nose_mount,
                          nut_accessory, pivot_bracket, rod_clevis)
from .cylshapes import (cap_side, coupling, crimp, front_view, head_side, pivot_pin,
                        rear_view, rod_end)
from .layout import Catalogue
from .units import fmt


def option_sets(main):
    """The option sets a user can give this record: those the Build page lets him check (the
    check refuses no other), with side ports exactly for the side-ports record."""
    sets = rules.reachable_option_sets(main.key7)
    if main.mount.code == "D1-":
        sets.append(128)
    return [b for b in sets if bool(b & 64) == main.side_ports]


class ShapeLibrary:
    """Every shape some offered part number composes, each drawn once."""

    def __init__(self):
        self.shapes = {}

    def need(self, name, make):
        shape = make(name)
        known = self.shapes.get(name.upper())
        if known is None:
            self.shapes[name.upper()] = shape
        elif known.items != shape.items:
            raise ValueError(f"two different outlines would be named {name}")

    def records(self):
        lines = []
        for shape in self.shapes.values():
            lines += shape.records()
        return lines


def compose_shapes(lib, cat, main, bits):
    """The shape names the drawing of one part number looks up, as the build composes them."""
    bore, mount = main.bore, main.mount
    letter, code = bore.letter, mount.code
    front, rear = main.front_code, main.rear_code
    head, cap = main.head, main.cap
    rotated = bool(bits & 16)
    front_s = front[1:] if front.startswith("-") else front
    rear_s = rear[1:] if rear.startswith("-") else rear
    # End views.
    if front.startswith("-"):
        lib.need("f" + letter + code, lambda n: front_view(n, head))
    elif front == "VOL":
        lib.need("r" + rear, lambda n: rear_view(n, cap, head))
    else:
        lib.need("f" + front, lambda n: front_view(n, head))
    if rear.startswith("-"):
        name = "r" + letter + code
        if name[4] == "-":
            name = name[:3] + "0" + name[3]
        lib.need(name, lambda n: rear_view(n, cap, head))
    elif rear == "DBL":
        lib.need("f" + front_s, lambda n: front_view(n, head))
    else:
        lib.need("r" + rear, lambda n: rear_view(n, cap, head))
    # Side view.
    if front == "VOL":
        lib.need("M2" + rear_s, lambda n: cap_side(n, cap, False))
    else:
        suffix = "20" if rotated and code[0] in "DR" else ""
        lib.need("M1" + front_s + suffix, lambda n: head_side(n, head, bool(suffix)))
        lib.need(main.rod_code + letter + "rthd", lambda n: rod_end(n, bore, main.rod_code))
    lib.need("CRMP" + letter, lambda n: crimp(n, bore))
    if code[2] == "-":
        lib.need("M8" + letter + "01", lambda n: coupling(n, bore, main.coupling))
    if code[2] == "3":
        lib.need("M1" + front_s, lambda n: head_side(n, head, False))
    else:
        suffix = "20" if rotated and code[0] in "DS" else ""
        lib.need("M2" + rear_s + suffix, lambda n: cap_side(n, cap, bool(suffix)))
    pin = -1.0 if bits & 8 else main.value("PivotPin")
    if pin > 0:
        lib.need("pin" + letter, lambda n: pivot_pin(n, bore, pin))


def this_cylinder_codes(main, bits):
    """The accessories the "This Cylinder" list asks for after loading this record."""
    pn = main.key7
    pin = -1.0 if bits & 8 else main.value("PivotPin")
    nose = main.head.nose_dia
    rear_pilot = main.cap.rear_pilot
    codes = [rules.rod_clevis_code(main.value("RodDiameter")), rules.nose_mount_code(pn, nose)]
    if rear_pilot != 0 and abs(rear_pilot - nose) > 0.05 and not pin > 0:
        codes.append(rules.nose_mount_code(pn, rear_pilot))
    pivot = rules.pivot_mount_code(pn, main.cap.hole, pin)
    if pivot:
        codes.append(pivot)
    return codes


class Build:
    def __init__(self):
        self.cat = Catalogue()
        self.lib = ShapeLibrary()
        self.needed = {}  # accessory code -> list of (record, bits) that ask for it
        self.option_bits = set()
        for main in self.cat.mains:
            for bits in option_sets(main):
                self.option_bits.add(bits)
                compose_shapes(self.lib, self.cat, main, bits)
                for code in this_cylinder_codes(main, bits):
                    self.needed.setdefault(code, []).append((main, bits))
        self.accessories = self.make_accessories()
        for acc in self.accessories:
            for shape in acc.shapes:
                self.lib.need(shape.name, lambda n, s=shape: s.renamed(n))

    def make_accessories(self):
        nose_threads = {}
        heights = {}
        pivots = {}
        for code, users in self.needed.items():
            for main, bits in users:
                if code.startswith("M1170"):
                    dias = [main.head.nose_dia, main.cap.rear_pilot]
                    threads = [t for t, (d, _) in P.THREADS.items() if d in dias and
                               rules.nose_mount_code(main.key7, d) == code and
                               t in NOSE_NUTS]
                    thread = threads[0] if threads else SMALLEST_NOSE
                    if nose_threads.setdefault(code, thread) != thread:
                        raise ValueError(f"{code} would fit two nose threads")
                    heights[code] = max(heights.get(code, 0.0), main.bore.body_dia
                                        if threads else 0.5)
                elif code[2:5] == "290":
                    hole = main.cap.hole
                    known = pivots.setdefault(code, [hole, 0.0, 0.0, False])
                    if known[0] != hole:
                        raise ValueError(f"{code} would take two pin sizes")
                    known[1] = max(known[1], main.cap.height)
                    known[2] = max(known[2], main.bore.tongue)
                    # a cylinder without its own pin needs the bracket's
                    known[3] |= bits & 8 or not main.value("PivotPin") > 0
        out = []
        for code in sorted(nose_threads, key=lambda c: int(c[5:])):
            out.append(nose_mount(int(code[5:]), nose_threads[code], heights[code]))
        for n, thread in enumerate(CLEVIS_THREADS, start=1):
            out.append(rod_clevis(n, thread))
        for code in sorted(pivots):
            hole, height, tongue, with_pin = pivots[code]
            out.append(pivot_bracket(code, hole, height, tongue, bool(with_pin)))
        counts = {True: 0, False: 0}
        for nut in all_nuts():
            counts[nut.jam] += 1
            out.append(nut_accessory(f"M190{1 if nut.jam else 2}{counts[nut.jam]:02d}", nut))
        return out

    # --- the files -------------------------------------------------------------------------

    def cylinfo(self):
        lines = []
        for main in self.cat.mains:
            lines.append(f"{main.key} {main.front_code} {main.rear_code} {main.rod_code}")
            lines.append(" ".join(fmt(v) for v in main.values))
        for key, head in sorted(self.cat.heads.items()):
            lines += ["H" + key, " ".join(fmt(v) for v in head.values())]
        for key, cap in sorted(self.cat.caps.items()):
            lines += ["C" + key, " ".join(fmt(v) for v in cap.values())]
        for main in self.cat.mains:
            if main.coupling:
                lines += ["D-" + main.bore.code, " ".join(fmt(v) for v in main.coupling)]
        return lines

    def leaders(self):
        lines = []
        for key, notes in self.cat.leaders:
            if any("\xd8" in text or "," in text for _, text in notes):
                raise ValueError(f"note of {key} carries a diameter sign or a comma")
            lines.append(key + "," + ",".join(f"{n},{text}" for n, text in notes))
        return lines

    def option_codes(self):
        singles = {1: "01", 2: "02", 4: "03", 8: "05", 16: "20", 32: "30", 64: "50"}
        taken = set(singles.values()) | {"00", P.EIGHTH_OPTION_CODE}
        free = (f"{i:02d}" for i in range(1, 100) if f"{i:02d}" not in taken)
        lines = [f"{code}-{bits}" for bits, code in singles.items()]
        for bits in sorted(self.option_bits):
            if bits and bits not in singles and bits != 128:
                lines.append(f"{next(free)}-{bits}")
        lines.append(f"{P.EIGHTH_OPTION_CODE}-128")
        return lines

    def paccess(self):
        lines = []
        for acc in self.accessories:
            lines += [acc.key_line, " ".join(fmt(v) for v in acc.data)]
        return lines

    def vacc(self):
        lines = []
        for acc in self.accessories:
            lines += ["ALL", acc.description]
        return lines

    def nuts(self):
        lines = []
        for nut in all_nuts():
            lines += [f"{nut.key} {nut.thread}", " ".join(fmt(v) for v in nut.values)]
        return lines
