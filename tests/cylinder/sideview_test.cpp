// The side view: body length rules, option allowance, the rod at each stroke position with
// its trimming, the through rod's rear rod, the multiposition coupling and the shape names.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "cylinder/context.h"
#include "data/errors.h"
#include "fixture.h"

namespace pistra::test {
namespace {

// Shape points are rounded to millionths (negative ones towards zero), hence the tolerance.
bool HasLine(const std::vector<std::array<double, 4>>& lines, std::array<double, 4> want) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::array<double, 4>& l) {
    for (int i = 0; i < 4; ++i) {
      if (std::fabs(l[i] - want[i]) > 2e-6) return false;
    }
    return true;
  });
}

TEST(SideView, BodyLengthByPitchAndForBoreTwoThousand) {
  struct Case {
    const char* name;
    const char* partNumber;
    double strokeInches;
    double units;
    double expected;  // inches
  };
  // clang-format off
  const Case cases[] = {
      {"pitch: two and a half pitches",  "1500D01", 2.5, 1.0,  3.25},
      {"pitch: whole pitches",           "1500D01", 2.0, 1.0,  2.5},
      {"pitch: part of one pitch",       "1500D01", 0.5, 1.0,  0.75},
      {"pitch: no stroke",               "1500D01", 0.0, 1.0,  0.0},
      {"pitch: millimetres",             "1500D01", 2.5, 25.4, 3.25},
      {"2000 R above 2",                 "2000R01", 2.5, 1.0,  3.735},
      {"2000 R above 3",                 "2000R01", 3.5, 1.0,  6.735},
      {"2000 R at 1",                    "2000R01", 1.0, 1.0,  1.0},
      {"2000 S at 3 is not above 3",     "2000S01", 3.0, 1.0,  4.25},
      {"2000 S above 1",                 "2000S01", 1.5, 1.0,  2.5},
      {"2000 D",                         "2000D01", 4.0, 1.0,  4.0},
      {"2000 N",                         "2000N01", 4.0, 1.0,  4.0},
      {"2000 R millimetres",             "2000R01", 2.5, 25.4, 3.735},
      {"2000 S at 3 in millimetres",     "2000S01", 3.0, 25.4, 4.25},
      {"2000 R at 1 in millimetres",     "2000R01", 1.0, 25.4, 1.0},
  };
  // clang-format on
  TempDir dir;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Context ctx(dir.path());
    rout cyl(ctx, OptionCodes{});
    ctx.CylInfo.UnitFactor = k.units;
    ctx.CylInfo.StrokePitch = 1 * k.units;
    ctx.CylInfo.PitchLength = 1.25 * k.units;
    cyl.partNumber = std::string(k.partNumber) + "-01A";
    cyl.stroke = k.strokeInches * k.units;
    EXPECT_NEAR(cyl.BodyLength(), k.expected * k.units, 1e-9);
  }
}

TEST(SideView, OptionAllowanceOfBumpersAndMagnet) {
  TempDir dir;
  Context ctx(dir.path());
  rout cyl(ctx, OptionCodes{});
  ctx.CylInfo.OptionLength1 = 0.25;
  ctx.CylInfo.OptionLength4 = 0.5;
  ctx.CylInfo.OptionLength5 = 0.625;
  const std::pair<int, double> cases[] = {{0, 0},     {1, 0.25},  {2, 0},  {4, 0.5},
                                          {5, 0.625}, {7, 0.625}, {64, 0}, {65, 0.25}};
  for (const auto& [flags, allowance] : cases) {
    cyl.optionFlags = flags;
    EXPECT_EQ(cyl.OptionAllowance(), allowance) << "flags " << flags;
  }
}

TEST(SideView, BodyLengthRaisesDataErrorForStrokePitchZero) {
  TempDir dir;
  Context ctx(dir.path());
  rout cyl(ctx, OptionCodes{});
  cyl.partNumber = "1500D01-02A";
  cyl.stroke = 2;
  EXPECT_THROW(cyl.BodyLength(), DataError);
}

