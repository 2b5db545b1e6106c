"""The part-number rules of the program that decide what the catalogue must hold: which bores
and mounts the part-number dialog combines, which options it lets a user check, the longest
stroke, and the accessory sizes of the "This Cylinder" list."""

BORE_ITEMS = ["0313", "0438", "0563", "0750", "0875", "1062", "1250", "1500", "1750", "2000",
              "2500", "3000"]
MOUNT_ITEMS = ["D01", "D02", "D03", "D04", "D05", "D06", "D13", "DC1", "DC2", "DC3", "DG1",
               "DG2", "DH3", "N01", "N02", "R01", "R02", "S01", "S02", "V01", "D1-"]

# Mounts that choosing a bore disables.
BORE_ROW = {
    "0313": "D04 D05 D06 D13 DC1 DC2 DC3 DG1 DG2 DH3 N01 N02 V01 D1-",
    "0438": "D05 D06 D13 DC1 DC2 DC3 DG1 DG2 DH3 V01 D1-",
    "0563": "D04 D05 D06 D13 DC1 DC2 DC3 DG1 DG2 DH3 V01 D1-",
    "0750": "D13 DH3",
    "0875": "D05 D06 D13 DC1 DC2 DC3 DG1 DG2 DH3 V01 D1-",
    "1062": "D13",
    "1250": "D04 D05 D06 D13 DC1 DC2 DC3 DG1 DG2 V01 D1-",
    "1500": "D13",
    "1750": "D01 D02 D04 D05 D06 D13 DC1 DC2 DC3 DG1 DG2 DH3 N01 N02 R02 V01 D1-",
    "2000": "D04 D05 D06 D13 DC1 DC2 DC3 DH3 N01 N02",
    "2500": "D03 D04 D05 D06 D13 DC1 DC2 DC3 DH3 N01 N02 R01 R02 S01 S02 D1-",
    "3000": "D03 D04 D05 D06 D13 DC1 DC2 DC3 DG1 DG2 DH3 N01 N02 R01 R02 S01 S02 D1-",
}

# Bores that choosing a mount disables.
_ALL_BORES = " ".join(BORE_ITEMS)
MOUNT_ROW = {
    "D01": "", "D02": "",
    "D03": "1750 2500 3000",
    "D04": "0313 0563 1250 1750 2000 2500 3000",
    "D05": "0313 0438 0563 0875 1250 1750 2000 2500 3000",
    "D06": "0313 0438 0563 0875 1250 1750 2000 2500 3000",
    "DC1": "0313 0438 0563 0875 1250 1750 2000 2500 3000",
    "DC2": "0313 0438 0563 0875 1250 1750 2000 2500 3000",
    "DC3": "0313 0438 0563 0875 1250 1750 2000 2500 3000",
    "D13": _ALL_BORES,
    "DG1": "0313 0438 0563 0875 1250 1750 3000",
    "DG2": "0313 0438 0563 0875 1250 1750 3000",
    "DH3": "0313 0438 0563 0750 0875 1750 2000 2500 3000",
    "N01": "0313 1750 2000 2500 3000",
    "N02": "0313 1750 2000 2500 3000",
    "R01": "2500 3000", "S01": "2500 3000", "S02": "2500 3000",
    "R02": "1750 2500 3000",
    "V01": "0313 0438 0563 0875 1250 1750",
    "D1-": "0313 0438 0563 0875 1250 1750 2500 3000",
}


def offered(bore, mount):
    """True when the dialog lets a user pick this bore together with this mount."""
    return mount not in BORE_ROW[bore].split() and bore not in MOUNT_ROW[mount].split()


def offered_pairs():
    return [(b, m) for b in BORE_ITEMS for m in MOUNT_ITEMS if offered(b, m)]


