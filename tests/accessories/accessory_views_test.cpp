// The views of the nose mount, the rod clevis and the pivot mount: scale and text size from
// the accessory, placement of the three library views and the label, and the dimension rows.
//
// Every accessory below has text size 0.1 in, left offset 2 and up offset 1, so with
// automatic text size the text height is 0.1, the row gap G is 0.3 and the upper views
// stand at 3G + 1 = 1.9.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "accessories/tacc.h"
#include "cylinder/context.h"
#include "probe.h"
#include "data/errors.h"
#include "support/tempdir.h"

namespace pistra {
namespace {

using test::DimRow;
using test::NoteRow;
using test::TempDir;

const std::string kDia = kDiameterSign;

// Each view shape is one primary Line from its origin along +x; its length tells the
// view: 1 for "r", 2 for "t", 3 for "l".
void WriteShapes(const TempDir& dir) {
  std::string text;
  for (const char* base : {"nm01", "rc01", "rc02", "pm101"}) {
    int length = 1;
    for (const char* letter : {"r", "t", "l"}) {
      text += std::string(base) + letter + "\r\n1 0 0 " + std::to_string(length++) +
              " 0 0\r\n0 0 0\r\n";
    }
  }
  dir.WriteRaw("FINAL.QZW", text);
}

class AccessoryViews : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteShapes(dir);
    dir.WriteLines("PACCESS.DAT",
                   {"M117001", "0.1 2 1 0 2 1.5 1.2 0.5 0 0.25 0 1.75 1 1.1 0.375 0.5 0 0 0",
                    "M127001 JN5", "0.1 2 1 0.75 1.5 0.5 0 0.3 1 0 0 0 0 0 0 0.25 0 0 0",
                    "M127002 JN0", "0.1 2 1 0.75 1.5 0.5 0 0.3 1 0 0 0 0 0 0 0.25 0 0 0", "M129001",
                    "0.1 2 1 0 2 1.5 1.2 0.5 0.4 0.25 0 1.75 1 1.1 0.375 0.5 0 0 0"});
    dir.WriteLines("NUT.DAT", {"JN5 5/16-24 Jam Nut", "0.5 0.25 0.27 0.3125"});
  }
  const itemlist& Draw(const std::string& partNumber) {
    EXPECT_TRUE(SelectAccessory(ctx, partNumber));
    DrawAccessory(ctx);
    return ctx.ItemList;
  }
  TempDir dir;
  Context ctx{dir.path()};
};

TEST_F(AccessoryViews, ScaleAndTextSizeComeFromTheAccessory) {
  const itemlist& list = Draw("M117001");
  EXPECT_DOUBLE_EQ(list.scale, 80);
  EXPECT_DOUBLE_EQ(list.autoTextHeight, 0.1);
  EXPECT_DOUBLE_EQ(list.textHeight, 0.1);
  EXPECT_DOUBLE_EQ(list.charWidth, 0.5);
  EXPECT_DOUBLE_EQ(ctx.CylInfo.DimRowGap, 0.3);
}

TEST_F(AccessoryViews, ManualTextSizeKeepsItsHeightAndSetsTheRowGap) {
  ctx.ItemList.autoText = 0;
  ctx.ItemList.textHeight = 0.2;
  const itemlist& list = Draw("M117001");
  EXPECT_DOUBLE_EQ(list.scale, 80);
  EXPECT_DOUBLE_EQ(list.autoTextHeight, 0.1);
  EXPECT_DOUBLE_EQ(list.textHeight, 0.2);
  EXPECT_DOUBLE_EQ(ctx.CylInfo.DimRowGap, 0.6);
  // The "t" view moves up with the wider gap: 3 * 0.6 + 1.
  EXPECT_TRUE(test::HasLine(list, kPrimaryPen, 0, 2.8, 2, 2.8));
}

