// The trimming region: edges, their chaining into one loop, and the point and segment tests.

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>

#include "drawing/geometry.h"
#include "trim/trmlist.h"

namespace pistra {
namespace {

struct Edge {
  double x1, y1, x2, y2;
  int sideSign;
  bool operator==(const Edge&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Edge& e) {
  return os << "(" << e.x1 << "," << e.y1 << ")->(" << e.x2 << "," << e.y2 << ") sign "
            << e.sideSign;
}

std::vector<Edge> Edges(const trmlist& trim) {
  std::vector<Edge> out;
  for (const ptrmitem* e = trim.head(); e != nullptr; e = e->next) {
    out.push_back({e->x1, e->y1, e->x2, e->y2, e->sideSign});
  }
  return out;
}

void AddEdges(trmlist& trim, std::initializer_list<Edge> edges) {
  for (const Edge& e : edges)
    trim.AddRegionEdge(e.x1, e.y1, e.x2, e.y2);
}

// The unit rectangle x 0..1, y -1..1, chained counter-clockwise from its right-hand side.
const std::vector<Edge> kRectangleLoop = {
    {1, -1, 1, 1, 1}, {1, 1, 0, 1, 1}, {0, 1, 0, -1, -1}, {0, -1, 1, -1, -1}};

void AddRectangle(trmlist& trim) {
  AddEdges(trim, {{0, 1, 0, -1, 0}, {0, -1, 1, -1, 0}, {1, -1, 1, 1, 0}, {1, 1, 0, 1, 0}});
  trim.ChainRegion();
}

TEST(RegionEdge, KeepsSlopeAndInterceptOrMarksAVerticalEdge) {
  trmlist trim;
  trim.AddRegionEdge(1, 2, 3, 6);   // slope 2, through (0, 0)
  trim.AddRegionEdge(4, -1, 4, 5);  // vertical
  const ptrmitem* sloped = trim.head();
  ASSERT_NE(sloped, nullptr);
  EXPECT_EQ(sloped->kind, '1');
  EXPECT_EQ(sloped->vertical, 0);
  EXPECT_EQ(sloped->slope, 2);
  EXPECT_EQ(sloped->intercept, 0);
  EXPECT_EQ(sloped->sideSign, 1);
  const ptrmitem* upright = sloped->next;
  ASSERT_NE(upright, nullptr);
  EXPECT_EQ(upright->vertical, 1);
  EXPECT_EQ(upright->slope, 0);
  EXPECT_EQ(upright->intercept, 4);
  EXPECT_EQ(upright->next, nullptr);
}

TEST(RegionEdge, APointIsNoEdgeAndClearingEmptiesTheRegion) {
  trmlist trim;
  trim.AddRegionEdge(2, 3, 2, 3);
  EXPECT_EQ(trim.head(), nullptr);
  trim.AddRegionEdge(0, 0, 1, 0);
  trim.AddRegionEdge(1, 0, 1, 0);
  EXPECT_EQ(trim.edgeCount(), 1);
  trim.ClearTrimList();
  EXPECT_EQ(trim.head(), nullptr);
  trim.ChainRegion();  // an empty region stays empty
  EXPECT_EQ(trim.head(), nullptr);
}

TEST(ChainRegion, ARectangleRunsCounterClockwiseFromItsRightSideWhateverTheInputOrder) {
  struct Case {
    const char* name;
    std::vector<Edge> sides;
  };
  // clang-format off
  const Case cases[] = {
      {"corners (0,1) (0,-1) (1,-1) (1,1)", {{0, 1, 0, -1, 0}, {0, -1, 1, -1, 0}, {1, -1, 1, 1, 0}, {1, 1, 0, 1, 0}}},
      {"clockwise from the top left",       {{0, 1, 1, 1, 0}, {1, 1, 1, -1, 0}, {1, -1, 0, -1, 0}, {0, -1, 0, 1, 0}}},
      {"right side first, downward",        {{1, 1, 1, -1, 0}, {0, 1, 0, -1, 0}, {1, 1, 0, 1, 0}, {0, -1, 1, -1, 0}}},
      {"every side reversed, shuffled",     {{1, -1, 0, -1, 0}, {0, 1, 1, 1, 0}, {0, -1, 0, 1, 0}, {1, 1, 1, -1, 0}}},
      {"right side last",                   {{0, -1, 0, 1, 0}, {0, 1, 1, 1, 0}, {0, -1, 1, -1, 0}, {1, -1, 1, 1, 0}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    trmlist trim;
    for (const Edge& e : c.sides)
      trim.AddRegionEdge(e.x1, e.y1, e.x2, e.y2);
    trim.ChainRegion();
    EXPECT_EQ(Edges(trim), kRectangleLoop);
  }
}

TEST(ChainRegion, TheLoopStartsAtTheRightmostVertexOnTheEdgeThatSlopesMore) {
  struct Case {
    const char* name;
    std::vector<Edge> sides;
    std::vector<Edge> loop;
  };
  // clang-format off
  const Case cases[] = {
      // At (2,1) the rising edge (slope 0.5) is taken before the falling one.
      {"triangle pointing right",
       {{0, 0, 2, 1, 0}, {2, 1, 0, 2, 0}, {0, 2, 0, 0, 0}},
       {{0, 0, 2, 1, -1}, {2, 1, 0, 2, 1}, {0, 2, 0, 0, -1}}},
      // At (2,2), of equal x with (2,0) but scanned later, a vertical edge (slope 0) does
      // not slope more than the diagonal, so the diagonal starts the loop, lower end first.
      {"right triangle, tie on x",
       {{0, 0, 2, 0, 0}, {2, 0, 2, 2, 0}, {2, 2, 0, 0, 0}},
       {{0, 0, 2, 2, -1}, {2, 2, 2, 0, -1}, {2, 0, 0, 0, 1}}},
      // The falling edge slopes less than the flat one, so the flat one starts the loop,
      // running toward smaller x.
      {"flat bottom at the right",
       {{0, 4, 3, 1, 0}, {3, 1, 0, 1, 0}, {0, 1, 0, 4, 0}},
       {{3, 1, 0, 1, 1}, {0, 1, 0, 4, 1}, {0, 4, 3, 1, -1}}},
      // Here the flat edge slopes less than the rising one, so the rising one starts it.
      {"flat top at the right",
       {{3, 1, 0, 1, 0}, {0, 1, 0, 0, 0}, {0, 0, 3, 1, 0}},
       {{0, 0, 3, 1, -1}, {3, 1, 0, 1, 1}, {0, 1, 0, 0, -1}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    trmlist trim;
    for (const Edge& e : c.sides)
      trim.AddRegionEdge(e.x1, e.y1, e.x2, e.y2);
    trim.ChainRegion();
    EXPECT_EQ(Edges(trim), c.loop);
  }
}

TEST(ChainRegion, ReplacesEveryEdgeByAFreshCopyAndKeepsTheirCount) {
  trmlist trim;
  AddEdges(trim, {{0, 1, 0, -1, 0}, {0, -1, 1, -1, 0}, {1, -1, 1, 1, 0}, {1, 1, 0, 1, 0}});
  std::vector<const ptrmitem*> before;
  for (const ptrmitem* e = trim.head(); e != nullptr; e = e->next)
    before.push_back(e);
  trim.ChainRegion();
  EXPECT_EQ(trim.edgeCount(), 4);
  // The slope and intercept follow the new direction of each copy.
  for (const ptrmitem* e = trim.head(); e != nullptr; e = e->next) {
    if (e->vertical) {
      EXPECT_EQ(e->intercept, e->x1);
    } else {
      EXPECT_EQ(e->intercept, e->y1 - e->slope * e->x1);
    }
  }
  // Chaining twice gives the same loop.
  trim.ChainRegion();
  EXPECT_EQ(Edges(trim), kRectangleLoop);
}

TEST(PointInRegion, InsideIsStrictTheBorderAndBeyondAreOutside) {
  trmlist trim;
  AddRectangle(trim);
  struct Case {
    const char* name;
    double x, y;
    bool inside;
  };
  // clang-format off
  const Case cases[] = {
      {"middle",                     0.5,       0,    true},
      {"on the top side",            0.5,       1,    false},
      {"beyond the right side",      2,         0,    false},
      {"on the left side",           0,         0,    false},
      {"corner",                     1,         1,    false},
      {"beyond a corner",            2,         2,    false},
      {"below",                      0.5,      -3,    false},
      {"two millionths in at right", 0.999998,  0,    true},
      // Six-decimal rounding widens the border by up to a millionth.
      {"half a millionth in at right", 0.9999995, 0,  false},
      {"a millionth in at left",     0.000001,  0,    false},
      {"two millionths in at left",  0.000002,  0,    true},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(trim.PointInRegion(c.x, c.y), c.inside);
  }
}

TEST(PointInRegion, OnlyEdgesThatCanBeSeenFromThePointDecide) {
  // A non-convex region: a square 0..2 with a notch cut from the right, (2,0.5)-(1,1)-(2,1.5).
  // The point (1.8,1.8) lies beyond the notch's lower edge line, but that edge is hidden
  // behind the upper one, so only visible edges decide.
  trmlist trim;
  AddEdges(trim, {{0, 0, 2, 0, 0},
                  {2, 0, 2, 0.5, 0},
                  {2, 0.5, 1, 1, 0},
                  {1, 1, 2, 1.5, 0},
                  {2, 1.5, 2, 2, 0},
                  {2, 2, 0, 2, 0},
                  {0, 2, 0, 0, 0}});
  trim.ChainRegion();
  EXPECT_TRUE(trim.PointInRegion(1.8, 1.8));
  EXPECT_TRUE(trim.PointInRegion(0.5, 1));
  EXPECT_FALSE(trim.PointInRegion(1.8, 1));  // in the notch
}

TEST(PointInRegion, ARegionWithoutAreaHasNothingInside) {
  trmlist empty;
  EXPECT_FALSE(empty.PointInRegion(0, 0));
  trmlist slit;  // one segment there and back
  AddEdges(slit, {{0, 0, 1, 0, 0}, {1, 0, 0, 0, 0}});
  slit.ChainRegion();
  EXPECT_FALSE(slit.PointInRegion(0.5, 0));
  EXPECT_FALSE(slit.PointInRegion(0.5, 0.1));
}

TEST(EdgeVisible, AnEdgeHiddenBehindAnotherIsNotVisible) {
  trmlist trim;
  AddRectangle(trim);
  const ptrmitem* right = trim.head();  // (1,-1)->(1,1)
  EXPECT_TRUE(trim.EdgeVisible(*right, 3, 0));
  EXPECT_FALSE(trim.EdgeVisible(*right, -3, 0));  // the left side is in the way
  EXPECT_TRUE(trim.EdgeVisible(*right, 0.5, 0));  // from inside
}

TEST(SegmentCrossing, GivesTheCrossingOrTheFirstPointWhenThereIsNone) {
  struct Case {
    const char* name;
    TrimPoint p1, p2, b1, b2, result;
  };
  // clang-format off
  const Case cases[] = {
      {"horizontal across vertical",   {0, 0}, {2, 0}, {1, -1}, {1, 1},   {1, 0}},
      {"crossing at the far end",      {0, 0}, {1, 0}, {1, -1}, {1, 1},   {0, 0}},
      {"crossing at the near end",     {1, 0}, {2, 0}, {1, -1}, {1, 1},   {1, 0}},
      {"parallel",                     {0, 0}, {2, 0}, {0, 1},  {2, 1},   {0, 0}},
      {"both vertical",                {0, 0}, {0, 2}, {0, 1},  {0, 3},   {0, 0}},
      {"diagonals of a square",        {0, 0}, {2, 2}, {0, 2},  {2, 0},   {1, 1}},
      {"vertical across horizontal",   {1, -1}, {1, 1}, {0, 0}, {2, 0},   {1, 0}},
      {"lines cross beyond segment",   {0, 0}, {2, 0}, {3, -1}, {3, 1},   {0, 0}},
      {"lines cross beyond other",     {0, 0}, {2, 0}, {1, 1},  {1, 2},   {0, 0}},
      {"touching the other's end",     {0, 0}, {2, 0}, {1, 0},  {1, 1},   {1, 0}},
      // Within 1e-5 in x a segment counts as vertical: the crossing takes its far end's x.
      {"nearly vertical",              {1.000004, -1}, {1, 1}, {0, 0}, {2, 0}, {1, 0}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SegmentCrossing(c.p1, c.p2, c.b1, c.b2), c.result);
  }
}

TEST(Between, PlainFormIsInclusiveEitherWayRoundAfterRoundingToSixDecimals) {
  struct Case {
    double a, b, v;
    bool result;
  };
  // clang-format off
  const Case cases[] = {
      {1, 2, 1.5, true},  {2, 1, 1.5, true},  {1, 2, 1, true},  {1, 2, 2, true},
      {1, 2, 2.0000004, true},  {1, 2, 2.000001, false},  {1, 2, 0.9999996, true},
      {1, 2, 0.999999, false},  {-2, -1, -1.5, true},  {3, 3, 3, true},  {3, 3, 3.1, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(Between(c.a, c.b, c.v), c.result) << c.a << " " << c.b << " " << c.v;
  }
}

TEST(Between, AngularFormFollowsTheCounterClockwiseRange) {
  struct Case {
    const char* name;
    double start, end, v;
    bool result;
  };
  // clang-format off
  const Case cases[] = {
      {"through 0, inside",              6,   0.5, 0.2,  true},
      {"through 0, at the start",        6,   0.5, 6,    false},
      {"through 0, at the end",          6,   0.5, 0.5,  false},
      {"through 0, outside",             6,   0.5, 3,    false},
      {"plain range, at the start",      0.5, 6,   0.5,  true},
      {"plain range, at the end",        0.5, 6,   6,    true},
      {"plain range, outside",           0.5, 6,   0.2,  false},
      {"angle one turn on",              0.5, 1,   0.7 + kTwoPi, true},
      {"negative angle",                 5,   6,  -0.7,  true},
      {"negative start",                -1,   1,   0,    true},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BetweenAngle(c.start, c.end, c.v), c.result);
  }
}

TEST(NormalizeAngle, BringsAnglesIntoOneTurnAndNeverHangs) {
  EXPECT_DOUBLE_EQ(NormalizeAngle(7), 7 - kTwoPi);
  EXPECT_DOUBLE_EQ(NormalizeAngle(-0.5), kTwoPi - 0.5);
  EXPECT_EQ(NormalizeAngle(kTwoPi), kTwoPi);  // a full turn stays
  EXPECT_EQ(NormalizeAngle(0), 0);
  // Far-off angles would never come into range by stepping; they are folded instead.
  for (double v : {1e300, -1e300, 1e18}) {
    const double n = NormalizeAngle(v);
    EXPECT_GE(n, 0) << v;
    EXPECT_LE(n, kTwoPi) << v;
  }
  EXPECT_TRUE(std::isnan(NormalizeAngle(std::numeric_limits<double>::infinity())));
  EXPECT_FALSE(BetweenAngle(0, 1, std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(BetweenAngle(0, 1, std::numeric_limits<double>::quiet_NaN()));
}

}  // namespace
}  // namespace pistra
