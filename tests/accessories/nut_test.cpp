// Hexagon nuts computed from NUT.DAT: the end view across the corners, the side view with its
// chamfer arcs, and the nut accessory's two views, note, thickness and label.

#include <gtest/gtest.h>

#include <numbers>
#include <string>

#include "accessories/tacc.h"
#include "cylinder/context.h"
#include "probe.h"
#include "support/tempdir.h"

namespace pistra {
namespace {

using test::HasLine;
using test::kTolerance;
using test::TempDir;

constexpr double kPi = std::numbers::pi;

// With F = 1 and 30 degrees taken with pi as 3.14159 the hexagon's side is about 1.5e-7
// and its size across corners about 7.4e-7 short of 1/sqrt(3) and 2/sqrt(3).
constexpr double kHalfSide = 0.28867506088403235;     // R/2
constexpr double kHalfCorners = 0.57734990063561010;  // D/2

class NutDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.WriteLines("NUT.DAT",
                   {"N8 1/2-13 Hex Nut", "1 0.5 0.4 0.5", "N5 5/16-24", "0.5 0.25 0.27 0.3"});
    dir.WriteLines("PACCESS.DAT", {"M190008 N8", "0.1", "M190009 N0", "0.1"});
  }
  TempDir dir;
  Context ctx{dir.path()};
};

TEST_F(NutDrawing, EndViewHexagonHasFlatsAtHalfTheSizeAndCornersOnTheAxis) {
  DrawNut(ctx, "N8", kNutEndView, 10, 20);
  const itemlist& list = ctx.ItemList;
  const double x = 10, y = 20;
  struct Edge {
    double x1, y1, x2, y2;
  };
  // clang-format off
  const Edge hexagon[] = {
      {x + kHalfSide,    y + 0.5, x - kHalfSide,    y + 0.5},  // top flat
      {x + kHalfSide,    y + 0.5, x + kHalfCorners, y},
      {x + kHalfCorners, y,       x + kHalfSide,    y - 0.5},
      {x + kHalfSide,    y - 0.5, x - kHalfSide,    y - 0.5},  // bottom flat
      {x - kHalfSide,    y - 0.5, x - kHalfCorners, y},
      {x - kHalfCorners, y,       x - kHalfSide,    y + 0.5},
  };
  // clang-format on
  const auto lines = test::Entities(list, kLine);
  ASSERT_EQ(lines.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(lines[i]->x1, hexagon[i].x1, 1e-12);
    EXPECT_NEAR(lines[i]->y1, hexagon[i].y1, 1e-12);
    EXPECT_NEAR(lines[i]->x2, hexagon[i].x2, 1e-12);
    EXPECT_NEAR(lines[i]->y2, hexagon[i].y2, 1e-12);
    EXPECT_EQ(lines[i]->pen, kPrimaryPen);
  }
  struct Ring {
    int pen;
    double r;
  };
  const Ring rings[] = {{kPrimaryPen, 0.5}, {kHiddenPen, 0.25}, {kPrimaryPen, 0.2}};
  const auto circles = test::Entities(list, kCircle);
  ASSERT_EQ(circles.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(circles[i]->pen, rings[i].pen);
    EXPECT_DOUBLE_EQ(circles[i]->r, rings[i].r);
    EXPECT_EQ(circles[i]->x1, x);
    EXPECT_EQ(circles[i]->y1, y);
  }
}

// F = 1, T = 0.5: chamfers 0.1 long. Each chamfer arc passes through the end face at a
// quarter of the size and two points 0.1 inside it, so its radius is (0.1² + 0.25²) / 0.2.
TEST_F(NutDrawing, SideViewRunsFromXToXPlusThicknessWithCurvedChamfers) {
  DrawNut(ctx, "N8", kNutSideView, 2, 1);
  const itemlist& list = ctx.ItemList;
  EXPECT_TRUE(HasLine(list, kPrimaryPen, 2.1, 1.5, 2.4, 1.5));  // silhouettes
  EXPECT_TRUE(HasLine(list, kPrimaryPen, 2.1, 0.5, 2.4, 0.5));
  EXPECT_TRUE(HasLine(list, kPrimaryPen, 2.1, 1, 2.4, 1));        // edge between the flats
  EXPECT_TRUE(HasLine(list, kPrimaryPen, 2, 0.75, 2, 1.25));      // left end face
  EXPECT_TRUE(HasLine(list, kPrimaryPen, 2.5, 1.25, 2.5, 0.75));  // right end face
  EXPECT_EQ(test::Entities(list, kLine).size(), 5u);

  const double radius = 0.3625;
  struct Chamfer {
    double cx, cy;
    bool bulgesLeft;
  };
  // clang-format off
  const Chamfer chamfers[] = {
      {2 + radius,   0.75, true},
      {2 + radius,   1.25, true},
      {2.5 - radius, 1.25, false},
      {2.5 - radius, 0.75, false},
  };
  // clang-format on
  const auto arcs = test::Entities(list, kArc);
  ASSERT_EQ(arcs.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const pdwgitem& a = *arcs[i];
    EXPECT_NEAR(a.x1, chamfers[i].cx, 1e-6);
    EXPECT_NEAR(a.y1, chamfers[i].cy, 1e-6);
    EXPECT_NEAR(a.r, radius, 1e-6);
    if (chamfers[i].bulgesLeft) {
      // Counter-clockwise through pi: from the upper left quadrant to the lower left one.
      EXPECT_GT(a.a1, kPi / 2);
      EXPECT_LT(a.a1, kPi);
      EXPECT_GT(a.a2, kPi);
      EXPECT_LT(a.a2, 3 * kPi / 2);
    } else {
      // Counter-clockwise through 0: from the lower right quadrant to the upper right one.
      EXPECT_GT(a.a1, 3 * kPi / 2);
      EXPECT_LT(a.a2, kPi / 2);
    }
  }
}