// The rod-end shape (marker 1) moves left by the effective stroke; the plain rod and the
// shoulder line follow it; the stroke dimension appears with the rod out.
TEST(SideView, RodAtEachStrokePosition) {
  struct Case {
    const char* name;
    const char* partNumber;
    std::uint8_t strokePos, midStroke;
    double rodX;  // where the rod-end shape sits
  };
  // clang-format off
  const Case cases[] = {
      {"retracted",                    "1500D01-02A",    0, 0, 0},
      {"full stroke",                  "1500D01-02A",    1, 0, -2},
      {"mid of a plain cylinder is full", "1500D01-02A", 1, 1, -2},
      {"multiposition full",           "1500D1-04A-02A", 1, 0, -4},
      {"multiposition mid",            "1500D1-04A-02A", 1, 1, -2},
      {"multiposition retracted",      "1500D1-04A-02A", 0, 1, 0},
  };
  // clang-format on
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Catalogue c;
    c.mains.push_back(c.main());
    c.mains.back().key = "1500D1-";
    c.record("D-1500").v = {0.5, 0.25, 0.75};
    // The rod-end marker lies left of its origin, clear of the trim behind the head face.
    c.shapes = {"REKrthd", "1 -0.125 0 -0.375 0.0625 4", "0 0 0"};
    Drawing d(c, k.partNumber, k.strokePos, k.midStroke);
    d.Build();
    const auto rod = d.Shapes(1);
    ASSERT_EQ(rod.size(), 1u);
    EXPECT_NEAR(rod[0].x, k.rodX - 0.125, 2e-6);
    // Rod tip: thread 1.0 and rod extension 1.25 beyond the shape's origin; the end view
    // then moves it on by the head height and four row gaps.
    EXPECT_EQ(d.cyl().leftX, k.rodX - 2.25 - 2.0 - 4 * 0.75);
    const auto lines = d.Lines(0);
    // The shoulder line stands only where the rod is drawn separately (rod out here; when
    // retracted the shape's own plain rod reaches into the head and is trimmed instead).
    const double shoulder = k.rodX - 1.25;
    EXPECT_EQ(HasLine(lines, {shoulder, 0.25, shoulder, -0.25}), k.strokePos == 1)
        << "shoulder line";
    if (k.strokePos == 1) {
      const double shaftEnd = k.rodX + 0.5;
      EXPECT_TRUE(HasLine(lines, {0, 0.25, shaftEnd, 0.25})) << "upper plain rod";
      EXPECT_TRUE(HasLine(lines, {0, -0.25, shaftEnd, -0.25})) << "lower plain rod";
      const std::string strokeText = FormatFixed(-k.rodX, 2);
      EXPECT_TRUE(d.Text(strokeText.substr(strokeText[0] == '0' ? 1 : 0), -10, 0))
          << "stroke dimension " << strokeText;
    }
  }
}

// Retracted, the shape's own plain rod reaches into the head: the first inch behind the head
// face is cleared within one rod diameter, before the head is placed.
TEST(SideView, FrontTrimClearsTheRodInsideTheHead) {
  Catalogue c;
  c.shapes = {"REKrthd", "1 -1 0.25 0.5 0.25 0", "1 -1 0.75 0.5 0.75 0", "0 0 0"};
  c.Marker("M1HD1", 2);
  Drawing d(c, "1500D01-02A");
  d.Build();
  const auto lines = d.Lines(0);
  EXPECT_TRUE(HasLine(lines, {-1, 0.25, 0, 0.25})) << "rod line cut at the head face";
  EXPECT_FALSE(HasLine(lines, {-1, 0.25, 0.5, 0.25}));
  EXPECT_TRUE(HasLine(lines, {-1, 0.75, 0.5, 0.75})) << "a line beyond one rod diameter stays";
  ASSERT_EQ(d.Shapes(2).size(), 1u) << "the head, placed after the trim, is whole";
  EXPECT_EQ(d.Shapes(2)[0].x, 0);
  // No plain rod is drawn: the shape holds it.
  EXPECT_FALSE(HasLine(lines, {0, 0.25, 0.5, 0.25}));
}

