"""Where every feature of a cylinder lies along its axis, and the dimension records that say so.

Side-view frame: x = 0 is the front face of the nose, the rod lies at negative x, the body at
positive x; the rear reference point is the rear face of a cap, the pivot of a pivot tongue or
the end face of a rear nose. The same numbers feed CYLINFO1.DAT and the outlines.
"""

from dataclasses import dataclass, field
from typing import Optional

from . import params as P
from . import rules
from .units import ceil16, inch

NOSE_HEADS = ("N", "S", "X", "G", "H")
BLOCK_HEADS = ("B", "T")


@dataclass
class Head:
    """H record of a head type of one bore, plus the positions its outline needs."""
    bore: P.Bore
    kind: str
    height: float = 0.0        # HeadHeight: diameter, or square size of a block
    nose_dia: float = 0.0
    nose_length: float = 0.0   # > 0 threaded nose; < 0 plain pilot of a block head
    face: float = 0.0          # HeadFace: start of the full-size head body
    mount_offset: float = 0.0
    mount_size: float = 0.0
    tube_start: float = 0.0    # FrontTubeStart
    port_x: float = 0.0        # FrontPortX
    rear: float = 0.0          # rear face of the head, where the tube begins

    def values(self):
        return [self.height, self.nose_dia, self.nose_length, self.face, self.mount_offset,
                self.mount_size, self.tube_start, self.port_x]


def make_head(bore, kind):
    h = Head(bore, kind)
    if kind == "VOL":
        return h  # the front of a volume chamber is a cap; the drawing takes the rear values
    body = P.head_body_length(bore)
    h.nose_dia = bore.nose_dia
    if kind in NOSE_HEADS:
        h.height = bore.body_dia
        h.nose_length = bore.nose_length
        h.face = P.NOSE_LEAD + bore.nose_length
        h.rear = h.face + body
        h.port_x = h.face + body / 2
    else:
        length = max(body, inch("3/4"))
        h.height = block_size(bore)
        h.nose_length = -P.BLOCK_PILOT
        h.face = P.BLOCK_PILOT + length
        h.rear = h.face
        h.mount_offset = length / 2
        h.port_x = P.BLOCK_PILOT + h.mount_offset
        if kind == "B":
            tap = P.THREADS[bore.block_tap][0]
            h.mount_size = round((h.height / 2 - tap / 2 - inch("3/32")) * 32) / 32
        else:
            h.mount_size = h.height + 2 * P.TRUNNION_PIN_LENGTH
    h.tube_start = h.rear + P.CRIMP_LIP
    return h


def block_size(bore):
    return ceil16(bore.tube_od + inch("5/16"))


@dataclass
class Cap:
    """C record of a cap type of one bore."""
    bore: P.Bore
    kind: str
    height: float = 0.0
    rear_pilot: float = 0.0
    body: float = 0.0          # CapValue3: length of the round cap body
    length: float = 0.0        # CapLength: length of the rear nose
    clevis: float = 0.0        # ClevisWidth: width of the pivot tongue
    pilot: float = 0.0         # CapPilotDiameter
    pivot_to_face: float = 0.0
    hole: float = 0.0
    boss: float = 0.0
    tube_end: float = 0.0      # RearTubeEnd
    port_x: float = 0.0        # RearPortX
    extent: float = 0.0        # RearExtent

    def values(self):
        return [self.height, self.rear_pilot, self.body, self.length, self.clevis, self.pilot,
                self.pivot_to_face, self.hole, self.boss, self.tube_end, self.port_x,
                self.extent]

    @property
    def front(self):
        """x of the cap's front face (where the tube ends), from the rear reference point."""
        return -(self.tube_end - P.CRIMP_LIP)


SIDE_PORT_CAPS = ("Q", "B", "T", "J", "V")
END_PORT_CAPS = ("P", "G")
PIVOT_CAPS = ("E", "F", "K")
CUSHION_CAPS = ("G", "J", "K")


