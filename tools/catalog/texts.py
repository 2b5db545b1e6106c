"""Texts of the catalogue: the part-number messages, the ordering information and the default
settings."""

# Error number -> message for a user who must correct the part number.
ERRORS = [
    (1, "Bore not in the catalogue. The first four characters must be a bore code such as "
        "0750 or 1500."),
    (2, "This mount is not made in this bore. Choose another mount or another bore."),
    (3, "Stroke or mid position is not a length code: two digits of inches and a letter A "
        "to P for sixteenths, for example 02H."),
    (4, "Option code not known, option not made for this bore and mount, or extension "
        "suffix malformed or not made for a through rod. Check the options and the -1A, -2A "
        "or -12 suffix."),
    (7, "Bumpers or magnet are not made for this cylinder. Remove option 01 or 03."),
    (9, "Stroke too long for this bore and mount. Choose a shorter stroke."),
    (10, "Extension length is not a length code: two digits of inches and a letter A to P "
         "for sixteenths, for example 01H."),
    (11, "Extension too long: a rod extension is at most 12 inches, a thread extension at "
         "most 2 inches."),
    (12, "Extension suffix not recognised. Write -1A or -2A and a length code, or -12 and "
         "two length codes."),
    (14, "Mid position beyond the stroke. The mid position must not exceed the stroke."),
]


def error_lines():
    lines = []
    for number, text in ERRORS:
        if "~" in text:
            raise ValueError("an error text may not hold the counted-text separator")
        lines += [f"ERR{number}", f"{len(text)}~{text}~"]
    return lines


ORDER_LINES = [
    "Brevik Actuator",
    "Round-body air cylinders, 5/16 to 3 inch bore",
    "",
    "Orders and quotations:",
    "Brevik Actuator Sales Office",
    "41 Tannery Wharf, Unit 3",
    "Kellerby Marsh, KM7 2QT",
    "",
    "Telephone 555-0147   Fax 555-0148",
    "orders@brevik-actuator.example",
    "",
    "Quote the full part number with every order.",
    "Cylinders ship within five working days.",
]

SETTINGS_LINES = ["1 1 1", "0", "PRIMARY", "HIDDEN", "DIMS", "0"]

# REVISION.DAT: the day of this edition of the catalogue, YYYY-MM-DD on the first line, which
# every output names as the catalogue's revision date. Change it with the catalogue.
REVISION_LINES = [
    "2026-12-15",
    "The first line is the date of this edition of the catalogue (YYYY-MM-DD).",
]