TEST(SideView, ThroughRodRearRod) {
  struct Case {
    const char* name;
    std::uint8_t strokePos;
    double rearRodX;
    bool trimmed;
  };
  const Case cases[] = {{"front rod in, rear rod out", 0, 5.25, false},
                        {"front rod out, rear rod in", 1, 3.25, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Catalogue c;
    c.main().key = "1500D03";
    c.shapes = {"REKrthd", "1 -1 0.25 0.5 0.25 0", "0 0 0"};
    c.Marker("M1HD1", 2);
    c.Marker("CRMPK", 3);
    Drawing d(c, "1500D03-02A", k.strokePos);
    d.Build();
    // Rear head face: 2 (body) + 3.75 (base) - 1.25 (rod extension) - 1.25 (rod extension).
    const double rearX = 3.25;
    const auto heads = d.Shapes(2);
    ASSERT_EQ(heads.size(), 2u);
    EXPECT_EQ(heads[1].x, rearX);
    EXPECT_TRUE(heads[1].mirrored);
    const auto rings = d.Shapes(3);
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_NEAR(rings[1].x, rearX - 0.75 + 0.021, 1e-12) << "rear crimp at the front's place";
    EXPECT_EQ(d.ctx().CylInfo.RearTubeEnd, 0.75);
    const auto lines = d.Lines(0);
    const double shaftEnd = k.rearRodX - 0.5;
    if (!k.trimmed) {
      EXPECT_TRUE(HasLine(lines, {rearX, 0.25, shaftEnd, 0.25})) << "rear plain rod";
      EXPECT_TRUE(HasLine(lines, {shaftEnd, 0.25, shaftEnd, -0.25})) << "rear shoulder";
      EXPECT_TRUE(HasLine(lines, {k.rearRodX + 1, 0.25, shaftEnd, 0.25})) << "mirrored shape";
    } else {
      // The mirrored shape line from 4.25 to 2.75 loses 1/8" in front of the rear face.
      EXPECT_TRUE(HasLine(lines, {4.25, 0.25, rearX, 0.25}) ||
                  HasLine(lines, {rearX, 0.25, 4.25, 0.25}));
      EXPECT_TRUE(HasLine(lines, {rearX - 0.125, 0.25, 2.75, 0.25}) ||
                  HasLine(lines, {2.75, 0.25, rearX - 0.125, 0.25}));
    }
    // Rod tip beyond the rear rod's origin, then the cap height and two row gaps.
    EXPECT_EQ(d.cyl().rightX, k.rearRodX + 1 + 1.25 + 1.75 + 2 * 0.75);
    // The overall length runs rod shoulder to rod shoulder, the same in both positions.
    EXPECT_TRUE(d.Text("7.750"));
  }
}

TEST(SideView, PortsRotatedNamesPerMountLetter) {
  struct Case {
    char mountLetter;
    const char* head;
    const char* rear;
  };
  // clang-format off
  const Case cases[] = {
      {'D', "M1HD120", "M2CD120"},
      {'R', "M1HD120", "M2CD1"},
      {'S', "M1HD1",   "M2CD120"},
      {'N', "M1HD1",   "M2CD1"},
      {'V', "M1HD1",   "M2CD1"},
  };
  // clang-format on
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mountLetter);
    Catalogue c;
    c.main().key = std::string("1500") + k.mountLetter + "01";
    Drawing d(c, c.main().key + "-02A-20");
    d.Build();
    ASSERT_GE(d.missingShapes.size(), 4u);
    EXPECT_EQ(d.missingShapes[1], k.head);
    EXPECT_EQ(d.missingShapes[3], k.rear);
  }
}