TEST_F(NutDrawing, OtherKindsAndUnknownKeysDrawNothing) {
  DrawNut(ctx, "N8", 3, 0, 0);
  EXPECT_TRUE(ctx.ItemList.empty());
  EXPECT_DOUBLE_EQ(ctx.CylInfo.NutAcrossFlats, 1);  // the nut was still read
  DrawNut(ctx, "N0", kNutEndView, 0, 0);
  EXPECT_TRUE(ctx.ItemList.empty());
  EXPECT_EQ(ctx.CylInfo.NutAcrossFlats, 0);
  EXPECT_EQ(ctx.CylInfo.NutText, "");
}

TEST_F(NutDrawing, MillimetreNutIsDrawnInMillimetres) {
  ctx.ItemList.unitFactor = 25.4;
  ASSERT_TRUE(SelectAccessory(ctx, "M190008"));
  DrawAccessory(ctx);
  EXPECT_DOUBLE_EQ(ctx.CylInfo.NutAcrossFlats, 25.4);
  // Side view of thickness 12.7 to the left of the end view: from -(F + T) to -F.
  EXPECT_TRUE(HasLine(ctx.ItemList, kPrimaryPen, -38.1, -6.35, -38.1, 6.35));
}

// N8: F 1, T 0.5, thread 0.5, text size 0.1 (G 0.3).
TEST_F(NutDrawing, NutAccessoryViewsNoteThicknessAndLabel) {
  ASSERT_TRUE(SelectAccessory(ctx, "M190008"));
  DrawAccessory(ctx);
  const itemlist& list = ctx.ItemList;
  // End view at the origin, side view from -1.5 to -1.
  EXPECT_TRUE(HasLine(list, kPrimaryPen, kHalfSide, 0.5, -kHalfSide, 0.5));
  EXPECT_TRUE(HasLine(list, kPrimaryPen, -1.5, -0.25, -1.5, 0.25));
  EXPECT_TRUE(HasLine(list, kPrimaryPen, -1, 0.25, -1, -0.25));
  // Thread note: knee at (-F/4 - 2G, F/2 + G) = (-0.85, 0.8); the leader leans left, so
  // with side -1 the note reads rightward from the shoulder.
  test::ExpectNote(list, {"1/2-13 Hex Nut", -0.65, 0.8, 16});
  // Thickness below the side view.
  test::ExpectDimension(list, {"thickness", false, -1.5, -1, -0.8, ".50"});
  const pdwgitem* label = test::FindText(list, "M190008");
  ASSERT_NE(label, nullptr);
  EXPECT_NEAR(label->x1, -0.75, kTolerance);
  EXPECT_NEAR(label->y1, -1.4, kTolerance);
  EXPECT_EQ(label->a1, 17);
  EXPECT_DOUBLE_EQ(label->r, 0.2);
}

TEST_F(NutDrawing, NutMissingFromTheTableLeavesNoteAndLabel) {
  ASSERT_TRUE(SelectAccessory(ctx, "M190009"));
  DrawAccessory(ctx);
  const itemlist& list = ctx.ItemList;
  EXPECT_TRUE(test::Entities(list, kLine, kPrimaryPen).empty());
  EXPECT_TRUE(test::HasArrowTip(list, 0, 0));  // the leader points at the origin
  test::ExpectNote(list, {"", -0.6 + 0.2, 0.3, 16});
  const pdwgitem* label = test::FindText(list, "M190009");
  ASSERT_NE(label, nullptr);
  EXPECT_NEAR(label->x1, 0, kTolerance);
  EXPECT_NEAR(label->y1, -0.9, kTolerance);
}

}  // namespace
}  // namespace pistra
