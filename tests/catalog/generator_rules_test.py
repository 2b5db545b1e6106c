"""The generator decides what the catalogue must hold with its own copy of the program's
part-number rules; these cases pin that copy to the program's behaviour."""

import math
import unittest

from catalog import rules
from catalog.shape import Shape

# clang-format off
DISALLOWED = [
    # name                         part      bits  in the mask        not in the mask
    ("small bore: no bumpers",     "0313D01", 0,   (1, 4, 8, 16, 32, 128), (2, 64)),
    ("volume chamber: nothing",    "1500V01", 0,   (1, 2, 4, 8, 16, 32, 64, 128), ()),
    ("multiposition: eighth only", "1500D1-", 0,   (1, 2, 4, 8, 16, 32, 64), (128,)),
    ("bumpers refuse viton",       "1500D02", 1,   (2, 64, 128), (4, 8, 16, 32)),
    ("viton refuses the magnet",   "1500D02", 2,   (1, 4), (8, 16)),
    ("cushioned: no rotation",     "1500DG2", 0,   (16, 64), (8, 1)),
    ("reverse acting pivot",       "1500R02", 0,   (16, 64), (8,)),
    ("2000 bore: no bushing",      "2000D02", 0,   (8,), (16,)),
]
MAX_STROKE = [
    ("1500D02", 32), ("0313D01", 4), ("2000S01", 4), ("0750DG2", 12), ("0750DG2-01A", 12),
    ("1500D1-", 16), ("1500S01", 6), ("1500V01", 32), ("1500D01", 12),
]
CODES = [
    ("rod .5",              rules.rod_clevis_code(0.5),                      "M127006"),
    ("rod .15 exactly",     rules.rod_clevis_code(0.15),                     "M127001"),
    ("rod 0",               rules.rod_clevis_code(0.0),                      "M127001"),
    ("nose .3 on 0313",     rules.nose_mount_code("0313D01", 0.3),           "M117002"),
    ("nose .3 on 0750",     rules.nose_mount_code("0750D01", 0.3),           "M117004"),
    ("nose .5",             rules.nose_mount_code("0750D01", 0.5),           "M117006"),
    ("nose .6",             rules.nose_mount_code("0750D01", 0.6),           "M117005"),
    ("pin .25 on 1250",     rules.pivot_mount_code("1250D02", 0.25, 0.625),  "M229003"),
    ("hole .25 on 1500",    rules.pivot_mount_code("1500D02", 0.25, 0.0),    "M129003"),
    ("hole .35 on 2000",    rules.pivot_mount_code("2000D02", 0.35, 0.0),    "M229005"),
    ("hole .5",             rules.pivot_mount_code("2500D02", 0.5, 0.0),     "M229006"),
    ("bushing .125",        rules.pivot_mount_code("0438D02", 0.125, -1.0),  "M129001"),
    ("no pivot",            rules.pivot_mount_code("1500D01", 0.0, 0.0),     ""),
]
BODY = [
    # name                      part       stroke  pitch length, pitch  body
    ("started pitch costs more", "1500S01", 2.5,   1.25, 1.0,  3.25),
    ("whole pitches",            "1500S01", 2.0,   1.25, 1.0,  2.5),
    ("half a pitch",             "1500S01", 0.5,   1.25, 1.0,  0.75),
    ("zero stroke",              "1500S01", 0.0,   1.25, 1.0,  0.0),
    ("2000 reverse acting",      "2000R01", 2.5,   1.25, 1.0,  3.735),
    ("2000 single acting at 3",  "2000S01", 3.0,   1.25, 1.0,  4.25),
    ("2000 single acting at 1",  "2000S01", 1.0,   1.25, 1.0,  1.0),
    ("2000 double acting",       "2000D01", 4.0,   1.25, 1.0,  4.0),
]
# clang-format on


class PartNumberRules(unittest.TestCase):
    def test_disallowed_options(self):
        for name, part, bits, refused, allowed in DISALLOWED:
            mask = rules.disallowed_options(part, bits)
            with self.subTest(name):
                self.assertEqual([b for b in refused if not mask & b], [])
                self.assertEqual([b for b in allowed if mask & b], [])

    def test_max_stroke(self):
        for part, inches in MAX_STROKE:
            with self.subTest(part):
                self.assertEqual(rules.max_stroke(part), inches)

    def test_accessory_codes(self):
        for name, got, want in CODES:
            with self.subTest(name):
                self.assertEqual(got, want)

    def test_body_length(self):
        for name, part, stroke, pitch_length, pitch, body in BODY:
            with self.subTest(name):
                self.assertAlmostEqual(rules.body_length(part, stroke, pitch_length, pitch),
                                       body, places=9)

    def test_combination_tables(self):
        self.assertFalse(rules.offered("1750", "D01"))  # the bore row disables it
        self.assertFalse(rules.offered("1750", "D03"))  # the mount row disables it
        self.assertTrue(rules.offered("2500", "DG1"))
        self.assertEqual([b for b, m in rules.offered_pairs() if m == "D13"], [])
        self.assertEqual(sorted(b for b, m in rules.offered_pairs() if m == "D1-"),
                         ["0750", "1062", "1500", "2000"])

    def test_reachable_option_sets(self):
        sets = rules.reachable_option_sets("1500D01")
        self.assertIn(5, sets)
        self.assertIn(64 | 32 | 5, sets)
        self.assertEqual([s for s in sets if s & 2 and s & 5], [])  # viton excludes both
        self.assertEqual([s for s in sets if s & (8 | 16 | 128)], [])
        self.assertEqual(rules.reachable_option_sets("1500V01"), [0])

    def test_length_code(self):
        self.assertEqual(rules.length_code(34), "02C")
        self.assertEqual(rules.length_code(192), "12A")


class MirroredShapes(unittest.TestCase):
    def test_a_pre_mirrored_arc_comes_out_as_designed(self):
        # The drawing mirrors an arc (a1, a2) into (pi - a2, pi - a1); a view stored mirrored
        # must therefore give back the designed arc.
        designed = Shape("view")
        designed.arc(1.0, 2.0, 0.5, 0.0, math.pi / 2)
        stored = designed.mirrored("view")
        _, cx, cy, r, a1, a2, _ = stored.items[0]
        drawn = ((math.pi - a2) % (2 * math.pi), (math.pi - a1) % (2 * math.pi))
        self.assertEqual((-cx, cy, r), (1.0, 2.0, 0.5))
        self.assertAlmostEqual(drawn[0], 0.0)
        self.assertAlmostEqual(drawn[1], math.pi / 2)

    def test_records_end_each_shape(self):
        shape = Shape("CRMPK")
        shape.line(0, 0, 1, 0)
        shape.line(0, 0, 0, 0)  # a point is no line
        self.assertEqual(shape.records(), ["CRMPK", "1 0 0 1 0 0", "0 0 0"])


if __name__ == "__main__":
    unittest.main()