def make_cap(bore, kind):
    c = Cap(bore, kind)
    if kind == "DBL":
        return c  # a through rod ends in a second head; the drawing takes the front values
    body = P.head_body_length(bore)
    c.height = bore.body_dia
    c.body = body
    if kind in PIVOT_CAPS:
        c.clevis = bore.tongue
        c.hole = bore.pivot_hole
        c.boss = bore.tongue / 2 if kind == "K" else bore.pivot_boss
        c.pivot_to_face = bore.pivot_boss + inch("1/16")
        c.extent = bore.pivot_boss
        c.tube_end = c.pivot_to_face + body + P.CRIMP_LIP
        if kind != "F":
            c.port_x = c.pivot_to_face + body / 2
    elif kind == "R":
        c.rear_pilot = c.pilot = bore.nose_dia
        c.length = P.NOSE_LEAD + bore.nose_length
        c.tube_end = c.length + body + P.CRIMP_LIP
        c.port_x = c.length + body / 2
    else:
        c.tube_end = body + P.CRIMP_LIP
        if kind in SIDE_PORT_CAPS:
            c.port_x = body / 2
    return c


@dataclass
class Main:
    """A main record of CYLINFO1.DAT: one bore and mount, plain or with side ports."""
    bore: P.Bore
    mount: P.Mount
    side_ports: bool
    head: Head
    cap: Cap
    front_code: str
    rear_code: str
    rod_code: str
    tube_len: float = 0.0      # tube between the crimps at zero stroke (first body)
    values: list = field(default_factory=list)
    coupling: Optional[list] = None  # D record of a multiposition cylinder

    @property
    def key7(self):
        return self.bore.code + self.mount.code

    @property
    def key(self):
        return self.key7 + ("50" if self.side_ports else "")

    def value(self, name):
        return self.values[MAIN_FIELDS.index(name)]


MAIN_FIELDS = ["TubeDiameter", "TubeInset", "ThreadLength", "RodExtension", "WrenchFlats",
               "RodDiameter", "VentOffset", "VentDiameter", "PivotPin", "MainValue10",
               "PitchLength", "StrokePitch", "MainValue13", "OptionLength1", "OptionLength4",
               "OptionLength5", "MainValue17", "MainValue18", "BaseLength", "RodShapeLength"]


def hex_corners(bore):
    """Across corners of the hex rod: the diameter its side view and rod clevis go by."""
    return P.inch(bore.hex_af) / (3 ** 0.5 / 2)


def rod_diameter(bore, mount):
    if mount.kind == "V":
        return 0.0
    return hex_corners(bore) if mount.rod == "X" else bore.rod


def option_lengths(bore, mount):
    bumpers, magnet, both = P.OPTION_LENGTHS[mount.options]
    if bore.code in P.NO_BUMPER_BORES:
        return -1.0, -1.0, -1.0
    if bore.code in P.NO_COMBINED_BORES:
        both = -1.0
    return bumpers, magnet, both


def pitch(bore, mount):
    """(PitchLength, StrokePitch): spring-return bodies grow faster than their stroke."""
    if mount.kind in ("D", "V"):
        return 1.0, 1.0
    stroke_pitch, pitch_length = P.SPRING_PITCH["small" if bore.bore < 0.6 else "large"]
    return pitch_length, stroke_pitch


def tube_length(bore, mount):
    length = P.tube_length(bore)
    if mount.kind in ("S", "N", "R"):
        length += P.spring_length(bore)
    if mount.head == "G":
        length += P.CUSHION_LENGTH
    return length


def pivot_pin(bore, cap):
    if cap.kind == "K" or (cap.kind in ("E", "F") and bore.pin):
        return bore.tongue + inch("1/8")
    return 0.0


def end_codes(bore, mount, cap_kind):
    letter = bore.letter
    if mount.head == "VOL":
        front = "VOL"
    else:
        front = letter + mount.head
    rear = "DBL" if cap_kind == "DBL" else letter + cap_kind
    if mount.code == "D1-":  # end views named after the multiposition mount itself
        front, rear = "-" + front, "-" + rear
    return front, rear