TEST(SideView, VolumeChamberHasNoRod) {
  Catalogue c;
  c.main().key = "1500V01";
  c.main().words = "VOL CD1 RE";
  c.main().v[kRodExtension] = 0;
  c.main().v[kBaseLength] = 4;
  c.Marker("M2CD1", 1);
  c.Marker("CRMPK", 2);
  Drawing d(c, "1500V01-02A");
  d.Build();
  // Only the end views are missing from the library: no rod-end shape was asked for.
  const std::vector<std::string> endViews{"rCD1", "rCD1"};
  EXPECT_EQ(d.missingShapes, endViews);
  const auto ends = d.Shapes(1);
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[0].x, 0);
  EXPECT_TRUE(ends[0].mirrored);
  EXPECT_EQ(ends[1].x, 6);  // body 2 + base 4
  EXPECT_FALSE(ends[1].mirrored);
  EXPECT_NEAR(d.Shapes(2)[0].x, 0.5 - 0.021, 1e-12) << "front crimp at the rear's place";
  // No front rows: the overall length takes row max(1, rowR) = 2 (the rear port counted one).
  EXPECT_EQ(d.Row("6.000", 1.75 / 2), 2);
  EXPECT_FALSE(d.Text(std::string(".500") + kDiameterSign + " Rod"));
}

TEST(SideView, MultipositionCouplingAndSecondBody) {
  Catalogue c;
  c.main().key = "1500D1-";
  c.record("D-1500").v = {0.5, 0.25, 0.75};
  c.Marker("CRMPK", 1);
  c.Marker("M8K01", 2);
  c.Marker("M2CD1", 3);
  double rearAtZero = 0;
  for (const char* pn : {"1500D1-04A-00A", "1500D1-04A-02A"}) {
    SCOPED_TRACE(pn);
    Drawing d(c, pn);
    d.Build();
    const auto rings = d.Shapes(1);
    ASSERT_EQ(rings.size(), 4u);
    EXPECT_TRUE(rings[1].mirrored);
    EXPECT_EQ(rings[1].x, 4.25);  // body 4 + coupling 0.5 - back 0.25
    EXPECT_EQ(rings[2].x, 5.25);  // + back 0.25 + length 0.75
    ASSERT_EQ(d.Shapes(2).size(), 1u);
    EXPECT_EQ(d.Shapes(2)[0].x, 4.25);
    int hidden = 0, vents = 0;
    for (const pdwgitem& e : d.list()) {
      if (e.kind != kCircle) continue;
      if (e.pen == kHiddenPen && std::fabs(e.x1 - 5.521) < 1e-12 && e.r == 0.0625) ++hidden;
      if (e.pen == kPrimaryPen) ++vents;
    }
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(vents, 0);
    const double rear = d.Shapes(3).at(0).x;
    if (rearAtZero == 0) {
      rearAtZero = rear;
      EXPECT_EQ(rear, 6.5);  // body 4 + base 3.75 - rod extension 1.25
    } else {
      EXPECT_EQ(rear - rearAtZero, 2.0);
    }
  }
}

// Pen-0 circles of the side view (the vent hole and the pivot), as (x, y, r).
std::vector<std::array<double, 3>> PrimaryCircles(Drawing& d) {
  std::vector<std::array<double, 3>> circles;
  for (const pdwgitem& e : d.list()) {
    if (e.kind == kCircle && e.pen == kPrimaryPen) circles.push_back({e.x1, e.y1, e.r});
  }
  return circles;
}

// A positive vent offset counts from the front tube start (0.75), any other from the rear
// tube end (rear 4.5 - 0.5); no vent diameter, no vent hole.
TEST(SideView, VentHoleFromEitherTubeEnd) {
  struct Case {
    const char* name;
    double offset, diameter;
    std::vector<std::array<double, 3>> circles;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"positive offset from the front",  0.5,  0.125, {{1.25, 0, 0.0625}}},
      {"negative offset from the rear",  -0.5,  0.125, {{3.5, 0, 0.0625}}},
      {"zero offset at the rear tube end", 0,   0.125, {{4.0, 0, 0.0625}}},
      {"no vent diameter",                0.5,  0,     {}},
  };
  // clang-format on
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Catalogue c;
    c.main().v[kVentOffset] = k.offset;
    c.main().v[kVentDiameter] = k.diameter;
    Drawing d(c, "1500D01-02A");
    d.Build();
    EXPECT_EQ(PrimaryCircles(d), k.circles);
  }
}

