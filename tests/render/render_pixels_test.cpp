// The clipped pixel routines against the plain ones: inside the target they set exactly the
// same pixels, whatever part of the shape lies outside.

#include <gtest/gtest.h>

#include "render_support.h"

namespace pistra {
namespace {

using test::PixelSet;
using test::PlainPlotter;
using test::ToSet;

// Pixels of the target run from 0 to 119 across and 0 to 99 down; the shapes below are placed
// against these edges, so another size can turn a clipped case into one wholly inside or outside.
constexpr int kW = 120;
constexpr int kH = 100;

// clang-format off
struct LineCase { const char* name; double x1, y1, x2, y2; int dash; };
// The last case checks the dash phase: dash 7 gives eight steps on and eight off, and the line
// enters the target 1003 steps after its start. 1003 % 16 is 11, inside a gap, so a routine that
// restarted the pattern at the edge would ink x 0, where the plain one begins at x 5.
const LineCase kLineCases[] = {
  {"shallow",                 10.3, 20.7, 150.2, 60.1, 2},
  {"steep",                   30,   5,    50.5,  95,   1},
  {"vertical",                40.4, 90,   40.4,  3,    3},
  {"horizontal past both sides", -20, 50, 300,   50,   2},
  {"steep through top and bottom", 10, -500, 100, 900, 2},
  {"far off to the left",     -40000, 0,  10,    10,   1},
  {"drawn backwards",         110,  90,   5,     12,   2},
  {"wholly outside",          500,  500,  900,   700,  2},
  {"slope of exactly one",    0,    0,    99,    99,   2},
  {"single point",            7.2,  8.8,  7.2,   8.8,  1},
  {"on the half-pixel edge",  -0.5, -0.5, 119.5, 99.5, 1},
  {"long dash, lower end off screen", -1003, 40, 60, 41, 7},
};
// clang-format on

TEST(ClippedPixels, DashedLinesSetThePixelsOfThePlainRoutine) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(c.name);
    PlainPlotter plain(kW, kH);
    plain.DashedLine(c.x1, c.y1, c.x2, c.y2, c.dash);
    std::vector<PixelPoint> clipped;
    DashedLinePixels(c.x1, c.y1, c.x2, c.y2, c.dash, kW, kH, clipped);
    EXPECT_EQ(ToSet(clipped), plain.set);
    EXPECT_EQ(ToSet(clipped).size(), clipped.size()) << "a pixel was computed twice";
  }
}

// clang-format off
struct ArcCase { const char* name; double cx, cy, r, start, end; };
// Radius zero still sets one pixel, the centre rounded to (20, 31). The huge arc crosses the
// target only near its top, at y 3050 - 3000 = 50.
const ArcCase kArcCases[] = {
  {"quarter inside",          60,   50,   30,   0,    1.5708},
  {"through angle zero",      60,   50,   40,   5.5,  0.8},
  {"centre outside, edge in", -80,  50,   150,  0,    6.28},
  {"huge, edge across",       60,   3050, 3000, 1.0,  2.2},
  {"radius zero",             20.4, 30.6, 0,    1,    2},
  {"start equals end",        60,   50,   25,   2,    2},
  {"wholly outside",          900,  900,  20,   0,    6},
  {"round the whole target",  60,   50,   500,  0,    6.28},
};
// clang-format on

TEST(ClippedPixels, ArcsSetThePixelsOfThePlainRoutine) {
  for (const ArcCase& c : kArcCases) {
    SCOPED_TRACE(c.name);
    PlainPlotter plain(kW, kH);
    plain.Arc(c.cx, c.cy, c.r, c.start, c.end);
    std::vector<PixelPoint> clipped;
    ArcPixels(c.cx, c.cy, c.r, c.start, c.end, kW, kH, clipped);
    // Only the sets are compared, with no check for repeats as for lines: arc steps are about a
    // pixel long, and on a slanted stretch two of them can round to the same pixel.
    EXPECT_EQ(ToSet(clipped), plain.set);
  }
}

TEST(ClippedPixels, ArcWithNegativeRadiusDrawsNothingAndEnds) {
  // The plain routine would step backwards for ever.
  std::vector<PixelPoint> clipped;
  ArcPixels(60, 50, -10, 0, 1, kW, kH, clipped);
  EXPECT_TRUE(clipped.empty());
}

// clang-format off
struct CircleCase { const char* name; double cx, cy, r; bool dashed; };
// The tiny circle has room for step 0 only, as the next angle, 1 / 0.3, is past the quarter turn;
// it sets (33, 44) and (34, 44). The circle of radius 400 passes outside all four corners and sets
// nothing.
const CircleCase kCircleCases[] = {
  {"inside",                60,   50,   30,   false},
  {"inside, dashed",        60,   50,   30,   true},
  {"cut by two edges",      5,    95,   60,   false},
  {"cut, dashed",           110,  -20,  75.3, true},
  {"centre far, edge in",   60,   -700, 730,  true},
  {"tiny",                  33.3, 44.4, 0.3,  false},
  {"round the whole target", 60,  50,   400,  false},
};
// clang-format on

TEST(ClippedPixels, CirclesSetThePixelsOfThePlainRoutine) {
  for (const CircleCase& c : kCircleCases) {
    SCOPED_TRACE(c.name);
    PlainPlotter plain(kW, kH);
    plain.Circle(c.cx, c.cy, c.r, c.dashed);
    std::vector<PixelPoint> clipped;
    CirclePixels(c.cx, c.cy, c.r, c.dashed, kW, kH, clipped);
    EXPECT_EQ(ToSet(clipped), plain.set);
  }
}

TEST(ClippedPixels, DashedCircleLeavesTwoOfEveryFiveSteps) {
  // Radius 100: one pixel per step; along the top quarter the first run is steps 0..2.
  std::vector<PixelPoint> dashed, solid;
  CirclePixels(0, 150, 100, true, 400, 400, dashed);
  CirclePixels(0, 150, 100, false, 400, 400, solid);
  const PixelSet d = ToSet(dashed);
  EXPECT_TRUE(d.count({100, 150}));   // step 0
  EXPECT_TRUE(d.count({100, 148}));   // step 2
  EXPECT_FALSE(d.count({100, 147}));  // step 3 is a gap
  // Three steps of five are inked, about 60 %; the bounds of 50 and 70 % leave room for steps that
  // share a pixel.
  EXPECT_LT(d.size(), ToSet(solid).size() * 7 / 10);
  EXPECT_GT(d.size(), ToSet(solid).size() * 5 / 10);
}

}  // namespace
}  // namespace pistra