TEST_F(AccessoryViews, ViewsAndLabelOfEachClass) {
  struct View {
    double x, y, endX;  // the view's line from (x, y) to (endX, y)
  };
  struct Case {
    const char* partNumber;
    View r, t, l;
    double labelX, labelY;
    int labelAlignment;
  };
  // clang-format off
  const Case cases[] = {
      // nose mount: "l" at -2 - 2G, label ends at its top left
      {"M117001", {0, 0, 1},     {0, 1.9, 2},  {-2.6, 0, 0.4}, -2.6, 1.9, 18},
      // rod clevis: label below the jam nut at (-2 - 2G, 1.9 - F/2 - 3G)
      {"M127001", {0, 0, 1},     {0, 1.9, 2},  {-2.6, 0, 0.4}, -2.6, 0.75, 17},
      // pivot mount: "r" at -2 - 3G, "t" and "l" mirrored (the shape library rounds
      // negative offsets a millionth toward zero)
      {"M129001", {-2.9, 0, -1.9}, {0, 1.9, -1.999999}, {0, 0, -2.999999}, -2.9, 1.9, 16},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.partNumber);
    ctx.ItemList.ClearDrawing();
    const itemlist& list = Draw(c.partNumber);
    for (const View& v : {c.r, c.t, c.l}) {
      EXPECT_TRUE(test::HasLine(list, kPrimaryPen, v.x, v.y, v.endX, v.y)) << v.x << "," << v.y;
    }
    const pdwgitem* label = test::FindText(list, c.partNumber);
    ASSERT_NE(label, nullptr);
    EXPECT_NEAR(label->x1, c.labelX, test::kTolerance);
    EXPECT_NEAR(label->y1, c.labelY, test::kTolerance);
    EXPECT_EQ(label->a1, c.labelAlignment);
    EXPECT_EQ(label->pen, kPrimaryPen);
    EXPECT_DOUBLE_EQ(label->r, 0.2);
  }
}

TEST_F(AccessoryViews, MillimetreDrawingScalesOffsetsAndShapes) {
  ctx.ItemList.unitFactor = 25.4;
  const itemlist& list = Draw("M117001");
  const double th = 2.54, g = 3 * th;
  EXPECT_DOUBLE_EQ(list.textHeight, th);
  EXPECT_DOUBLE_EQ(list.scale, 8 / th);
  EXPECT_TRUE(test::HasLine(list, kPrimaryPen, 0, 3 * g + 25.4, 50.8, 3 * g + 25.4));
  EXPECT_TRUE(test::HasLine(list, kPrimaryPen, -50.8 - 2 * g, 0, -2 * g + 25.4, 0));
}

TEST_F(AccessoryViews, EachClassDimensionsOnlyItsOwnViews) {
  struct Case {
    const char* partNumber;
    const char* letters;  // the letters whose dimensions the class draws
  };
  // clang-format off
  const Case cases[] = {
      {"M117001", "FT"},
      {"M127001", "FS"},
      {"M129001", "TS"},
  };
  // clang-format on
  ctx.CylInfo.DimRowGap = 0.3;
  for (const Case& c : cases) {
    ASSERT_TRUE(SelectAccessory(ctx, c.partNumber));
    for (char letter : std::string("FTSrtlf")) {
      SCOPED_TRACE(std::string(c.partNumber) + " " + letter);
      ctx.ItemList.ClearDrawing();
      ctx.Accessory->DrawViewDims(ctx, letter, 0, 0);
      const bool own = std::string(c.letters).find(letter) != std::string::npos;
      EXPECT_EQ(ctx.ItemList.empty(), !own);
    }
  }
}

// A mount whose views are missing from the shape library is still dimensioned.
TEST_F(AccessoryViews, MissingShapesLeaveTheDimensions) {
  dir.WriteLines("PACCESS.DAT",
                 {"M117002", "0.1 2 1 0 2 1.5 1.2 0.5 0 0.25 0 1.75 1 1.1 0.375 0.5 0 0 0"});
  // A drawing fails at the shape's name; the catalogue check, which listens for what is
  // missing, still gets the dimensions and goes on.
  EXPECT_TRUE(SelectAccessory(ctx, "M117002"));
  try {
    DrawAccessory(ctx);
    ADD_FAILURE() << "drawn without its views";
  } catch (const DataError& e) {
    EXPECT_NE(std::string(e.what()).find("'nm02r'"), std::string::npos) << e.what();
  }
  std::vector<std::string> missing;
  ctx.data.SetMissingObserver([&](const std::string&, const std::string& key) {
    missing.push_back(key);
  });
  ctx.ItemList.ClearDrawing();
  const itemlist& list = Draw("M117002");  // no nm02 shapes
  EXPECT_EQ(missing, (std::vector<std::string>{"nm02r", "nm02t", "nm02l"}));
  EXPECT_TRUE(test::Entities(list, kLine, kPrimaryPen).empty());
  test::ExpectDimension(list, {"flange height", true, 0.25, 0, -1.3, ".25"});
  test::ExpectDimension(list, {"width", false, -1, 1, 3.7, "2.00"});
  EXPECT_NE(test::FindText(list, "M117002"), nullptr);
}