def disallowed_options(pn, bits):
    """Option bits this bore and mount refuse, given the options already chosen."""
    bore, m1, m2, m3 = pn[0:4], pn[4], pn[5], pn[6]
    mask = 0
    if bore in ("0313", "0438"):
        mask |= 1 | 4
    if bore in ("0313", "0563", "2000", "2500", "3000") or m3 not in "24":
        mask |= 8
    if m2 == "G" or m3 not in "24" or m1 == "R":
        mask |= 16
    if m3 != "1" or m1 == "R":
        mask |= 64
    if bits & 5:
        mask |= 2
    if bits & 2:
        mask |= 1 | 4
    if m1 == "V":
        mask = 127
    if m1 == "D" and m3 == "-":
        mask = 127
    else:
        mask |= 128
    if bore in ("0313", "0438", "0563"):
        mask |= 32
    return mask


def reachable_option_sets(pn):
    """Every option set a user can check on the Build page for this bore and mount: boxes are
    checked one at a time, each only while enabled, and a check drops boxes it disables."""
    seen = {0}
    todo = [0]
    while todo:
        bits = todo.pop()
        for i in range(7):
            bit = 1 << i
            if bits & bit or disallowed_options(pn, bits) & bit:
                continue
            nxt = bits | bit
            nxt &= ~disallowed_options(pn, nxt) | bit
            if nxt not in seen:
                seen.add(nxt)
                todo.append(nxt)
    return sorted(seen)


def max_stroke(pn):
    bore, m1, m2, m3 = pn[0:4], pn[4], pn[5], pn[6]
    value = 12 if m1 == "D" else 6
    if bore == "0313":
        value = 4
    if bore > "0563" and m1 == "D" and m3 in "24":
        value = 32
    if bore == "2000" and m1 != "D":
        value = 4
    if pn[0:7] == "0750DG2":
        value = 12
    if m1 == "V":
        value = 32
    if m2 == "T":
        value = 18
    if m3 == "-":
        value = 16
    return value


def rod_clevis_code(rod):
    n = 1
    for limit, size in ((0.15, 2), (0.2, 3), (0.28, 4), (0.35, 5), (0.45, 6), (0.55, 7)):
        if rod > limit:
            n = size
    return f"M12700{n}"


def nose_mount_code(pn, nose):
    n = 1
    if nose > 0.28:
        n = 2 if pn[1] == "3" else 4
    for limit, size in ((0.4, 3), (0.45, 6), (0.55, 5), (0.7, 7), (0.8, 8), (1.25, 9),
                        (1.5, 10), (1.6, 11)):
        if nose > limit:
            n = size
    return f"M11700{n}"


def pivot_mount_code(pn, hole, pin):
    if not hole > 0:
        return ""
    c = ["0", "1"] if pin > 0 else ["1", "1"]
    if hole > 0.14:
        c[1] = "2"
    if hole > 0.2:
        c[1] = "3"
        if pn[0:4] == "1250":
            c[0] = "2"
    if hole > 0.3:
        c[1] = "4" if c[0] == "0" else "5"
        if pn[0] == "2":
            c[0] = "2"
    if hole > 0.42:
        c = ["2", "6"]
    return f"M{c[0]}2900{c[1]}"


def length_code(sixteenths):
    return f"{sixteenths // 16:02d}{chr(ord('A') + sixteenths % 16)}"


def body_length(pn, stroke, pitch_length, stroke_pitch):
    """Body length that the stroke adds."""
    import math
    if pn[0:4] == "2000":
        extra = {"R": (3.235, 1.235, 1.0), "S": (3.187, 1.25, 1.0)}.get(pn[4])
        if extra is None or stroke <= 1:
            return stroke
        if stroke > 3:
            return stroke + extra[0]
        if stroke > 2:
            return stroke + extra[1]
        return stroke + extra[2]
    q = stroke / stroke_pitch
    result = math.ceil(q) * pitch_length
    rest = stroke - math.floor(q) * stroke_pitch
    if rest > 0:
        result -= stroke_pitch - rest
    return result