// The pivot at the rear reference (4.5): a bushing shows its boss, a pin its hole less
// 0.015", a plain hole nothing; a cushioned rear end (second mount letter 'G') only places
// the pin shape turned a quarter turn.
TEST(SideView, PivotByPinKindAndCushion) {
  struct Case {
    const char* name;
    const char* key;
    double pivotPin;
    std::vector<std::array<double, 3>> circles;
    bool turnedPin;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"bushing",            "1500D02", -1, {{4.5, 0, 0.3125}},         false},
      {"pin",                "1500D02",  1, {{4.5, 0, 0.25 - 0.015}},   false},
      {"plain hole",         "1500D02",  0, {},                         false},
      {"cushioned bushing",  "1500DG2", -1, {},                         false},
      {"cushioned pin",      "1500DG2",  1, {},                         true},
  };
  // clang-format on
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Catalogue c;
    c.main().key = k.key;
    c.main().v[kPivotPin] = k.pivotPin;
    c.main().v[kVentDiameter] = 0;
    Record& cap = c.record("CCD1");
    cap.v[kPivotBoss] = 0.625;
    cap.v[kPivotHoleDiameter] = 0.5;
    c.Marker("pinK", 2);
    Drawing d(c, std::string(k.key) + "-02A");
    d.Build();
    const auto circles = PrimaryCircles(d);
    ASSERT_EQ(circles.size(), k.circles.size());
    for (std::size_t i = 0; i < circles.size(); ++i) {
      EXPECT_EQ(circles[i][0], k.circles[i][0]);
      EXPECT_EQ(circles[i][1], k.circles[i][1]);
      EXPECT_DOUBLE_EQ(circles[i][2], k.circles[i][2]);
    }
    // The marker turned by 90 degrees runs from the insertion point straight up.
    const bool turned = HasLine(d.Lines(4), {4.5, 0, 4.5 - 2 / 16.0, 0.25});
    EXPECT_EQ(turned, k.turnedPin);
    // An upright pin marker at the side view's rear would mean the turn was lost.
    for (const Placed& p : d.Shapes(2))
      EXPECT_NE(p.x, 4.5);
  }
}

// The plain rod between the head and the rod-end shape: a non-rotating rod (mount letter
// 'N') has a second pair of lines at half its diameter and neither shoulder nor rod
// dimension; a rod shape without plain rod leaves only the shoulder line when retracted.
TEST(SideView, PlainRodLinesShoulderAndRodDimension) {
  struct Case {
    const char* name;
    const char* key;
    std::uint8_t strokePos;
    double rodShapeLength, wrenchFlats;
    double shaftEnd;    // where the plain rod meets the shape (0: no plain rod)
    bool quarterLines;  // lines at +-RodDiameter / 4
    double shoulderX;   // NaN: no shoulder line
    bool rodDimension;
    double noseDimX;  // the nose diameter's dimension line: vcol gaps left of the tip
  };
  const double none = std::nan("");
  // clang-format off
  const Case cases[] = {
      {"non-rotating, rod out",        "1500N01", 1, 0.5, 0,     -1.5, true,  none,  false, -4.25 - 2 * 0.75},
      {"double acting, rod out",       "1500D01", 1, 0.5, 0,     -1.5, false, -3.25, true,  -4.25 - 3 * 0.75},
      {"wrench flats, no shoulder",    "1500D01", 1, 0.5, 0.375, -1.5, false, none,  true,  -4.25 - 3 * 0.75},
      {"no plain rod in the shape",    "1500D01", 0, 0,   0,      0,   false, -1.25, true,  -2.25 - 3 * 0.75},
  };
  // clang-format on
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Catalogue c;
    c.main().key = k.key;
    c.main().v[kRodShapeLength] = k.rodShapeLength;
    c.main().v[kWrenchFlats] = k.wrenchFlats;
    Drawing d(c, std::string(k.key) + "-02A", k.strokePos);
    d.Build();
    const auto lines = d.Lines(0);
    EXPECT_EQ(HasLine(lines, {0, 0.25, k.shaftEnd, 0.25}), k.shaftEnd != 0) << "plain rod";
    EXPECT_EQ(HasLine(lines, {0, -0.25, k.shaftEnd, -0.25}), k.shaftEnd != 0) << "plain rod";
    EXPECT_EQ(HasLine(lines, {0, 0.125, k.shaftEnd, 0.125}), k.quarterLines);
    EXPECT_EQ(HasLine(lines, {0, -0.125, k.shaftEnd, -0.125}), k.quarterLines);
    for (const auto& l : lines) {
      EXPECT_FALSE(l[0] == 0 && l[2] == 0 && std::fabs(l[1]) <= 0.25 && std::fabs(l[3]) <= 0.25)
          << "a plain rod of no length adds nothing";
    }
    int shoulders = 0;
    for (const auto& l : lines) {
      if (l[0] == l[2] && l[1] == 0.25 && l[3] == -0.25 && l[0] < 0) {
        ++shoulders;
        EXPECT_EQ(l[0], k.shoulderX);
      }
    }
    EXPECT_EQ(shoulders, std::isnan(k.shoulderX) ? 0 : 1);
    EXPECT_EQ(d.Text(".500" + std::string(kDiameterSign) + " Rod").has_value(), k.rodDimension);
    const auto nose = d.Text("1.000" + std::string(kDiameterSign));
    ASSERT_TRUE(nose);
    EXPECT_EQ(nose->x, k.noseDimX);
  }
}

