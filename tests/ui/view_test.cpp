#include "drawing/view.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pistra {
namespace {

// clang-format off
struct ExtentsCase {
  const char* name;
  void (*build)(itemlist&);
  int width, height;
  double scale;
  int xOff, yOff;
};
const ExtentsCase kExtentsCases[] = {
  // w = 10, h raised to 0.2: 0.9 * min(60, 2000) = 54, centre (5, 0).
  {"horizontal line", [](itemlist& l) { AddLine(l, 0, 0, 0, 10, 0); }, 600, 400, 54, 30, 200},
  // The circle's box is 2 x 2: 0.9 * min(300, 200) = 180, centred on the origin.
  {"unit circle", [](itemlist& l) { AddCircle(l, 0, 0, 0, 1); }, 600, 400, 180, 300, 200},
  // A text counts as its anchor give or take its height: box 1 x 1 around (4, 2).
  {"text", [](itemlist& l) { AddText(l, "A", 2, 4, 2, 17, 0.5); }, 100, 100, 90, -310, -130},
  // Arcs add nothing but the first entity's point: the big arc's centre (1, 1), widened by
  // the line to (3, 1): w = 2, h = 0.2, 0.9 * min(300, 2000) = 270 around (2, 1).
  {"arc only by its centre",
   [](itemlist& l) { AddArc(l, 0, 1, 1, 50, 0, 3); AddLine(l, 0, 1, 1, 3, 1); },
   600, 400, 270, -240, -70},
};
// clang-format on

TEST(ViewTransform, ZoomExtentsFitsTheBoxWithAMargin) {
  for (const ExtentsCase& c : kExtentsCases) {
    SCOPED_TRACE(c.name);
    itemlist list;
    c.build(list);
    ZoomExtents(list, c.width, c.height);
    EXPECT_DOUBLE_EQ(list.scale, c.scale);
    EXPECT_EQ(list.xOff, c.xOff);
    EXPECT_EQ(list.yOff, c.yOff);
  }
}

TEST(ViewTransform, ZoomExtentsOfAnEmptyChainKeepsTheView) {
  itemlist list;
  SetView(list, View{3.5, -12, 40});
  ZoomExtents(list, 600, 400);
  EXPECT_DOUBLE_EQ(list.scale, 3.5);
  EXPECT_EQ(list.xOff, -12);
  EXPECT_EQ(list.yOff, 40);
}

TEST(ViewTransform, ZoomWindowTakesCornersInEitherOrderAndRoundsOffsets) {
  itemlist a, b;
  ZoomWindow(a, 0, 3, 0, 1, 200, 100, 1.0);
  ZoomWindow(b, 3, 0, 1, 0, 200, 100, 1.0);
  // min(200/3, 100) = 66.67; xOff = round(100 - 1.5 * 66.67) = 0, yOff = round(50 - 33.33).
  EXPECT_DOUBLE_EQ(a.scale, 200.0 / 3);
  EXPECT_EQ(a.xOff, 0);
  EXPECT_EQ(a.yOff, 17);
  EXPECT_DOUBLE_EQ(b.scale, a.scale);
  EXPECT_EQ(b.xOff, a.xOff);
  EXPECT_EQ(b.yOff, a.yOff);
}

TEST(ViewTransform, SmallTargetsLeaveTheViewUnchanged) {
  // clang-format off
  struct { int width, height; bool changes; } const cases[] = {
    {5, 400, false}, {600, 5, false}, {0, 0, false}, {-10, 400, false}, {6, 6, true},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    itemlist list;
    ZoomWindow(list, 0, 10, 0, 10, c.width, c.height, 1.0);
    EXPECT_EQ(list.scale != 1.0, c.changes);
  }
}

TEST(ViewTransform, ZoomWhoseOffsetsPassThirtyTwoBitsIsRefused) {
  // A 0.2-unit window two million units from the origin: scale 2000, offset about -4e9.
  itemlist list;
  SetView(list, View{54, 30, 200});
  ZoomWindow(list, 2e6, 2e6, 5, 5, 600, 400, 1.0);
  EXPECT_DOUBLE_EQ(list.scale, 54);
  EXPECT_EQ(list.xOff, 30);
  EXPECT_EQ(list.yOff, 200);
  // A hundred thousand units away it still fits: -2e8.
  ZoomWindow(list, 1e5, 1e5, 5, 5, 600, 400, 1.0);
  EXPECT_DOUBLE_EQ(list.scale, 2000);
  EXPECT_EQ(list.xOff, 300 - 200000000);
}

TEST(ViewTransform, ZoomPreviousHoldsOneViewAndEmptiesOnRestore) {
  itemlist list;
  ResetView(list);
  EXPECT_FALSE(RestoreView(list));  // nothing saved yet
  SetView(list, View{2, 10, 20});
  SaveView(list);
  SetView(list, View{5, 1, 2});
  SaveView(list);  // a second save overwrites the first
  SetView(list, View{9, 3, 4});
  EXPECT_TRUE(RestoreView(list));
  EXPECT_DOUBLE_EQ(list.scale, 5);
  EXPECT_EQ(list.xOff, 1);
  EXPECT_EQ(list.yOff, 2);
  EXPECT_FALSE(RestoreView(list));  // the slot was emptied
  EXPECT_DOUBLE_EQ(list.scale, 5);
  ResetView(list);
  EXPECT_DOUBLE_EQ(list.scale, 1);
  EXPECT_EQ(list.xOff, 0);
  EXPECT_DOUBLE_EQ(list.prevScale, 0);
}

TEST(ViewTransform, ScreenAndDrawingCoordinatesRoundTrip) {
  const View view{54, 30, 200};
  const ScreenPoint s = ToScreen(view, 10, 0, 400);
  EXPECT_DOUBLE_EQ(s.x, 570);
  EXPECT_DOUBLE_EQ(s.y, 200);  // y is flipped: yOff counts up from the bottom edge
  const ScreenPoint top = ToScreen(view, 0, 1, 400);
  EXPECT_DOUBLE_EQ(top.y, 146);
  const DrawingPoint d = ToDrawing(view, 570, 146, 400);
  EXPECT_DOUBLE_EQ(d.x, 10);
  EXPECT_DOUBLE_EQ(d.y, 1);
}

TEST(ViewTransform, RefitKeepsTheVisibleAreaCentredAndWhole) {
  itemlist list;
  SetView(list, View{2, 100, 50});
  SaveView(list);
  const DrawingWindow before = VisibleWindow(CurrentView(list), 600, 400);
  RefitView(list, 600, 400, 300, 400);
  const DrawingWindow after = VisibleWindow(CurrentView(list), 300, 400);
  // Same centre (within a rounded pixel), and the old area still wholly visible.
  const double pixel = 1 / list.scale;
  EXPECT_NEAR((after.xa + after.xb) / 2, (before.xa + before.xb) / 2, pixel);
  EXPECT_NEAR((after.ya + after.yb) / 2, (before.ya + before.yb) / 2, pixel);
  EXPECT_DOUBLE_EQ(list.scale, 1);  // 300 pixels now show the 300 units that were visible
  EXPECT_LE(after.ya, before.ya + pixel);
  EXPECT_GE(after.yb, before.yb - pixel);
  EXPECT_DOUBLE_EQ(list.prevScale, 2);  // the zoom-previous slot is not touched
}

}  // namespace
}  // namespace pistra
