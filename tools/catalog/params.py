"""The one readable source of the catalogue: every engineering value, in inches.

Change a value here and both the dimension records and the outlines of the shape library
follow, because the shapes are drawn from the same numbers.
"""

from dataclasses import dataclass
from typing import Optional

from .units import inch

# Thread designation -> (major diameter, minor diameter). Port threads are named by the first
# four characters the drawing uses to size a port ("#10-", "1/8 ", "1/4 ", "3/8 ").
THREADS = {
    "#5-40 UNC": (0.125, 0.097),
    "#6-32 UNC": (0.138, 0.104),
    "#8-32 UNC": (0.164, 0.130),
    "#10-24 UNC": (0.190, 0.145),
    "#10-32 UNF": (0.190, 0.156),
    "1/4-20 UNC": (0.250, 0.196),
    "1/4-28 UNF": (0.250, 0.211),
    "5/16-32 UNEF": (0.3125, 0.280),
    "3/8-32 UNEF": (0.375, 0.343),
    "3/8-24 UNF": (0.375, 0.330),
    "7/16-20 UNF": (0.4375, 0.383),
    "1/2-20 UNF": (0.500, 0.446),
    "5/8-18 UNF": (0.625, 0.565),
    "3/4-16 UNF": (0.750, 0.682),
    "1-14 UNS": (1.000, 0.923),
    "1-1/2-12 UNF": (1.500, 1.410),
}

# Spot-face diameter of each port thread, keyed by its first four characters.
PORT_SIZES = {"#10-": 0.19, "1/8 ": 0.44, "1/4 ": 0.57, "3/8 ": 0.686}


def port_size(text):
    return PORT_SIZES.get(text[:4], 0.0)


@dataclass(frozen=True)
class Bore:
    code: str            # bore code of the part number
    letter: str          # one-letter code naming the bore's shapes
    label: str           # bore as the catalogue names it
    bore: float          # bore diameter
    tube_od: float       # outside diameter of the crimped tube
    tube_inset: float    # length of tube the crimp ring outline draws
    body_dia: float      # diameter of the round heads and caps
    rod: float           # piston-rod diameter
    rod_thread: str      # male thread on the rod end
    thread_length: float
    rod_ext: float       # rod beyond the nose face when retracted, up to the thread shoulder
    flats: float         # wrench flats across
    flat_length: float
    nose_thread: str     # mounting thread of the nose
    nose_length: float   # threaded length of the nose
    port: str            # port thread
    pivot_hole: float    # pivot hole (and pin) diameter
    pivot_boss: float    # bushing diameter; the pivot tongue is twice as high
    tongue: float        # width of the pivot tongue (clevis width)
    pin: bool            # pivot mounts come with a pin (else a plain hole)
    hex_af: Optional[str]  # across flats of the non-rotating hex rod
    block_tap: Optional[str]  # tapped holes of the front block mount

    @property
    def rod_thread_dia(self):
        return THREADS[self.rod_thread][0]

    @property
    def rod_thread_minor(self):
        return THREADS[self.rod_thread][1]

    @property
    def nose_dia(self):
        return THREADS[self.nose_thread][0]

    @property
    def nose_minor(self):
        return THREADS[self.nose_thread][1]

    @property
    def port_size(self):
        return port_size(self.port)


def _bore(code, letter, label, bore, tube, inset, body, rod, rod_thread, tl, re_, flats,
          flat_len, nose, nl, port, hole, boss, tongue, pin, hex_af=None, tap=None):
    return Bore(code, letter, label, inch(bore), inch(tube), inch(inset), inch(body),
                inch(rod), rod_thread, inch(tl), inch(re_), inch(flats), inch(flat_len), nose,
                inch(nl), port, inch(hole), inch(boss), inch(tongue), pin, hex_af, tap)