def make_main(bore, mount, side_ports, heads, caps):
    cap_kind = mount.side_cap if side_ports else mount.cap
    head = heads(bore, mount.head)
    cap = caps(bore, cap_kind)
    front, rear = end_codes(bore, mount, cap_kind)
    m = Main(bore, mount, side_ports, head, cap, front, rear, mount.rod)
    m.tube_len = tube_length(bore, mount)
    volume = mount.kind == "V"
    rod_ext = 0.0 if volume else bore.rod_ext
    vent_offset = vent_dia = 0.0
    if mount.kind == "R":
        vent_offset, vent_dia = -(bore.tube_inset + inch("3/32")), P.VENT_DIA
    if mount.code == "D1-":
        vent_offset, vent_dia = bore.tube_inset + inch("1/16"), P.VENT_DIA
    pitch_length, stroke_pitch = pitch(bore, mount)
    bumpers, magnet, both = option_lengths(bore, mount)
    cap_run = cap.tube_end - P.CRIMP_LIP  # tube end to rear reference point
    if volume:
        base = 2 * cap_run + m.tube_len
    elif cap_kind == "DBL":
        base = 2 * rod_ext + 2 * head.rear + m.tube_len
    elif mount.code == "D1-":
        block = cap.body  # each half of the coupling holds one port
        m.coupling = [head.rear + m.tube_len + block, block, block]
        base = rod_ext + head.rear + 2 * m.tube_len + 2 * block + cap_run
    else:
        base = rod_ext + head.rear + m.tube_len + cap_run
    m.values = [
        bore.tube_od, bore.tube_inset,
        0.0 if volume else bore.thread_length, rod_ext,
        0.0 if (volume or mount.rod == "X") else bore.flats,
        rod_diameter(bore, mount), vent_offset, vent_dia, pivot_pin(bore, cap),
        bore.bore, pitch_length, stroke_pitch, P.tube_length(bore),
        bumpers, magnet, both, 0.0, 0.0, base,
        0.0 if volume else P.ROD_SHAPE_PLAIN,
    ]
    return m


def leader_notes(bore, mount):
    """The leader list of a bore and mount: (note number, text) pairs."""
    hole = P.HOLLOW_ROD_HOLE * bore.rod_thread_dia
    texts = {
        "port": (0, bore.port),
        "port2": (0, bore.port + " (2)"),
        "rport": (1, bore.port),
        "vport": (1, bore.port + " (Both ends)"),
        "nose": (2, bore.nose_thread),
        "rnose": (5, bore.nose_thread + " Rear"),
        "rod": (3, bore.rod_thread),
        "hollow": (3, f"{bore.rod_thread} - {hole:.3f} Thru Hole".replace(" 0.", " .")),
        "flats": (6, "Wrench Flats"),
        "hex": (9, f"{bore.hex_af} A/F"),
        "rear": (7, bore.port + " Rear Port"),
        "pivot": (4, "Pivot"),
        "block": (8, f"{bore.block_tap} Tapped (4)"),
        "cushion": (11, "Cushion Adjustment"),
        "vent": (12, "Vent Hole"),
    }
    return [texts[n] for n in mount.notes]


class Catalogue:
    """Every record of the catalogue, built once from the parameters."""

    def __init__(self):
        self.heads = {}
        self.caps = {}
        self.mains = []
        self.leaders = []
        for bore_code, mount_code in rules.offered_pairs():
            bore = P.BORE_BY_CODE[bore_code]
            mount = P.MOUNT_BY_CODE[mount_code]
            self.mains.append(make_main(bore, mount, False, self.head, self.cap))
            if not rules.disallowed_options(bore_code + mount_code, 0) & 64:
                self.mains.append(make_main(bore, mount, True, self.head, self.cap))
            self.leaders.append((bore_code + mount_code, leader_notes(bore, mount)))

    def head(self, bore, kind):
        key = "VOL" if kind == "VOL" else bore.letter + kind
        if key not in self.heads:
            self.heads[key] = make_head(bore, kind)
        return self.heads[key]

    def cap(self, bore, kind):
        key = "DBL" if kind == "DBL" else bore.letter + kind
        if key not in self.caps:
            self.caps[key] = make_cap(bore, kind)
        return self.caps[key]