// A thread extension stretches the rod-end shape: its points further left than three
// quarters of the catalogue thread (1.0) move left by the extension; the shoulder stays.
TEST(SideView, ThreadExtensionStretchesTheRodEnd) {
  struct Case {
    const char* name;
    const char* partNumber;
    double rodX;  // where the rod-end shape sits (moved left by a rod extension)
    double moved;
  };
  // clang-format off
  const Case cases[] = {
      {"no extension",                   "1500D01-02A",          0,  0},
      {"thread extension 1/2",           "1500D01-02A-2A00I",    0,  0.5},
      {"rod 1 and thread 1/2",           "1500D01-02A-1201A00I", -1, 0.5},
  };
  // clang-format on
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Catalogue c;
    // Thread from -1 (beyond -0.75, stretched) to -0.5 (short of it, kept).
    c.shapes = {"REKrthd", "1 -1 0.125 -0.5 0.125 0", "0 0 0"};
    Drawing d(c, k.partNumber);
    d.Build();
    EXPECT_TRUE(HasLine(d.Lines(0), {k.rodX - 1 - k.moved, 0.125, k.rodX - 0.5, 0.125}));
  }
}

TEST(SideView, MillimetreDrawing) {
  Catalogue c;
  c.Marker("M1HD1", 1);
  c.Marker("CRMPK", 2);
  Drawing d(c, "1500D01-02A", 0, 0, 1);
  d.Build();
  EXPECT_DOUBLE_EQ(d.cyl().stroke, 50.8);
  EXPECT_DOUBLE_EQ(d.list().textHeight, 6.35);
  EXPECT_DOUBLE_EQ(d.gap(), 19.05);
  EXPECT_NEAR(d.Shapes(2).at(0).x, (0.75 - 0.021) * 25.4, 1e-6);
  EXPECT_NEAR(d.Shapes(2).at(1).x, (4.5 - 0.5 + 0.021) * 25.4, 1e-6);
  // Whole millimetres for precision 1, one decimal for precision 2.
  EXPECT_TRUE(d.Text(std::string("12.7") + kDiameterSign + " Rod"));
  EXPECT_NEAR(d.Row("25", 25.4), 1, 1e-9) << "thread length 1\" in row 1";
  EXPECT_TRUE(d.Text("32")) << "rod extension 1.25\"";
}

}  // namespace
}  // namespace pistra::test
