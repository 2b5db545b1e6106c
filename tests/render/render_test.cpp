// The renderer on images and on a recording canvas: pen colours and dash lengths, text
// placement, arrowheads, the dimension switch, the pixel limits and deep zooms.

#include <gtest/gtest.h>
#include <QFontInfo>
#include <QGuiApplication>

#include "ui/qt_app.h"
#include "render_support.h"

namespace pistra {
namespace {

const bool kApp = test::RegisterQtApp<QGuiApplication>();

using test::CountColour;
using test::InkBox;
using test::PixelAt;
using test::RecordingCanvas;
using test::RenderImage;

// A view of scale 1 with the drawing origin at the bottom-left pixel corner: drawing (x, y)
// lands on screen (x, H - y).
const View kUnit{1, 0, 0};

// clang-format off
struct PenCase { const char* name; int pen; bool printing; Rgb colour; };
const PenCase kPenCases[] = {
  {"primary",                 0,  false, kWhite},
  {"pen 10 draws as 0",       10, false, kWhite},
  {"hidden",                  1,  false, kBlue},
  {"dimension",               2,  false, kGreen},
  {"pen 12 draws as 2",       12, false, kGreen},
  {"fourth",                  4,  false, kDarkRed},
  {"primary printed",         0,  true,  kBlack},
  {"hidden printed in blue",  1,  true,  kBlue},
  {"dimension printed",       2,  true,  kBlack},
  {"fourth printed",          4,  true,  kBlack},
};
// clang-format on

TEST(Render, LinesTakeTheirPenColour) {
  for (const PenCase& c : kPenCases) {
    SCOPED_TRACE(c.name);
    itemlist list;
    list.textHeight = 28;  // dashes of three pixels
    AddLine(list, c.pen, 10, 50, 100, 50);
    const QImage image = RenderImage(list, kUnit, 120, 100, RenderOptions{c.printing, true});
    EXPECT_EQ(PixelAt(image, 10, 50), c.colour);  // the line starts with a dash
    EXPECT_EQ(PixelAt(image, 55, 40), c.printing ? kWhite : kBlack);
  }
}

TEST(Render, ArcsCirclesAndTextsTakeThePenColourToo) {
  itemlist list;
  AddCircle(list, 4, 30, 50, 10);
  AddArc(list, 1, 80, 50, 10, 0, 3.14159);  // arcs are never dashed
  AddText(list, "H", 2, 60, 20, 17, 12);
  const QImage image = RenderImage(list, kUnit, 120, 100);
  EXPECT_EQ(PixelAt(image, 40, 50), kDarkRed);
  EXPECT_EQ(PixelAt(image, 80, 40), kBlue);
  EXPECT_EQ(PixelAt(image, 70, 50), kBlue);
  EXPECT_GT(CountColour(image, kGreen), 10);
}

TEST(Render, PensWithoutColourKeepTheLastOne) {
  itemlist after, first;
  AddLine(after, 2, 10, 50, 100, 50);
  AddLine(after, 3, 10, 30, 100, 30);
  AddLine(first, 5, 10, 30, 100, 30);
  EXPECT_EQ(PixelAt(RenderImage(after, kUnit, 120, 100), 50, 70), kGreen);
  EXPECT_EQ(PixelAt(RenderImage(first, kUnit, 120, 100), 50, 70), kWhite);
}

TEST(Render, DashLengthFollowsScaleAndTextHeight) {
  // clang-format off
  struct { double scale, textHeight; int dash; } const cases[] = {
    {1, 28, 2}, {1, 21, 2}, {1, 20, 1}, {1, 0, 1}, {0.5, 7, 1}, {100, 0.25, 2}, {2, 35, 5},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(DashLength(c.scale, c.textHeight), c.dash) << c.scale << " x " << c.textHeight;
  }
}

TEST(Render, HiddenLinesAlternateDashesAndGapsOfDashLengthPlusOne) {
  for (const double textHeight : {28.0, 14.0, 70.0, 1.0}) {
    SCOPED_TRACE(textHeight);
    const int run = DashLength(1, textHeight) + 1;
    itemlist list;
    list.textHeight = textHeight;
    AddLine(list, 1, 100, 50, 2, 50);  // drawn from the right; dashes count from the left
    const QImage image = RenderImage(list, kUnit, 120, 100);
    for (int x = 2; x <= 100; ++x) {
      const bool on = (x - 2) % (2 * run) < run;
      ASSERT_EQ(PixelAt(image, x, 50), on ? kBlue : kBlack) << "x = " << x;
    }
  }
}

TEST(Render, TextsArePlacedByTheirAlignmentCode) {
  // clang-format off
  struct { int code; int left, top; } const cases[] = {
    // Anchor (100, 60); texts measure 40 x 12.
    {0, 100, 60}, {1, 80, 60}, {2, 60, 60},
    {16, 100, 54}, {17, 80, 54}, {18, 60, 54},
    {32, 100, 48}, {33, 80, 48}, {34, 60, 48},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    itemlist list;
    AddText(list, "1.500", 2, 100, 40, c.code, 10);
    RecordingCanvas canvas(200, 100, false);
    Render(list, kUnit, canvas, {});
    ASSERT_EQ(canvas.texts.size(), 1u);
    EXPECT_EQ(canvas.texts[0].left, c.left);
    EXPECT_EQ(canvas.texts[0].top, c.top);
  }
}

TEST(Render, TextSizeIsPointsOnScreenAndPixelsWhenPrinting) {
  // clang-format off
  struct { double height; bool printing; int size; } const cases[] = {
    {0.125, false, 13}, {0.125, true, 13}, {0.004, false, 1}, {0.004, true, 1},
  };
  // clang-format on
  for (const auto& c : cases) {
    itemlist list;
    AddText(list, "A", 0, 1, 1, 0, c.height);
    RecordingCanvas canvas(200, 200, false);
    Render(list, View{100, 0, 0}, canvas, RenderOptions{c.printing, true});
    ASSERT_EQ(canvas.texts.size(), 1u);
    EXPECT_EQ(canvas.texts[0].size, c.size);
    EXPECT_EQ(canvas.texts[0].inPixels, c.printing);
  }
}

TEST(Render, TextsUseArialOrItsMetricTwin) {
  const QFontInfo info(DrawingFont());
  EXPECT_TRUE(info.family() == "Arial" || info.family() == "Liberation Sans")
      << info.family().toStdString();
}

TEST(Render, TextsSitOnTheAnchorOnImages) {
  // The ink of a centred "H" straddles its anchor; code 33 stands above it, 1 hangs below.
  const int anchorX = 100, anchorY = 60;
  auto ink = [&](int code) {
    itemlist list;
    AddText(list, "HH", 0, anchorX, 100 - anchorY, code, 14);
    return InkBox(RenderImage(list, kUnit, 200, 100), kBlack);
  };
  const QRect centred = ink(17), above = ink(33), below = ink(1);
  ASSERT_FALSE(centred.isEmpty());
  EXPECT_NEAR(centred.center().x(), anchorX, 2);
  EXPECT_NEAR(centred.center().y(), anchorY, 3);
  EXPECT_LE(above.bottom(), anchorY);
  EXPECT_GE(below.top(), anchorY);
  EXPECT_NEAR(below.center().x(), anchorX, 2);
}

TEST(Render, ArrowheadsAreFilledGreenAndOutlinedInThePenColour) {
  for (const bool printing : {false, true}) {
    SCOPED_TRACE(printing ? "printing" : "screen");
    itemlist list;
    auto* arrow = new pdwgitem;
    arrow->kind = kArrowhead;
    arrow->pen = 2;
    arrow->x1 = 60, arrow->y1 = 80;  // tip at screen (60, 20)
    arrow->x2 = 40, arrow->y2 = 20;
    arrow->a1 = 80, arrow->a2 = 20;
    list.Append(arrow);
    const QImage image = RenderImage(list, kUnit, 120, 100, RenderOptions{printing, true});
    EXPECT_EQ(PixelAt(image, 60, 60), kGreen);
    EXPECT_EQ(PixelAt(image, 60, 80), printing ? kBlack : kGreen);  // on the back edge
    EXPECT_EQ(PixelAt(image, 20, 60), printing ? kWhite : kBlack);
  }
}

TEST(Render, HiddenDimensionsTakeTheirTextsAndArrowsAlong) {
  itemlist list;
  AddLine(list, 12, 10, 10, 110, 10);  // the first entity: pen 12 is the dimension pen
  AddArrow(list, 10, 50, 60, 50, 8);
  AddText(list, "2.000", 2, 60, 70, 33, 10);
  AddLine(list, 0, 10, 90, 110, 90);
  for (const bool shown : {true, false}) {
    SCOPED_TRACE(shown ? "shown" : "hidden");
    const QImage image = RenderImage(list, kUnit, 120, 100, RenderOptions{false, shown});
    const int green = CountColour(image, kGreen);
    if (shown) {
      EXPECT_GT(green, 100);
    } else {
      EXPECT_EQ(green, 0);
    }
    EXPECT_EQ(PixelAt(image, 50, 10), kWhite);  // the outline stays
  }
}

TEST(Render, FarCoordinatesAreLeftOutEntityByEntity) {
  // clang-format off
  struct { const char* name; int pen; double x1; bool drawn; } const cases[] = {
    {"solid line from -40000",   0, -40000, false},
    {"solid line from -31999",   0, -31999, true},
    {"dashed line from -40000",  1, -40000, true},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    itemlist list;
    list.textHeight = 14;
    AddLine(list, c.pen, c.x1, 100, 10, 90);  // screen (x1, 0) to (10, 10)
    RecordingCanvas canvas(120, 100, false);
    Render(list, kUnit, canvas, {});
    EXPECT_EQ(!canvas.lines.empty() || !canvas.pixels.empty(), c.drawn);
  }
  itemlist far;
  AddText(far, "far", 2, 20000, 50, 0, 10);
  AddText(far, "near", 2, 19999, 50, 0, 10);
  auto* arrow = new pdwgitem;
  arrow->kind = kArrowhead;
  arrow->pen = 2;
  arrow->x1 = -20000;
  far.Append(arrow);
  RecordingCanvas canvas(120, 100, false);
  Render(far, kUnit, canvas, {});
  ASSERT_EQ(canvas.texts.size(), 1u);
  EXPECT_EQ(canvas.texts[0].text, "near");
  EXPECT_EQ(canvas.triangles, 0);
}

TEST(Render, CirclesAndArcsOutsideTheTargetCircleOrOfRadiusZeroAreLeftOut) {
  itemlist list;
  AddCircle(list, 0, 60, 50, 0);      // radius zero
  AddCircle(list, 0, 60, -200, 220);  // centre 250 below the middle, top edge on screen
  AddCircle(list, 0, 60, -400, 100);  // 450 - 100 >= 120: left out before any pixel
  AddArc(list, 0, 60, -400, 100, 0, 6);
  RecordingCanvas canvas(120, 100, true);
  Render(list, kUnit, canvas, {});
  EXPECT_EQ(canvas.polylines.size(), 1u);
}

TEST(Render, ArcsAndCirclesAreTestedAgainstACircleOfTheTargetWidth) {
  // A tall target, 100 x 400: its centre is (50, 200). A shape counts as near while the
  // distance of its centre less its radius stays below the width, even where the target
  // itself reaches further (up and down).
  // clang-format off
  struct { const char* name; bool arc; double sy; bool drawn; } const cases[] = {
    {"circle 100 away at its nearest",  false, 90, false},
    {"circle 99 away at its nearest",   false, 91, true},
    {"arc 100 away at its nearest",     true,  90, false},
    {"arc 99 away at its nearest",      true,  91, true},
    {"circle below, 99 away",           false, 309, true},
    {"circle below, 100 away",          false, 310, false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    itemlist list;
    if (c.arc) {
      AddArc(list, 0, 50, 400 - c.sy, 10, 0, 6);
    } else {
      AddCircle(list, 0, 50, 400 - c.sy, 10);
    }
    RecordingCanvas canvas(100, 400, false);
    Render(list, kUnit, canvas, {});
    EXPECT_EQ(!canvas.pixels.empty(), c.drawn);
  }
}

TEST(Render, DeepZoomCircleDrawsOnlyItsVisiblePixels) {
  // Scale one million: a circle of radius 5 is five million pixels across its radius, and
  // its top passes through the middle of a 200 x 100 target.
  const double radius = 5, scale = 1e6;
  const int w = 200, h = 100;
  const View view{scale, 100, static_cast<std::int32_t>(50 - radius * scale)};
  for (const int pen : {0, 1}) {
    SCOPED_TRACE(pen == 1 ? "dashed" : "solid");
    itemlist list;
    AddCircle(list, pen, 0, 0, radius);
    RecordingCanvas canvas(w, h, false);
    Render(list, view, canvas, {});
    // The plain routine over the only steps that can reach the target: within a thousand
    // steps of the quarter's end, the circle is a thousand pixels to either side.
    test::PlainPlotter plain(w, h);
    const long last = static_cast<long>(1.570796327 * radius * scale);
    plain.Circle(100, 50 + radius * scale, radius * scale, pen == 1, last - 1000, last);
    EXPECT_EQ(test::ToSet(canvas.pixels), plain.set);
    EXPECT_GE(plain.set.size(), pen == 1 ? 110u : 190u);  // the circle crosses the target
    // And on an image, the lit pixels are exactly those.
    const QImage image = RenderImage(list, view, w, h);
    test::PixelSet lit;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        if (!(PixelAt(image, x, y) == kBlack)) lit.insert({x, y});
      }
    }
    EXPECT_EQ(lit, plain.set);
  }
}

TEST(Render, DeepZoomHiddenLineDrawsOnlyItsVisibleDashes) {
  itemlist list;
  list.textHeight = 28e-6;                          // dash length 2 at this scale
  AddLine(list, 1, -1000, 0.00005, 1000, 0.00005);  // two thousand million pixels long
  RecordingCanvas canvas(200, 100, false);
  Render(list, View{1e6, 100, 0}, canvas, {});
  // The line lies on row 50; counting from its lower end at x = -1e9 + 100, dashes of three.
  const test::PixelSet got = test::ToSet(canvas.pixels);
  for (int x = 0; x < 200; ++x) {
    const long long fromLowerEnd = x - (-1000000000LL + 100);
    EXPECT_EQ(got.count({x, 50}) == 1, fromLowerEnd % 6 < 3) << x;
  }
  EXPECT_EQ(got.size(), canvas.pixels.size());
}

TEST(Render, VectorTargetsGetOnlyTheVisiblePartOfHugeCircles) {
  itemlist list;
  AddCircle(list, 0, 0, 0, 5);
  AddCircle(list, 1, 0, 0, 5);
  RecordingCanvas canvas(200, 100, true);
  Render(list, View{1e6, 100, static_cast<std::int32_t>(50 - 5e6)}, canvas, {});
  ASSERT_FALSE(canvas.polylines.empty());
  std::size_t points = 0;
  for (const auto& line : canvas.polylines) {
    points += line.size();
    for (const PathPoint& p : line) {
      EXPECT_GT(p.x, -10);
      EXPECT_LT(p.x, 210);
      EXPECT_NEAR(p.y, 50, 1);
    }
  }
  EXPECT_LT(points, 200u);
  // The dashed one (the second circle) carries three-on, two-off dashes.
  EXPECT_DOUBLE_EQ(canvas.dashes.back().on, 3);
  EXPECT_DOUBLE_EQ(canvas.dashes.back().off, 2);
}

TEST(Render, VectorHiddenLinesStretchTheirDashesAlongTheSlope) {
  itemlist list;
  list.textHeight = 28;              // dash length 2: runs of three pixels along the major axis
  AddLine(list, 1, 10, 10, 50, 40);  // slope 3/4: 5 units of length per 4 along x
  RecordingCanvas canvas(120, 100, true);
  Render(list, kUnit, canvas, {});
  ASSERT_EQ(canvas.dashes.size(), 1u);
  EXPECT_DOUBLE_EQ(canvas.dashes[0].on, 3 * 1.25);
  EXPECT_DOUBLE_EQ(canvas.dashes[0].off, 3 * 1.25);
  EXPECT_DOUBLE_EQ(canvas.dashes[0].offset, 0);
}

}  // namespace
}  // namespace pistra
