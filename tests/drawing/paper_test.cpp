// Paper sizes, the standard scale a drawing is placed at, and the title block's layout.

#include "drawing/paper.h"

#include <gtest/gtest.h>

#include "drawing/titleblock.h"

namespace pistra {
namespace {

TEST(Paper, NamesAndLandscapeSheets) {
  struct Case {
    const char* name;
    int units;
    double width, height;
  };
  const Case cases[] = {{"a4", 0, 297, 210},          {"a3", 1, 420, 297},
                        {"letter", 1, 279.4, 215.9},  {"tabloid", 0, 431.8, 279.4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto paper = PaperByName(c.name);
    ASSERT_TRUE(paper.has_value());
    EXPECT_DOUBLE_EQ(SheetOf(*paper, c.units).width, c.width);
    EXPECT_DOUBLE_EQ(SheetOf(*paper, c.units).height, c.height);
  }
  // Without a choice: Letter for inches, A4 for millimetres.
  EXPECT_DOUBLE_EQ(SheetOf(Paper::Auto, 0).width, 279.4);
  EXPECT_DOUBLE_EQ(SheetOf(Paper::Auto, 1).width, 297);
  EXPECT_EQ(PaperByName("fit"), Paper::Fit);
  for (const char* other : {"", "A4", "a5", "legal", "auto"}) EXPECT_EQ(PaperByName(other), std::nullopt) << other;
  EXPECT_EQ(BackgroundByName("white"), Background::White);
  EXPECT_EQ(BackgroundByName("black"), Background::Black);
  EXPECT_EQ(BackgroundByName("grey"), std::nullopt);
}

// A 250 x 180 mm area of an A4 sheet: a short cylinder is drawn larger than life, a long one
// smaller, a tiny part at the largest scale there is, and a huge one at none.
TEST(Paper, LargestStandardScaleThatFits) {
  struct Case {
    const char* name;
    double width, height;
    const char* scale;
  };
  const Case cases[] = {
      {"short cylinder, 4 in", 101.6, 40, "SCALE 2:1"},
      {"just fits at 1:1", 250, 180, "SCALE 1:1"},
      {"long cylinder, 24 in", 609.6, 60, "SCALE 1:5"},
      {"over one scale by a hair", 500.1, 20, "SCALE 1:5"},
      {"tiny", 10, 5, "SCALE 10:1"},
      {"tall", 20, 700, "SCALE 1:5"},
      {"huge", 40000, 100, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto scale = ChooseScale(c.width, c.height, 250, 180);
    EXPECT_EQ(scale ? scale->text() : "", c.scale);
  }
  const auto half = ChooseScale(400, 100, 250, 180);
  ASSERT_TRUE(half.has_value());
  EXPECT_DOUBLE_EQ(half->factor(), 0.5);
}

// The block is as wide as its widest row with a margin, rows stand inside the frame from top
// to bottom, and a row too long for the room is cut short.
TEST(TitleBlockLayout, RowsInsideTheFrame) {
  TitleBlock block;
  block.partNumber = "1500D01-01A";
  block.description = {"bore: 1500 - 1 1/2\" Bore", "stroke: 01A = 1 in (25.4 mm)"};
  block.units = kInchesNote;
  block.rodPosition = "ROD RETRACTED";
  block.maker = "Brevik Actuator";
  block.revision = "2026-12-15.0123abcd";
  block.scale = "SCALE 1:2";
  const TitleLayout layout = LayOutTitleBlock(block, EstimatedWidth(0.5), 1000);
  ASSERT_EQ(layout.texts.size(), 8u);  // no catalogue name: no row for it
  EXPECT_EQ(layout.texts.front().text, "1500D01-01A");
  EXPECT_EQ(layout.texts.back().text, "SCALE 1:2");
  double widest = 0;
  for (std::size_t i = 0; i < layout.texts.size(); ++i) {
    const TitleText& t = layout.texts[i];
    widest = std::max(widest, t.text.size() * 0.5 * t.height);
    EXPECT_GT(t.x, 0);
    EXPECT_LE(t.top, layout.height);
    EXPECT_GE(t.top - t.height, 0);
    if (i > 0) {
      EXPECT_LT(t.top, layout.texts[i - 1].top - layout.texts[i - 1].height);
    }
  }
  EXPECT_NEAR(layout.width, widest + 1.2, 1e-9);
  // The frame's four sides come first.
  ASSERT_GE(layout.lines.size(), 4u);
  EXPECT_DOUBLE_EQ(layout.lines[0].x2, layout.width);
  EXPECT_DOUBLE_EQ(layout.lines[1].y2, layout.height);

  const TitleLayout narrow = LayOutTitleBlock(block, EstimatedWidth(0.5), 10);
  EXPECT_DOUBLE_EQ(narrow.width, 10);
  for (const TitleText& t : narrow.texts) EXPECT_LE(t.text.size() * 0.5 * t.height, 10 - 1.2 + 1e-9) << t.text;
  EXPECT_EQ(narrow.texts[2].text.substr(narrow.texts[2].text.size() - 3), "...");
}

}  // namespace
}  // namespace pistra