// The units may change while an accessory is shown; the rebuild must draw the accessory in
// the new units, like a fresh selection would, and not mix its old values with a jam nut
// read in the new ones.
TEST_F(AccessoryViews, UnitsChangedAfterSelectionRedrawInTheNewUnits) {
  struct Case {
    const char* name;
    int selectUnits, drawUnits;
  };
  // clang-format off
  const Case cases[] = {
      {"inches, then millimetres", 0, 1},
      {"millimetres, then inches", 1, 0},
      {"millimetres, then inches, then millimetres", 1, 1},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ctx.ItemList.ClearDrawing();
    SetUnits(ctx.ItemList, c.selectUnits);
    ASSERT_TRUE(SelectAccessory(ctx, "M127001"));
    SetUnits(ctx.ItemList, 0);  // a rebuild in inches between selection and this drawing
    DrawAccessory(ctx);
    ctx.ItemList.ClearDrawing();
    SetUnits(ctx.ItemList, c.drawUnits);
    DrawAccessory(ctx);
    const double u = ctx.ItemList.unitFactor;
    const double th = 0.1 * u, g = 3 * th, up = 3 * g + u, left = -2 * u - 2 * g;
    EXPECT_EQ(ctx.Accessory->textSize, 0.1 * u);
    EXPECT_EQ(ctx.Accessory->dim5, 1.5 * u);
    EXPECT_DOUBLE_EQ(ctx.ItemList.textHeight, th);
    EXPECT_TRUE(test::HasLine(ctx.ItemList, kPrimaryPen, 0, up, 2 * u, up));
    // The jam nut (F 0.5, T 0.25 in) stands at the left view's x on the top view's row.
    EXPECT_TRUE(
        test::HasLine(ctx.ItemList, kPrimaryPen, left, up - 0.125 * u, left, up + 0.125 * u));
  }
}

// dim5 2, dim6 1.5, dim7 1.2, dim8 0.5, dim10 0.25, dim12 1.75, dim13 1, dim14 1.1,
// dim15 0.375, dim16 0.5.
TEST_F(AccessoryViews, NoseMountDimensions) {
  const itemlist& list = Draw("M117001");
  // clang-format off
  const DimRow rows[] = {
      // front view at (0, 0)
      {"flange height",       true,  0.25, 0,    -1.3, ".25"},
      {"hole centre, left",   true,  1.1,  0,    -1.6, "1.10"},
      {"side height",         true,  1,    0,     1.3, "1.00"},
      {"top height",          true,  1.75, 0,     1.6, "1.75"},
      // top view at (0, 1.9), top edge t = 3.4
      {"flange depth",        true,  3.4,  3.15,  1.3, ".25"},
      {"step depth",          true,  3.4,  2.9,   1.6, ".50"},
      {"whole depth",         true,  3.4,  1.9,   1.9, "1.50"},
      {"width",               false, -1,   1,     3.7, "2.00"},
      {"step width",          false, 0.6,  -0.6,  1.6, "1.20"},
      {"step to side",        false, 0.6,  1,     1.6, ".40"},
  };
  const NoteRow notes[] = {
      {".5\xD8",  0.2375, 1.775, 16},  // hole at (0, 1.1): dx G/8, dy dim15 + G
      {".375R",  -0.8,    2.05,  18},  // radius centre (0, 1.375): dx -2G
  };
  // clang-format on
  for (const DimRow& row : rows)
    test::ExpectDimension(list, row);
  for (const NoteRow& note : notes)
    test::ExpectNote(list, note);
  const std::vector<std::string> order = {".25", "1.10", "1.00", "1.75", ".5" + kDia, ".375R",
                                          ".25", ".50",  "1.50", "2.00", "1.20",      ".40"};
  EXPECT_EQ(test::Texts(list, kDimensionPen), order);
}

