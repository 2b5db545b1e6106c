"""Inch values as the catalogue writes them."""

import math
from fractions import Fraction


def inch(text):
    """Parses an inch value written as a designer would: "5/16", "1-1/2", ".375", "2"."""
    text = text.strip()
    if "/" in text:
        whole = Fraction(0)
        if "-" in text:
            head, text = text.split("-", 1)
            whole = Fraction(head)
        return float(whole + Fraction(text))
    return float(text)


def ceil16(value):
    """The next sixteenth at or above value (machined lengths are sixteenths)."""
    return math.ceil(value * 16 - 1e-9) / 16


def fmt(value):
    """A number for a data file: at most six decimals, no trailing zeros, never "-0"."""
    text = f"{value:.6f}".rstrip("0").rstrip(".")
    if text in ("-0", ""):
        text = "0"
    return text
