/*
 * Checks the linked chain of drawing entities, the functions that add lines, arcs, circles, texts
 * and arrows to it, the unit switch, and the angle and rounding helpers. The chain tests append or
 * unlink entities, then read the tags back in order and check the links. The primitive tests add
 * to a new list and compare the raw slots of what was stored, because one slot holds different
 * things for different kinds. Some comparisons are exact on purpose: the geometry uses shortened
 * decimal values of pi, and replacing them with full-precision ones would make those tests fail.
 */
#include "drawing/itemlist.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "chain.h"
#include "drawing/geometry.h"

namespace pistra {
namespace {

using test::ExpectSoundChain;
using test::Items;

// Entities in these tests are Lines told apart by their x1.
pdwgitem* Tagged(double tag) {
  // The tests hand the new entity straight to Append and never delete it themselves.
  auto* e = new pdwgitem;
  e->x1 = tag;
  return e;
}

std::vector<double> Tags(const itemlist& list) {
  std::vector<double> tags;
  for (const pdwgitem& e : list)
    tags.push_back(e.x1);
  return tags;
}

// A list holding Lines tagged 1, 2, 3 in that order.
class ChainTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so a change one test makes to the list does not
  // reach the next.
  void SetUp() override {
    for (double tag : {1.0, 2.0, 3.0})
      list.Append(Tagged(tag));
  }
  // Counts from the current head, starting at 0, so on the untouched list At(1) is the entity
  // tagged 2. There is no bounds check, and after an unlink the same index names a different
  // entity.
  pdwgitem* At(int index) const {
    pdwgitem* e = list.head();
    for (int i = 0; i < index; ++i)
      e = e->next;
    return e;
  }
  itemlist list;
};

TEST_F(ChainTest, PlainAppendsKeepBuildingOrder) {
  EXPECT_EQ(Tags(list), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(list.size(), 3u);
  ExpectSoundChain(list);
}

TEST_F(ChainTest, InsertionMarkPlacesOneEntityAfterItThenIsCleared) {
  // The mark serves one append only: 9 goes between 1 and 2, the mark becomes null, and 4 then
  // goes to the end.
  list.insertAfter = At(0);
  list.Append(Tagged(9));
  EXPECT_EQ(list.insertAfter, nullptr);
  list.Append(Tagged(4));
  EXPECT_EQ(Tags(list), (std::vector<double>{1, 9, 2, 3, 4}));
  ExpectSoundChain(list);
}

TEST_F(ChainTest, InsertingAfterTheTailMakesTheNewTail) {
  list.insertAfter = list.tail();
  list.Append(Tagged(4));
  EXPECT_EQ(list.tail()->x1, 4);
  // A second append proves that the tail moved with the first. With the tail still at 3, the 5
  // would be linked behind 3 and the 4 would drop out of the chain.
  list.Append(Tagged(5));
  EXPECT_EQ(Tags(list), (std::vector<double>{1, 2, 3, 4, 5}));
  ExpectSoundChain(list);
}

TEST(Chain, AppendToEmptyChainClearsAStaleMark) {
  itemlist list;
  pdwgitem elsewhere;  // a mark that points at no entity of this chain
  list.insertAfter = &elsewhere;
  list.Append(Tagged(1));
  EXPECT_EQ(list.insertAfter, nullptr);
  EXPECT_EQ(list.head(), list.tail());
  // Had the append linked through the stale mark, this would point at the new entity instead of
  // being null.
  EXPECT_EQ(elsewhere.next, nullptr);
  ExpectSoundChain(list);
}

TEST_F(ChainTest, UnlinkHeadMiddleAndTail) {
  struct Case {
    const char* name;
    int index;
    std::vector<double> left;
    double tail;
  };
  // clang-format off
  const Case cases[] = {
      {"head",   0, {2, 3}, 3},
      {"middle", 1, {1, 3}, 3},
      {"tail",   2, {1, 2}, 2},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own three entities, as an unlink shifts the positions that the next index
    // would count from.
    itemlist fresh;
    for (double tag : {1.0, 2.0, 3.0})
      fresh.Append(Tagged(tag));
    pdwgitem* victim = fresh.head();
    for (int i = 0; i < c.index; ++i)
      victim = victim->next;
    fresh.Unlink(victim);
    EXPECT_EQ(Tags(fresh), c.left);
    // The tail moves only when the last entity goes: removing 3 makes 2 the tail, while the other
    // two cases keep 3.
    EXPECT_EQ(fresh.tail()->x1, c.tail);
    ExpectSoundChain(fresh);
  }
}

TEST(Chain, UnlinkingTheOnlyEntityEmptiesTheChainAndANewOneStarts) {
  itemlist list;
  list.Append(Tagged(1));
  list.Unlink(list.head());
  EXPECT_TRUE(list.empty());
  ExpectSoundChain(list);
  // Both ends of the chain must have been reset by the unlink. A tail left over from the first
  // entity would take the new link, and the head would never reach 2.
  list.Append(Tagged(2));
  EXPECT_EQ(Tags(list), (std::vector<double>{2}));
  ExpectSoundChain(list);
}

TEST_F(ChainTest, UnlinkingTheMarkedEntityLeavesNoDanglingMark) {
  list.insertAfter = At(1);
  // The mark and the victim are the same entity, so the mark has to be dropped here; the later
  // append of 4 would otherwise link through an entity that has left the chain.
  list.Unlink(At(1));
  EXPECT_EQ(list.insertAfter, nullptr);
  list.Append(nullptr);  // nothing to link; the chain stays whole
  list.Append(Tagged(4));
  EXPECT_EQ(Tags(list), (std::vector<double>{1, 3, 4}));
  ExpectSoundChain(list);
}

TEST_F(ChainTest, AnEntityOfAnotherChainIsNeitherUnlinkedNorFreed) {
  itemlist other;
  other.Append(Tagged(7));
  // The entity tagged 7 is a valid one but belongs to the other list, so Unlink has to tell
  // membership and not just test for null.
  list.Unlink(other.head());
  list.Unlink(nullptr);
  EXPECT_EQ(Tags(list), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(Tags(other), (std::vector<double>{7}));  // read after the call: still alive
}

TEST_F(ChainTest, ClearDrawingFreesEntitiesAndKeepsViewAndSettings) {
  list.prevScale = 3;
  list.scale = 2.5;
  list.xOff = 40;
  list.yOff = -7;
  list.textHeight = 0.1;
  list.insertAfter = At(1);
  list.ClearDrawing();
  EXPECT_TRUE(list.empty());
  ExpectSoundChain(list);
  EXPECT_EQ(list.insertAfter, nullptr);
  // Of the values set above, only prevScale and the insertion mark are reset; scale, offsets and
  // text height outlive the drawing.
  EXPECT_EQ(list.prevScale, 0);
  EXPECT_EQ(list.scale, 2.5);
  EXPECT_EQ(list.xOff, 40);
  EXPECT_EQ(list.yOff, -7);
  EXPECT_EQ(list.textHeight, 0.1);
}

TEST(Chain, ClearDrawingOnAnEmptyChainOnlyEmptiesTheZoomPreviousSlot) {
  itemlist list;
  list.prevScale = 2;
  list.prevXOff = 5;
  ClearDrawing(list);
  EXPECT_TRUE(list.empty());
  // A zero prevScale alone empties the slot, so prevXOff may keep its old 5.
  EXPECT_EQ(list.prevScale, 0);
  EXPECT_EQ(list.prevXOff, 5);
}

TEST(Primitives, EachAddFillsItsSlotsAndLeavesTheRestZero) {
  itemlist list;
  AddLine(list, 1, 1, 2, 3, 4);
  AddArc(list, 0, 5, 6, 7, -1, 9);  // angles stored as given
  AddCircle(list, 14, 1, 2, 3);
  // The last two numbers land in different slots: 17 in a1 and 0.25 in r.
  AddText(list, "A\xD8", 2, 8, 9, 17, 0.25);
  const auto items = Items(list);
  // Stops the test on a wrong count, since the loop below uses one index for both the items and
  // the four wanted rows.
  ASSERT_EQ(items.size(), 4u);
  struct Want {
    char kind;
    double x1, y1, x2, y2, r, a1, a2;
    int pen;
    const char* text;
  };
  // clang-format off
  const Want want[] = {
      {kLine,   1, 2, 3, 4, 0,    0,  0, 1,  ""},
      {kArc,    5, 6, 0, 0, 7,   -1,  9, 0,  ""},
      {kCircle, 1, 2, 0, 0, 3,    0,  0, 14, ""},
      {kText,   8, 9, 0, 0, 0.25, 17, 0, 2,  "A\xD8"},
  };
  // clang-format on
  for (std::size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(i);
    const pdwgitem& e = *items[i];
    const Want& w = want[i];
    EXPECT_EQ(e.kind, w.kind);
    EXPECT_EQ(e.x1, w.x1);
    EXPECT_EQ(e.y1, w.y1);
    EXPECT_EQ(e.x2, w.x2);
    EXPECT_EQ(e.y2, w.y2);
    EXPECT_EQ(e.r, w.r);
    EXPECT_EQ(e.a1, w.a1);
    EXPECT_EQ(e.a2, w.a2);
    EXPECT_EQ(e.pen, w.pen);
    EXPECT_EQ(e.text, w.text);
  }
}

TEST(Primitives, ArrowIsALineThenAHeadSizeLongAndAThirdWide) {
  struct Case {
    const char* name;
    double tipX, tipY, tailX, tailY;
    double c1x, c1y, c2x, c2y;  // back corners
  };
  // Half the width of a head of size 1: a third, split evenly over both sides of the shaft. For
  // the arrow with its tip at (2, 1) and its tail at (-3, 1), the back edge is at x = 1 and the
  // corners are at y = 1 - 1/6 and 1 + 1/6.
  const double w = 1.0 / 6;
  // clang-format off
  const Case cases[] = {
      {"up",          0, 0,  0,  5, -w,  1,  w,  1},
      {"down",        0, 0,  0, -5,  w, -1, -w, -1},
      {"right",       0, 0,  5,  0,  1,  w,  1, -w},
      {"left",        2, 1, -3,  1,  1, 1 - w, 1, 1 + w},
      {"zero length", 0, 0,  0,  0,  w, -1, -w, -1},  // tip on top: it points up
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    itemlist list;
    AddArrow(list, c.tipX, c.tipY, c.tailX, c.tailY, 1.0);
    const auto items = Items(list);
    ASSERT_EQ(items.size(), 2u);
    const pdwgitem& line = *items[0];
    EXPECT_EQ(line.kind, kLine);
    EXPECT_EQ(line.pen, kDimensionPen);
    EXPECT_EQ(line.x1, c.tipX);
    EXPECT_EQ(line.y1, c.tipY);
    EXPECT_EQ(line.x2, c.tailX);
    EXPECT_EQ(line.y2, c.tailY);
    const pdwgitem& head = *items[1];
    EXPECT_EQ(head.kind, kArrowhead);
    EXPECT_EQ(head.pen, kDimensionPen);
    EXPECT_EQ(head.x1, c.tipX);
    EXPECT_EQ(head.y1, c.tipY);
    EXPECT_EQ(head.r, 0);
    // An arrowhead has no angles, so x2, y2 hold one back corner and a1, a2 the x and y of the
    // other. The tolerance leaves room for the shortened direction 1.57079632, which is about 7e-9
    // below a true quarter turn.
    EXPECT_NEAR(head.x2, c.c1x, 1e-7);
    EXPECT_NEAR(head.y2, c.c1y, 1e-7);
    EXPECT_NEAR(head.a1, c.c2x, 1e-7);
    EXPECT_NEAR(head.a2, c.c2y, 1e-7);
  }
}

// An upright arrow does not go through PolarAngle: its direction is one of two literals, and
// a zero-length arrow takes the upward one. Both differ from PolarAngle's values in the ninth
// decimal, so the corners are compared to far better than that.
TEST(Primitives, UprightArrowsTakeTheirOwnDirectionLiterals) {
  struct Case {
    const char* name;
    double tipY, tailY;
    // Direction from the tip towards the back of the head. The corner in x2, y2 lies at theta plus
    // alpha, the one in a1, a2 at theta minus alpha.
    double theta;
  };
  // clang-format off
  const Case cases[] = {
      {"up",          0,  5, 1.57079632},
      {"zero length", 2,  2, 4.712388980385},  // tipY >= tailY: the tip is on top
      {"down",        0, -5, 4.712388980385},
  };
  // clang-format on
  const double length = 1 / 0.986393923;
  // Half the angle at the tip, about atan(1/6). With it, length * cos(alpha) comes to 1, the
  // length of the head, and length * sin(alpha) to 1/6, half its width.
  const double alpha = 0.165148677;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    itemlist list;
    AddArrow(list, 3, c.tipY, 3, c.tailY, 1.0);
    const pdwgitem& head = *list.tail();
    EXPECT_NEAR(head.x2, 3 + length * std::cos(c.theta + alpha), 1e-13);
    EXPECT_NEAR(head.y2, c.tipY + length * std::sin(c.theta + alpha), 1e-13);
    EXPECT_NEAR(head.a1, 3 + length * std::cos(c.theta - alpha), 1e-13);
    EXPECT_NEAR(head.a2, c.tipY + length * std::sin(c.theta - alpha), 1e-13);
  }
}

TEST(Primitives, ArrowHeadScalesWithSize) {
  itemlist list;
  AddArrow(list, 1, 1, 10, 1, 0.25);
  const pdwgitem& head = *list.tail();
  // The tip is at x = 1 and the shaft runs to the right, so the back edge is at 1 + 0.25. The
  // corners are 0.25 / 3 apart, about 0.083.
  EXPECT_NEAR(head.x2, 1.25, 1e-7);
  EXPECT_NEAR(head.y2 - head.a2, 0.25 / 3, 1e-7);
}

TEST(Primitives, ArcThroughThreePoints) {
  struct Case {
    const char* name;
    double x1, y1, x2, y2, x3, y3;
    double cx, cy, r, start, end;
    // Looser for the quarter circle, whose middle point is rounded to 0.7071 and so lies slightly
    // off the unit circle.
    double tolerance;
  };
  // clang-format off
  const Case cases[] = {
      {"quarter circle",        1, 0,  0.7071, 0.7071, 0, 1,       0, 0, 1, 0, 1.5707963, 1e-4},
      // A chord along the x axis has a vertical bisector: the slope rule cannot find it.
      {"level first chord",     0.6, 0.8, -0.6, 0.8, -0.8, -0.6,   0, 0, 1,
                                0.927295218, 6.283185307 - (3.14159265 - 0.643501109), 1e-8},
      {"upright first chord",   0.6, -0.8, 0.6, 0.8, -1, 0,        0, 0, 1,
                                6.283185307 - 0.927295218, 3.14159265, 1e-8},
      {"off-origin half circle", 4, 2, 2, 4, 0, 2,                 2, 2, 2, 0, 3.14159265, 1e-8},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    itemlist list;
    AddArc3(list, 0, c.x1, c.y1, c.x2, c.y2, c.x3, c.y3);
    ASSERT_EQ(list.size(), 1u);
    const pdwgitem& arc = *list.head();
    EXPECT_EQ(arc.kind, kArc);
    EXPECT_NEAR(arc.x1, c.cx, c.tolerance);
    EXPECT_NEAR(arc.y1, c.cy, c.tolerance);
    EXPECT_NEAR(arc.r, c.r, c.tolerance);
    // The points of each case run counter-clockwise, so a1 belongs to the first point and a2 to
    // the third. For the level chord, (0.6, 0.8) gives 0.927 and (-0.8, -0.6) gives about 3.785.
    EXPECT_NEAR(arc.a1, c.start, c.tolerance);
    EXPECT_NEAR(arc.a2, c.end, c.tolerance);
  }
}

// The three-point arc has its own angle rule with shorter literals than PolarAngle: 1.57079632
// for an upright radius, 3.14159265 for pi and 6.283185307 for a full turn. Circles with an
// exact centre let the angles be compared exactly.
TEST(Primitives, ArcThroughThreePointsUsesItsShortAngleLiterals) {
  struct Case {
    const char* name;
    double x1, y1, x2, y2, x3, y3;
    double start, end;
  };
  // Angle of the point (3, 4). The other quadrants are derived from it by subtraction: (3, -4) is
  // a full turn less steep, and (-3, -4) is a full turn less (pi - steep). Regrouping these terms
  // could change the last bit and break the exact comparison.
  const double steep = std::atan(4.0 / 3.0);
  // clang-format off
  const Case cases[] = {
      {"ends straight up",       5,  0,  3,  4,  0,  5,  0,                   1.57079632},
      {"ends on the left",       3,  4,  0,  5, -5,  0,  steep,               3.14159265},
      {"ends below",            -5,  0, -3, -4,  3, -4,  3.14159265,          6.283185307 - steep},
      {"starts lower left",     -3, -4,  3, -4,  5,  0,  6.283185307 - (3.14159265 - steep), 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    itemlist list;
    AddArc3(list, 0, c.x1, c.y1, c.x2, c.y2, c.x3, c.y3);
    ASSERT_EQ(list.size(), 1u);
    const pdwgitem& arc = *list.head();
    EXPECT_EQ(arc.kind, kArc);
    EXPECT_EQ(arc.x1, 0);
    EXPECT_EQ(arc.y1, 0);
    EXPECT_EQ(arc.r, 5);
    EXPECT_EQ(arc.a1, c.start);
    // An end on the positive x axis counts as 0, not as a full turn, so the end angle can be
    // smaller than the start angle.
    EXPECT_EQ(arc.a2, c.end);
  }
}

TEST(Primitives, ArcThroughPointsOnOneLineIsDrawnAsTheChord) {
  struct Case {
    const char* name;
    double x1, y1, x2, y2, x3, y3;
  };
  // clang-format off
  const Case cases[] = {
      {"slanted",           0, 0, 1, 1, 2, 2},
      {"level",             0, 3, 1, 3, 5, 3},
      {"first two coincide", 1, 0, 1, 0, 0, 1},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    itemlist list;
    AddArc3(list, 1, c.x1, c.y1, c.x2, c.y2, c.x3, c.y3);
    ASSERT_EQ(list.size(), 1u);
    // With no single circle through the points, a line from the first to the third takes the arc's
    // place in the same pen. The middle point is dropped: the slanted case runs from (0, 0) to (2,
    // 2).
    const pdwgitem& line = *list.head();
    EXPECT_EQ(line.kind, kLine);
    EXPECT_EQ(line.pen, 1);
    EXPECT_EQ(line.x1, c.x1);
    EXPECT_EQ(line.y1, c.y1);
    EXPECT_EQ(line.x2, c.x3);
    EXPECT_EQ(line.y2, c.y3);
  }
}

TEST(Units, SetUnitsSwitchesFactorAndDecimalsBothWays) {
  itemlist list;
  SetUnits(list, 1);
  EXPECT_EQ(list.unitFactor, 25.4);
  EXPECT_EQ(list.decimals, (std::array<std::uint8_t, 3>{0, 0, 1}));
  EXPECT_EQ(list.units, 1);
  // Going back to 0 after 1 shows that the inch values are really set, and not just left from a
  // new list.
  SetUnits(list, 0);
  EXPECT_EQ(list.unitFactor, 1.0);
  EXPECT_EQ(list.decimals, (std::array<std::uint8_t, 3>{0, 2, 3}));
  EXPECT_EQ(list.units, 0);
  SetUnits(list, 7);  // anything but 0 is millimetres
  EXPECT_EQ(list.unitFactor, 25.4);
}

TEST(Units, SetUnitsLeavesAnExistingChainAsItIs) {
  itemlist list;
  AddLine(list, 0, 0, 0, 1, 0);
  SetUnits(list, 1);
  // The stored 1 does not become 25.4: a change of units does not convert entities already in the
  // chain.
  EXPECT_EQ(list.head()->x2, 1);
}

TEST(Geometry, PolarAngleByQuadrant) {
  struct Case {
    const char* name;
    double x, y, angle;
  };
  // clang-format off
  const Case cases[] = {
      {"origin",          0,  0, 1.570796326795},
      {"positive x",      1,  0, 0},
      {"positive y",      0,  2, 1.570796326795},
      {"negative x",     -3,  0, 3.14159265359},
      {"negative y",      0, -1, 4.712388980385},
      {"first quadrant",  1,  1, 0.785398163397448},
      {"second quadrant",-1,  1, 2.356194490192552},
      {"third quadrant", -1, -1, 3.926990816987448},
      {"fourth quadrant", 1, -1, 5.497787143782552},
      {"steep fourth",    1, -2, 6.28318530718 - 1.107148717794090},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The origin has no direction and gets a quarter turn. Elsewhere the result runs from 0 up to
    // less than a full turn, so (1, -2) gives the full turn less atan(2). The tolerance covers the
    // shortened pi, which is off by about 2e-13.
    EXPECT_NEAR(PolarAngle(c.x, c.y), c.angle, 1e-12);
  }
}

TEST(Geometry, PolarAngleUsesTheDecimalValuesOfPi) {
  // The axes come out as the literals themselves, not as full-precision multiples of pi.
  EXPECT_EQ(PolarAngle(0, 0), 1.570796326795);
  EXPECT_EQ(PolarAngle(-1, 0), 3.14159265359);
  // Written as a subtraction because a rounded decimal for the result could differ in the last
  // bit, and the comparison is exact.
  EXPECT_EQ(PolarAngle(0, -1), 6.28318530718 - 1.570796326795);
  EXPECT_NE(PolarAngle(-1, 0), std::numbers::pi);
}

TEST(Geometry, Round6RoundsHalfUpAndNegativesTowardZero) {
  struct Case {
    // The values fit adding half a millionth and then cutting the fraction off towards zero. In
    // millionths, 1.5 becomes 2.0 and stays 2, while -2.4 becomes -1.9 and is cut to -1, and -0.6
    // becomes -0.1 and is cut to 0.
    double value, rounded;
  };
  // clang-format off
  const Case cases[] = {
      {1.0000015,    1.000002},
      {0.1234565,    0.123457},
      {2.0000004,    2.0},
      {123.4567891,  123.456789},
      {-123.4567891, -123.456788},  // a millionth nearer zero than rounding would give
      {-0.1234565,   -0.123456},
      {-2.4e-6,      -1e-6},
      {-1.5e-6,      -1e-6},
      {-6e-7,        0},
      {4e-7,         0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Allows for the last few bits, as these decimals have no exact binary form, and takes a
    // negative zero as equal to 0.
    EXPECT_DOUBLE_EQ(Round6(c.value), c.rounded);
  }
}

}  // namespace
}  // namespace pistra