// dim4 0.75, dim5 1.5, dim6 0.5, dim8 0.3, dim9 1, dim16 0.25; jam nut F 0.5, T 0.25.
TEST_F(AccessoryViews, RodClevisDimensionsAndJamNut) {
  const itemlist& list = Draw("M127001");
  // clang-format off
  const DimRow rows[] = {
      {"jam nut thickness",   false, -2.6, -2.35, 2.45,   ".25"},
      // front view at (0, 0)
      {"length",              false, 0,    1.5,   -0.675, "1.500"},
      {"slot depth",          false, 0,    1,      0.675, "1.000"},
      {"width",               true,  -0.375, 0.375, -0.3, ".75"},
      {"height",              true,  -0.25, 0.25,  -0.6,  ".50"},
      // side view at (0, 1.9)
      {"pin to end",          false, 1.5,  1.2,    2.575, ".300"},
      {"side height",         true,  1.65, 2.15,  -0.3,   ".50"},
  };
  const NoteRow notes[] = {
      {".25\xD8",          1.7, 1.35, 16},  // pin hole at (1.2, 1.9): dx G, dy -dim6/2 - G
      {"5/16-24 Jam Nut",  1.6, 1.05, 18},  // thread note reads leftward from the shoulder
  };
  // clang-format on
  for (const DimRow& row : rows)
    test::ExpectDimension(list, row);
  for (const NoteRow& note : notes)
    test::ExpectNote(list, note);
  EXPECT_TRUE(test::HasArrowTip(list, 1.5, 1.9));  // the thread note points at the end itself

  const pdwgitem* includes = test::FindText(list, "Includes Jam Nut");
  ASSERT_NE(includes, nullptr);
  EXPECT_NEAR(includes->x1, -2.6, test::kTolerance);
  EXPECT_NEAR(includes->y1, 1.35, test::kTolerance);
  EXPECT_EQ(includes->a1, 17);
  EXPECT_DOUBLE_EQ(includes->r, 0.1);
  // The jam nut's side view starts at the left view's x with its axis on the top view's row.
  EXPECT_TRUE(test::HasLine(list, kPrimaryPen, -2.6, 1.775, -2.6, 2.025));
  EXPECT_EQ(test::Entities(list, kArc).size(), 4u);

  const std::vector<std::string> order = {
      ".25", "Includes Jam Nut", "1.500",          "1.000", ".75", ".50", ".300",
      ".50", ".25" + kDia,       "5/16-24 Jam Nut"};
  EXPECT_EQ(test::Texts(list, kDimensionPen), order);
}

TEST_F(AccessoryViews, RodClevisWithoutItsJamNutStillLabelsIt) {
  const itemlist& list = Draw("M127002");  // JN0 is not in NUT.DAT
  EXPECT_TRUE(test::Entities(list, kArc).empty());
  const pdwgitem* includes = test::FindText(list, "Includes Jam Nut");
  ASSERT_NE(includes, nullptr);
  EXPECT_NEAR(includes->y1, 1.6, test::kTolerance);  // U - G
  const pdwgitem* label = test::FindText(list, "M127002");
  ASSERT_NE(label, nullptr);
  EXPECT_NEAR(label->y1, 1.0, test::kTolerance);  // U - 3G
  // No thickness dimension: the front view's rows follow the note directly.
  const std::vector<std::string> texts = test::Texts(list, kDimensionPen);
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[0], "Includes Jam Nut");
  EXPECT_EQ(texts[1], "1.500");
  EXPECT_EQ(texts.back(), "");  // the thread note is empty
}

// dim5 2, dim6 1.5, dim7 1.2, dim8 0.5, dim9 0.4, dim10 0.25, dim12 1.75, dim13 1,
// dim14 1.1, dim15 0.375, dim16 0.5.
TEST_F(AccessoryViews, PivotMountDimensions) {
  const itemlist& list = Draw("M129001");
  // clang-format off
  const DimRow rows[] = {
      // top view at (0, 1.9), top edge t = 3.4, step at 2.9
      {"step depth",          true,  2.9,  3.4,   1.3,   ".500"},
      {"whole depth",         true,  3.4,  1.9,   1.75,  "1.500"},
      {"slot",                true,  2.7,  3.1,  -1.3,   ".400"},
      {"step width",          false, -0.6, 0.6,   1.375, "1.200"},
      {"step to side",        false, -0.6, -1,    1.6,   ".400"},
      // side view at (0, 0), pivot centre (0.625, 1.1)
      {"width",               false, -1,   1,    -0.3,   "2.000"},
      {"pivot height",        true,  0,    1.1,   1.3,   "1.100"},
      {"top height",          true,  0,    1.75,  1.75,  "1.750"},
      {"flange height",       true,  0.25, 0,    -1.3,   ".250"},
      {"side height",         true,  1,    0,    -1.75,  "1.000"},
  };
  const NoteRow notes[] = {
      {".5\xD8",   1.275, 1.675, 16},  // dx G/4 + dim15, dy 2G/3 + dim15
      {".375R",  -0.025, 1.675, 18},  // dx -dim15 - G/4
  };
  // clang-format on
  for (const DimRow& row : rows)
    test::ExpectDimension(list, row);
  for (const NoteRow& note : notes)
    test::ExpectNote(list, note);
  const std::vector<std::string> order = {".500",  "1.500", ".400", "1.200", ".400",      "2.000",
                                          "1.100", "1.750", ".250", "1.000", ".5" + kDia, ".375R"};
  EXPECT_EQ(test::Texts(list, kDimensionPen), order);
}

}  // namespace
}  // namespace pistra