# One row per bore; the columns follow the arguments of _bore.
#         code    letter label      bore      tube       inset   body      rod     rod thread     thread  rod ext flats   flat    nose thread     nose    port          hole    boss    tongue pin    hex A/F  block taps
BORES = [
    _bore('0313', 'H',   '5/16"',   '5/16',   '3/8',     '1/16', '7/16',   '1/8',  '#5-40 UNC',   '1/4',  '5/32', '.094', '1/16', '5/16-32 UNEF', '1/4',  '#10-32 UNF', '1/8',  '3/16', '1/4', True),
    _bore('0438', 'J',   '7/16"',   '7/16',   '1/2',     '1/16', '9/16',   '3/16', '#8-32 UNC',   '5/16', '3/16', '.125', '3/32', '3/8-32 UNEF',  '5/16', '#10-32 UNF', '1/8',  '1/4',  '1/4', True,  '11/64'),
    _bore('0563', 'B',   '9/16"',   '9/16',   '5/8',     '1/16', '11/16',  '3/16', '#8-32 UNC',   '5/16', '3/16', '.125', '3/32', '7/16-20 UNF',  '3/8',  '#10-32 UNF', '3/16', '5/16', '3/8', True,  '11/64'),
    _bore('0750', 'C',   '3/4"',    '3/4',    '13/16',   '1/16', '7/8',    '1/4',  '#10-32 UNF',  '3/8',  '1/4',  '.188', '1/8',  '1/2-20 UNF',   '7/16', '#10-32 UNF', '3/16', '5/16', '3/8', True,  '7/32',  '#8-32 UNC'),
    _bore('0875', 'D',   '7/8"',    '7/8',    '15/16',   '1/16', '1',      '1/4',  '#10-32 UNF',  '3/8',  '1/4',  '.188', '1/8',  '5/8-18 UNF',   '1/2',  '1/8 NPT',    '3/16', '5/16', '3/8', True,  '7/32'),
    _bore('1062', 'E',   '1 1/16"', '1-1/16', '1-1/8',   '3/32', '1-3/16', '5/16', '1/4-28 UNF',  '1/2',  '5/16', '.250', '5/32', '3/4-16 UNF',   '1/2',  '1/8 NPT',    '1/4',  '7/16', '1/2', True,  '1/4',   '#10-24 UNC'),
    _bore('1250', 'F',   '1 1/4"',  '1-1/4',  '1-5/16',  '3/32', '1-3/8',  '7/16', '3/8-24 UNF',  '5/8',  '7/16', '.312', '1/4',  '1-14 UNS',     '5/8',  '1/8 NPT',    '1/4',  '7/16', '1/2', True,  '3/8'),
    _bore('1500', 'K',   '1 1/2"',  '1-1/2',  '1-9/16',  '3/32', '1-5/8',  '1/2',  '7/16-20 UNF', '3/4',  '1/2',  '.375', '1/4',  '1-14 UNS',     '5/8',  '1/4 NPT',    '1/4',  '1/2',  '1/2', False, '7/16',  '1/4-20 UNC'),
    _bore('1750', 'I',   '1 3/4"',  '1-3/4',  '1-13/16', '1/8',  '1-7/8',  '1/2',  '7/16-20 UNF', '3/4',  '1/2',  '.375', '1/4',  '1-1/2-12 UNF', '3/4',  '1/4 NPT',    '3/8',  '5/8',  '5/8', False),
    _bore('2000', 'L',   '2"',      '2',      '2-1/16',  '1/8',  '2-1/8',  '5/8',  '1/2-20 UNF',  '3/4',  '1/2',  '.500', '5/16', '1-1/2-12 UNF', '3/4',  '1/4 NPT',    '3/8',  '5/8',  '3/4', False),
    _bore('2500', 'M',   '2 1/2"',  '2-1/2',  '2-9/16',  '1/8',  '2-5/8',  '5/8',  '1/2-20 UNF',  '3/4',  '1/2',  '.500', '5/16', '1-1/2-12 UNF', '7/8',  '1/4 NPT',    '1/2',  '3/4',  '7/8', False),
    _bore('3000', 'N',   '3"',      '3',      '3-1/16',  '1/8',  '3-1/8',  '5/8',  '1/2-20 UNF',  '3/4',  '1/2',  '.500', '5/16', '1-1/2-12 UNF', '7/8',  '3/8 NPT',    '1/2',  '3/4',  '1',   False),
]

BORE_BY_CODE = {b.code: b for b in BORES}

# Lengths shared by every bore.
NOSE_LEAD = inch("1/16")       # unthreaded pilot in front of a threaded nose
CRIMP_LIP = 0.021              # radius of the rolled tube end; the crimp sits this far inside
ROD_SHAPE_PLAIN = inch("1/8")  # plain rod that the rod-end outline carries behind its origin
BLOCK_PILOT = inch("1/8")      # pilot in front of a block or trunnion head
TRUNNION_PIN_DIA = inch("1/2")
TRUNNION_PIN_LENGTH = inch("3/8")
BREATHER_DIA = inch("1/16")    # breather hole in the head of a spring-return cylinder
VENT_DIA = inch("1/16")        # vent hole in the tube
HOLLOW_ROD_HOLE = 0.4          # hole through a hollow rod, as a fraction of its thread


def head_body_length(bore):
    """Length of a round head (and cap) body: room for the port spot face."""
    from .units import ceil16
    return ceil16(bore.port_size + inch("3/16"))


def tube_length(bore):
    """Tube between the crimps at zero stroke of a double-acting cylinder: piston and
    the spigots of head and cap."""
    from .units import ceil16
    return ceil16(0.25 + 0.3 * bore.bore + 2 * bore.tube_inset)


def spring_length(bore):
    """Solid height of the return spring of a single-acting cylinder."""
    from .units import ceil16
    return ceil16(0.25 + 0.15 * bore.bore)


CUSHION_LENGTH = inch("1/4")  # cushion spears of a cushioned cylinder


