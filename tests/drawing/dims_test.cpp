/*
 * Checks the entities that the dimension, leader and shaft builders append to an itemlist,
 * comparing them with coordinates worked out by hand. Each placement test builds one fresh list
 * per case, reads it back in chain order through Items and compares entity by entity, so the order
 * of appending is tested along with the geometry. ExpectArrow and ExpectText build on the same
 * field-level checks as ExpectLine. Dimension and leader lists go through Annotated first, because
 * the text height and character width decide where texts and arrows land.
 */
#include "drawing/dims.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "chain.h"
#include "drawing/geometry.h"

namespace pistra {
namespace {

using test::Items;

// Coordinates come out of floating-point sums and are compared within this tolerance; kinds, pens,
// texts and alignment codes must match exactly.
constexpr double kTol = 1e-12;

// Inches, th 0.1 and characters half as wide as high, as the cylinder drawings use.
itemlist& Annotated(itemlist& list, double th = 0.1) {
  SetUnits(list, 0);
  list.textHeight = th;
  // At th 0.1 a character is 0.1 * 0.5 = 0.05 wide, so "2.00" takes 0.2. The expected arrow tails
  // and text anchors rest on this.
  list.charWidth = 0.5;
  return list;
}

void ExpectLine(const pdwgitem& e, int pen, double x1, double y1, double x2, double y2) {
  EXPECT_EQ(e.kind, kLine);
  EXPECT_EQ(e.pen, pen);
  EXPECT_NEAR(e.x1, x1, kTol);
  EXPECT_NEAR(e.y1, y1, kTol);
  EXPECT_NEAR(e.x2, x2, kTol);
  EXPECT_NEAR(e.y2, y2, kTol);
}

// An arrow is a dimension-pen Line from tip to tail followed by its head at the tip.
void ExpectArrow(const pdwgitem& line, const pdwgitem& head, double tipX, double tipY, double tailX,
                 double tailY) {
  ExpectLine(line, kDimensionPen, tipX, tipY, tailX, tailY);
  EXPECT_EQ(head.kind, kArrowhead);
  // The tip is compared without tolerance. For a leader the caller computes it with cos and sin,
  // so a reordered but mathematically equal formula in the builder could fail here by a rounding
  // step.
  EXPECT_EQ(head.x1, tipX);
  EXPECT_EQ(head.y1, tipY);
}

void ExpectText(const pdwgitem& e, const std::string& text, double x, double y, double code,
                double height) {
  EXPECT_EQ(e.kind, kText);
  EXPECT_EQ(e.pen, kDimensionPen);
  EXPECT_EQ(e.text, text);
  EXPECT_NEAR(e.x1, x, kTol);
  EXPECT_NEAR(e.y1, y, kTol);
  // A text keeps its alignment code in a1 and its height in r.
  EXPECT_EQ(e.a1, code);
  EXPECT_EQ(e.r, height);
}

TEST(DimensionText, DecimalsLeadingZeroAndSuffix) {
  struct Case {
    const char* name;
    // The number of decimals depends on both: precision 0, 1, 2 gives 0, 2, 3 decimals in inches,
    // while 1 and 2 give 0 and 1 in millimetres. Values outside the range are clamped, so 5 acts
    // as 2 and -1 as 0.
    int units, precision;
    double value;
    const char* suffix;
    const char* text;
  };
  // clang-format off
  const Case cases[] = {
      {"two decimals",              0, 1, 2.0,    "",          "2.00"},
      {"leading zero dropped",      0, 1, 0.5,    "",          ".50"},
      {"three decimals",            0, 2, 0.5,    "",          ".500"},
      {"half rounds away from zero",0, 2, 1.0625, "",          "1.063"},
      {"whole number",              0, 0, 12.4,   "",          "12"},
      {"below a half: suffix only", 0, 0, 0.3,    "\xD8",      "\xD8"},
      {"diameter sign",             0, 2, 1.5,    "\xD8",      "1.500\xD8"},
      {"rod suffix",                0, 1, 10.0,   "\xD8 Rod",  "10.00\xD8 Rod"},
      {"millimetres whole",         1, 1, 12.7,   " SQ",       "13 SQ"},
      {"millimetres one decimal",   1, 2, 25.4,   "",          "25.4"},
      {"millimetres below one",     1, 2, 0.25,   "",          ".3"},
      {"precision past the table",  0, 5, 0.5,    "",          ".500"},
      {"negative precision",        0, -1, 7.25,  "",          "7"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    itemlist list;
    SetUnits(list, c.units);
    // 1.0625 and 0.25 are exact in binary, so they are true ties and pin the rounding: 1.063 and
    // .3, where rounding half to even would give 1.062 and .2. At 0.3 with no decimals the number
    // is a lone 0, which is dropped like a leading zero.
    EXPECT_EQ(DimensionText(list, c.precision, c.value, c.suffix), c.text);
  }
}

// Entities of a linear dimension in order: two extension lines, the text, two arrows.
struct DimCase {
  const char* name;
  double th;
  double x1, y1, x2, y2, at;  // `at`: yDim for a horizontal, xDim for a vertical dimension
  const char* suffix;
  // extension lines: start offsets along the measured points and common end
  double ext1From, ext2From, extTo;
  const char* text;
  double textAlong;  // text anchor coordinate along the measured axis
  // The code is 16 * vertical + horizontal: 16 starts at the anchor, 17 is centred on it, 18 ends
  // at it, 33 is centred and stands on it, 1 is centred and hangs below it.
  double code;
  // Inside, a tail stops th short of the text: 1 - 0.1 - 0.1 = 0.8 for "2.00" centred at 1.
  // Outside, it lies 2 th beyond the measured point: 0 - 0.2 = -0.2.
  double tail1, tail2;  // arrow tails along the measured axis
};

TEST(Dimensions, HorizontalPlacementCases) {
  // clang-format off
  const DimCase cases[] = {
      {"room for all inside",   0.1, 0, 0, 2,   0, 1,  "",  0.1, 0.1, 1.05,  "2.00", 1,    17, 0.8,  1.2},
      {"arrows outside",        0.1, 0, 0, 0.5, 0, 1,  "",  0.1, 0.1, 1.05,  ".50",  0.25, 17, -0.2, 0.7},
      {"text and arrows out",   0.1, 0, 0, 0.2, 0, 1,  "",  0.1, 0.1, 1.05,  ".20",  0.45, 16, -0.2, 0.4},
      {"leftward, all outside", 0.1, 2, 0, 1.8, 0, 1,  "",  0.1, 0.1, 1.05,  ".20",  1.55, 18, 2.2,  1.6},
      {"leftward, inside",      0.1, 2, 0, 0,   0, -1, "", -0.1, -0.1, -1.05, "2.00", 1,    17, 1.2,  0.8},
      {"line through point 1",  0.1, 0, 1, 2,   0, 1,  "",  1.1, 0.1, 1.05,  "2.00", 1,    17, 0.8,  1.2},
      // The second extension line takes the side of the first point even when it runs back.
      {"second point above",    0.1, 0, 0, 2,   3, 1,  "",  0.1, 3.1, 1.05,  "2.00", 1,    17, 0.8,  1.2},
      // Counting the sign as a character pushes the text out: .28 alone would fit.
      {"suffix counts in width", 0.1, 0, 0, 0.28, 0, 1, "\xD8", 0.1, 0.1, 1.05, ".28\xD8", 0.53, 16, -0.2, 0.48},
      // th 0.25, a character 0.125 wide: the bounds fall on exact binary values.
      {"text just fits",        0.25, 0, 0, 0.625, 0, 1, "", 0.25, 0.25, 1.125, ".63", 0.3125, 17, -0.5, 1.125},
      {"arrows just fit",       0.25, 0, 0, 1.75,  0, 1, "", 0.25, 0.25, 1.125, "1.75", 0.875, 17, 0.375, 1.375},
  };
  // clang-format on
  for (const DimCase& c : cases) {
    SCOPED_TRACE(c.name);
    itemlist list;
    // The text stays inside when its width plus th fits the length. ".28" with the sign needs 0.2
    // + 0.1 = 0.3 and goes out at 0.28; ".63" at th 0.25 needs 0.375 + 0.25 = 0.625 and just fits.
    // A text pushed out is anchored th / 2 past the second arrow's tail: 0.4 + 0.05 = 0.45.
    AddHDim(Annotated(list, c.th), 1, c.suffix, c.x1, c.y1, c.x2, c.y2, c.at);
    const auto e = Items(list);
    // Two extension lines, one text and two arrows of two entities each make 7. ASSERT ends the
    // test here, before the indexing below could run past a shorter list.
    ASSERT_EQ(e.size(), 7u);
    // The line starts th from the measured point and ends th / 2 past the dimension line, 0.1 to
    // 1.05 for y1 = 0 and at = 1, mirrored when at lies below. With y1 equal to at the positive
    // side is taken, so it runs back from 1.1 to 1.05.
    ExpectLine(*e[0], kDimensionPen, c.x1, c.ext1From, c.x1, c.extTo);
    ExpectLine(*e[1], kDimensionPen, c.x2, c.ext2From, c.x2, c.extTo);
    ExpectText(*e[2], c.text, c.textAlong, c.at, c.code, c.th);
    ExpectArrow(*e[3], *e[4], c.x1, c.at, c.tail1, c.at);
    ExpectArrow(*e[5], *e[6], c.x2, c.at, c.tail2, c.at);
  }
}

TEST(Dimensions, VerticalPlacementCases) {
  // clang-format off
  const DimCase cases[] = {
      {"room for all inside",    0.1, 0, 0,   0, 2,   1,  "", 0.1,  0.1,  1.05,  "2.00", 1,    17, 0.8,  1.2},
      {"arrows outside",         0.1, 0, 0,   0, 0.5, 1,  "", 0.1,  0.1,  1.05,  ".50",  0.25, 17, -0.2, 0.7},
      {"text above, all outside",0.1, 0, 0,   0, 0.2, 1,  "", 0.1,  0.1,  1.05,  ".20",  0.45, 33, -0.2, 0.4},
      {"text below, all outside",0.1, 0, 2,   0, 1.8, 1,  "", 0.1,  0.1,  1.05,  ".20",  1.55, 1,  2.2,  1.6},
      {"line through point 1",   0.1, 1, 0,   0, 2,   1,  "", 1.1,  0.1,  1.05,  "2.00", 1,    17, 0.8,  1.2},
      {"line left of point 1",   0.1, 0, 0,   3, 2,   -1, "", -0.1, 2.9, -1.05,  "2.00", 1,    17, 0.8,  1.2},
  };
  // clang-format on
  for (const DimCase& c : cases) {
    SCOPED_TRACE(c.name);
    itemlist list;
    // The tails match the horizontal cases because the room along y is also reckoned with the
    // text's width, not its height. Only the codes of texts pushed out differ: 33 above and 1
    // below, in place of 16 and 18.
    AddVDim(Annotated(list, c.th), 1, c.suffix, c.x1, c.y1, c.x2, c.y2, c.at);
    const auto e = Items(list);
    ASSERT_EQ(e.size(), 7u);
    ExpectLine(*e[0], kDimensionPen, c.ext1From, c.y1, c.extTo, c.y1);
    ExpectLine(*e[1], kDimensionPen, c.ext2From, c.y2, c.extTo, c.y2);
    ExpectText(*e[2], c.text, c.at, c.textAlong, c.code, c.th);
    ExpectArrow(*e[3], *e[4], c.at, c.y1, c.at, c.tail1);
    ExpectArrow(*e[5], *e[6], c.at, c.y2, c.at, c.tail2);
  }
}

TEST(Dimensions, ZeroLengthAddsNothing) {
  itemlist list;
  Annotated(list);
  // Only the measured axis counts: x is 3 at both points, though their y differ by 5. The vertical
  // call below is the same with the axes swapped.
  AddHDim(list, 1, "", 3, 0, 3, 5, 1);
  AddVDim(list, 1, "", 0, 3, 5, 3, 1);
  EXPECT_TRUE(list.empty());
}

TEST(Dimensions, WholeNumberUnderAHalfLeavesOnlyTheSuffix) {
  itemlist list;
  AddHDim(Annotated(list), 0, "\xD8", 0, 0, 0.3, 0, 1);
  ASSERT_EQ(list.size(), 7u);
  EXPECT_EQ(Items(list)[2]->text, "\xD8");
  // The lone sign is 0.05 wide, so with th it needs 0.15 of the 0.3 and stays centred.
  EXPECT_EQ(Items(list)[2]->a1, 17);
}

TEST(Leaders, ArrowShoulderAndNoteFollowTheLean) {
  struct Case {
    const char* name;
    // Multiplies the direction of the lean: 1 carries the shoulder on away from the circle, -1
    // turns it back. With dx = 1 and side -1 the knee is at 2, the shoulder ends at 1.9 and the
    // note ends at 1.8.
    int side;
    double dx, dy;
    double shoulder;  // signed shoulder length in th
    double code;
  };
  // clang-format off
  const Case cases[] = {
      {"right, side 1",  1,  1,  1,  1, 16},
      {"left, side 1",   1, -1,  1, -1, 18},
      {"right, side -1", -1, 1, -1, -1, 18},
      {"left, side -1",  -1, -2, -1, 1, 16},
  };
  // clang-format on
  const double x0 = 1, y0 = 1, dia = 0.5, th = 0.1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    itemlist list;
    AddLeader(Annotated(list, th), c.side, "PORT", x0, y0, dia, c.dx, c.dy);
    const auto e = Items(list);
    ASSERT_EQ(e.size(), 4u);
    const double theta = PolarAngle(c.dx, c.dy);
    const double kneeX = x0 + c.dx, kneeY = y0 + c.dy;
    // The tip sits on the circle, on the ray from its centre to the knee.
    ExpectArrow(*e[0], *e[1], x0 + std::cos(theta) * dia / 2, y0 + std::sin(theta) * dia / 2, kneeX,
                kneeY);
    EXPECT_NEAR(std::hypot(e[0]->x1 - x0, e[0]->y1 - y0), dia / 2, kTol);
    ExpectLine(*e[2], kDimensionPen, kneeX, kneeY, kneeX + c.shoulder * th, kneeY);
    ExpectText(*e[3], "PORT", kneeX + 2 * c.shoulder * th, kneeY, c.code, th);
  }
}

TEST(Leaders, ZeroDiameterPutsTheTipOnTheCentre) {
  itemlist list;
  AddLeader(Annotated(list), 1, "N", 2, 3, 0, 1, 0.5);
  EXPECT_EQ(list.head()->x1, 2);
  EXPECT_EQ(list.head()->y1, 3);
}

// One expected line of the outline; a case lists them in the order AddShaft appends them.
struct ShaftLine {
  int pen;
  double x1, y1, x2, y2;
};

TEST(Shafts, OutlineWithAndWithoutChamfer) {
  struct Case {
    const char* name;
    int pen;
    // The chamfer is at xe, whichever way the bar runs. A negative length leaves that end open and
    // 0 closes it with a single line.
    double xs, xe, chamferLength, chamferDepth;
    std::vector<ShaftLine> lines;
  };
  // A bar of diameter 1 on the x axis.
  // clang-format off
  const Case cases[] = {
      {"no length", 0, 2, 2, 0.25, 0.1, {}},
      {"open bar", 0, 0, 4, -1, 0.1, {
          {0, 0, 0.5, 4, 0.5}, {0, 0, -0.5, 4, -0.5}}},
      {"square end", 1, 0, 4, 0, 0.1, {
          {1, 0, 0.5, 4, 0.5}, {1, 0, -0.5, 4, -0.5}, {1, 4, 0.4, 4, -0.4}}},
      {"chamfered, pen 10", 10, 0, 4, 0.25, 0.1, {
          {10, 0, 0.5, 3.75, 0.5}, {10, 0, -0.5, 3.75, -0.5},
          {0, 3.75, 0.5, 3.75, -0.5},
          {10, 3.75, 0.5, 4, 0.4}, {10, 3.75, -0.5, 4, -0.4},
          {0, 4, 0.4, 4, -0.4}}},
      {"chamfered leftward", 0, 4, 0, 0.25, 0.1, {
          {0, 4, 0.5, 0.25, 0.5}, {0, 4, -0.5, 0.25, -0.5},
          {0, 0.25, 0.5, 0.25, -0.5},
          {0, 0.25, 0.5, 0, 0.4}, {0, 0.25, -0.5, 0, -0.4},
          {0, 0, 0.4, 0, -0.4}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    itemlist list;
    // The sides and chamfer slopes keep the given pen, while the lines across the bar are expected
    // on pen 0 for pen 10 and on pen 1 for pen 1. The chamfer begins its length before xe: 4 -
    // 0.25 = 3.75, or 0 + 0.25 when drawn leftward.
    AddShaft(list, c.pen, c.xs, c.xe, 0, 1, c.chamferLength, c.chamferDepth);
    const auto e = Items(list);
    ASSERT_EQ(e.size(), c.lines.size());
    for (std::size_t i = 0; i < e.size(); ++i) {
      // Nested in the case's trace, so a failure names both the case and the index of the line.
      SCOPED_TRACE(i);
      const ShaftLine& w = c.lines[i];
      ExpectLine(*e[i], w.pen, w.x1, w.y1, w.x2, w.y2);
    }
  }
}

}  // namespace
}  // namespace pistra