@dataclass(frozen=True)
class Mount:
    code: str
    label: str
    kind: str            # 'D' double acting, 'S'/'N' spring return, 'R' spring extend, 'V' volume
    head: str            # head type: N nose, S nose with breather, X hex-rod nose, G cushioned,
                         # H hollow rod, B block, T trunnion, VOL volume chamber
    cap: str             # cap type (see CAPS)
    side_cap: Optional[str]  # cap type of the side-ports variant
    rod: str             # rod-end code: S standard, X hex, H hollow
    options: str         # option-length family (see OPTION_LENGTHS)
    notes: tuple         # leader notes, by kind (see LEADER_KINDS)


# Cap types: P plain with an end port, Q plain with a side port, W plain without a port,
# E pivot tongue with a port, F pivot tongue without a port, K cushioned pivot tongue turned a
# quarter turn, R rear nose with a port, B and T plain with a side port behind a block or
# trunnion head, G cushioned with an end port, J cushioned with a side port, V volume chamber.
MOUNTS = [
    Mount("D01", "D/A Nose Mount", "D", "N", "P", "Q", "S", "D", ("port", "nose", "rod", "flats", "rear")),
    Mount("D02", "D/A Rear Pivot Mount", "D", "N", "E", None, "S", "D", ("port", "rport", "nose", "rod", "flats", "pivot")),
    Mount("D03", "D/A Through Rod", "D", "N", "DBL", None, "S", "D", ("port2", "nose", "rod", "flats")),
    Mount("D04", "D/A Double Nose Mount", "D", "N", "R", None, "S", "D", ("port", "rport", "nose", "rnose", "rod", "flats")),
    Mount("D05", "D/A Front Block Mount", "D", "B", "B", None, "S", "D", ("port", "rport", "rod", "flats", "block")),
    Mount("D06", "D/A Trunnion Mount", "D", "T", "T", None, "S", "D", ("port", "rport", "rod", "flats")),
    Mount("DC1", "D/A Delrin Nose Mount", "D", "N", "P", "Q", "S", "DC", ("port", "nose", "rod", "flats", "rear")),
    Mount("DC2", "D/A Delrin Rear Pivot Mount", "D", "N", "E", None, "S", "DC", ("port", "rport", "nose", "rod", "flats", "pivot")),
    Mount("DC3", "D/A Delrin Through Rod", "D", "N", "DBL", None, "S", "DC", ("port2", "nose", "rod", "flats")),
    Mount("DG1", "D/A Cushioned Nose Mount", "D", "G", "G", "J", "S", "DG", ("port", "cushion", "nose", "rod", "flats", "rear")),
    Mount("DG2", "D/A Cushioned Rear Pivot Mount", "D", "G", "K", None, "S", "DG", ("port", "cushion", "rport", "nose", "rod", "flats", "pivot")),
    Mount("DH3", "D/A Through/Hollow Rod", "D", "H", "DBL", None, "H", "D", ("port2", "nose", "hollow", "flats")),
    Mount("N01", "S/A Non-Rot, Nose Mt (Spring Ret)", "N", "X", "P", "Q", "X", "S", ("nose", "rod", "hex", "rear", "rport")),
    Mount("N02", "S/A Non-Rot, Rear Pivot Mt (Spring Ret)", "N", "X", "E", None, "X", "S", ("rport", "nose", "rod", "hex", "pivot")),
    Mount("R01", "R/A Nose Mount", "R", "N", "W", None, "S", "S", ("port", "nose", "rod", "flats")),
    Mount("R02", "R/A Rear Pivot Mount", "R", "N", "F", None, "S", "S", ("port", "nose", "rod", "flats", "pivot")),
    Mount("S01", "S/A Nose Mount", "S", "S", "P", "Q", "S", "S", ("nose", "rod", "flats", "rear", "rport")),
    Mount("S02", "S/A Rear Pivot Mount", "S", "S", "E", None, "S", "S", ("rport", "nose", "rod", "flats", "pivot")),
    Mount("V01", "Volume Chamber", "V", "VOL", "V", None, "S", "V", ("vport",)),
    Mount("D1-", "Multiposition Nose Mount", "D", "N", "Q", None, "S", "V", ("port", "rport", "nose", "rod", "flats", "vent")),
]

MOUNT_BY_CODE = {m.code: m for m in MOUNTS}

# Option lengths (bumpers, magnet, both); a negative length: not made for this cylinder.
OPTION_LENGTHS = {
    "D": (inch("1/8"), inch("1/4"), inch("3/8")),
    "DC": (inch("1/8"), -1.0, -1.0),     # the acetal piston takes no magnet band
    "DG": (-1.0, inch("1/4"), -1.0),     # the cushions take the place of bumpers
    "S": (inch("1/16"), inch("1/4"), inch("5/16")),
    "V": (-1.0, -1.0, -1.0),
}
NO_BUMPER_BORES = ("0313", "0438")  # too short for bumpers or a magnet band
NO_COMBINED_BORES = ("0563",)       # room for bumpers or a magnet, not both

# Body growth of spring-return cylinders: every started pitch of stroke costs more body than
# stroke, for the longer spring.
SPRING_PITCH = {"small": (inch("1/2"), inch("5/8")), "large": (1.0, 1.25)}

# The eighth option (multiposition only) and its code.
EIGHTH_OPTION_CODE = "80"
