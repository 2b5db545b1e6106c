#include "drawing/dxf.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "data/errors.h"
#include "drawing/dims.h"
#include "support/dxfcheck.h"
#include "support/tempdir.h"
#include "support/unprivileged.h"

namespace pistra {
namespace {

namespace fs = std::filesystem;

std::string Dxf(const itemlist& list) {
  std::ostringstream out;
  WriteDxf(list, out);
  return out.str();
}

std::string Lines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const auto& l : lines)
    text += l + "\r\n";
  return text;
}

const std::string kEmptyFile = Lines({"0", "SECTION", "2", "ENTITIES", "0", "ENDSEC", "0", "EOF"});

// The (code, value) pairs of the one entity in `dxf`, header and trailer taken off.
std::vector<std::pair<std::string, std::string>> EntityGroups(const std::string& dxf) {
  std::vector<std::string> lines;
  std::istringstream in(dxf);
  for (std::string l; std::getline(in, l);)
    lines.push_back(l.substr(0, l.size() - 1));
  std::vector<std::pair<std::string, std::string>> pairs;
  for (std::size_t i = 4; i + 5 < lines.size(); i += 2)
    pairs.emplace_back(lines[i], lines[i + 1]);
  return pairs;
}

std::string Group(const std::vector<std::pair<std::string, std::string>>& pairs,
                  const std::string& code) {
  for (const auto& [c, v] : pairs) {
    if (c == code) return v;
  }
  return "<none>";
}

// th 0.1 with characters half as wide, default layer names, dimensions written.
class DxfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list.textHeight = 0.1;
    list.charWidth = 0.5;
    list.dxfDims = 1;
  }
  void AddSolid(int pen) {
    auto* e = new pdwgitem;
    e->kind = kArrowhead;
    e->pen = static_cast<std::int8_t>(pen);
    e->x2 = 1;
    e->y2 = 0.25;
    e->a1 = 1;
    e->a2 = -0.25;
    list.Append(e);
  }
  itemlist list;
};

TEST_F(DxfTest, EveryKindWritesItsGroupsExactly) {
  AddLine(list, 0, 0, 0, 1.5, 2);
  AddArc(list, 1, 1, -2, 0.5, 0, 1.57079632);  // 89.9999996 degrees: written 90
  AddCircle(list, 14, 0.1234567, 2, 3);
  AddText(list, "1.500\xD8", 2, 2, 3, 17, 0.1);
  AddSolid(2);
  const std::string want =
      Lines({"0",  "SECTION", "2",  "ENTITIES",                                              //
             "0",  "LINE",    "8",  "PRIMARY",  "10", "0",        "20", "0",     "30", "0",  //
             "11", "1.5",     "21", "2",        "31", "0",                                   //
             "0",  "ARC",     "8",  "HIDDEN",   "10", "1",        "20", "-2",    "30", "0",  //
             "40", "0.5",     "50", "0",        "51", "90",                                  //
             "0",  "CIRCLE",  "8",  "PEN4",     "10", "0.123457", "20", "2",     "30", "0",
             "40", "3",                                                                      //
             "0",  "TEXT",    "8",  "DIMS",     "10", "1.85",     "20", "2.975", "30", "0",  //
             "11", "2",       "21", "3",        "31", "0",        "40", "0.1",   "1",  "1.500%%C",
             "72", "1",       "73", "2",        "0",  "SOLID",    "8",  "DIMS",  "10", "0",
             "20", "0",       "30", "0",  //
             "11", "1",       "21", "0.25",     "31", "0",        "12", "1",     "22", "-0.25",
             "32", "0",                                     //
             "13", "1",       "23", "-0.25",    "33", "0",  //
             "0",  "ENDSEC",  "0",  "EOF"});
  EXPECT_EQ(Dxf(list), want);
}

TEST_F(DxfTest, NumbersHaveAtMostSixDecimalsAndNoTrailingZeros) {
  struct Case {
    double value;
    const char* text;
  };
  // clang-format off
  const Case cases[] = {
      {1.5, "1.5"}, {2.0, "2"}, {0.1234567, "0.123457"}, {-0.5, "-0.5"}, {0.05, "0.05"},
      {-0.0000001, "0"}, {12345678, "12345678"}, {0.0000005, "0.000001"}, {-3.25, "-3.25"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    itemlist one;
    AddCircle(one, 0, c.value, 0, 1);
    EXPECT_EQ(Group(EntityGroups(Dxf(one)), "10"), c.text);
  }
}

TEST_F(DxfTest, TextJustificationAndFirstPoint) {
  struct Case {
    const char* name;
    const char* text;
    double code;
    double x, y, height;
    const char* firstX;
    const char* firstY;
    const char* h;
    const char* v;
    const char* written;
  };
  // With th 0.1 and charWidth 0.5 a character is 0.05 wide and half a line is 0.025.
  // clang-format off
  const Case cases[] = {
      {"centred both ways", "ABCDE",      17, 2, 3, 0.1,  "1.875", "2.975", "1", "2", "ABCDE"},
      {"centred, above",    "ABCDE",      33, 2, 3, 0.1,  "1.875", "2.95",  "1", "3", "ABCDE"},
      {"centred, below",    "ABCDE",       1, 2, 3, 0.1,  "1.875", "3",     "1", "1", "ABCDE"},
      {"starting at",       "ABCDE",      16, 2, 3, 0.1,  "2",     "2.975", "0", "2", "ABCDE"},
      {"ending at",         "ABCDE",      18, 2, 3, 0.1,  "1.75",  "2.975", "2", "2", "ABCDE"},
      {"own height",        "AB",         17, 0, 0, 0.25, "-0.05", "-0.025", "1", "2", "AB"},
      // Only the first diameter sign becomes %%C; the width counts the sign as one character.
      {"diameter sign",     "1.500\xD8",  17, 2, 3, 0.1,  "1.85",  "2.975", "1", "2", "1.500%%C"},
      {"two signs",         "\xD8\xD8",   16, 0, 0, 0.1,  "0",     "-0.025", "0", "2", "%%C\xD8"},
      {"code as a real",    "A",        16.9, 0, 0, 0.1,  "-0.025", "-0.025", "1", "2", "A"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list.ClearDrawing();
    AddText(list, c.text, 2, c.x, c.y, c.code, c.height);
    const auto g = EntityGroups(Dxf(list));
    EXPECT_EQ(Group(g, "10"), c.firstX);
    EXPECT_EQ(Group(g, "20"), c.firstY);
    EXPECT_EQ(Group(g, "40"), c.height == 0.1 ? "0.1" : "0.25");
    EXPECT_EQ(Group(g, "1"), c.written);
    EXPECT_EQ(Group(g, "72"), c.h);
    EXPECT_EQ(Group(g, "73"), c.v);
  }
}

TEST_F(DxfTest, TextWidthUsesTheListsCurrentTextSize) {
  AddText(list, "ABCD", 0, 0, 0, 18, 0.1);
  list.textHeight = 0.2;  // a text size changed after the text was built
  const auto g = EntityGroups(Dxf(list));
  EXPECT_EQ(Group(g, "10"), "-0.4");
  EXPECT_EQ(Group(g, "20"), "-0.05");
  EXPECT_EQ(Group(g, "40"), "0.1");
}

TEST_F(DxfTest, LayersFollowTheBasePen) {
  list.layerName = {"OUTLINE", "HIDDEN-LINES", "DIMENSIONS"};
  struct Case {
    int pen;
    const char* layer;
  };
  // clang-format off
  const Case cases[] = {
      {0, "OUTLINE"}, {1, "HIDDEN-LINES"}, {2, "DIMENSIONS"}, {10, "OUTLINE"}, {11, "HIDDEN-LINES"},
      {12, "DIMENSIONS"}, {3, "PEN3"}, {4, "PEN4"}, {9, "PEN9"}, {14, "PEN4"}, {25, "PEN15"},
      {127, "PEN117"}, {-3, "PEN-3"}, {-128, "PEN-128"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pen);
    EXPECT_EQ(LayerFor(list, BasePen(c.pen)), c.layer);
    itemlist one;
    one.layerName = list.layerName;
    AddCircle(one, c.pen, 0, 0, 1);
    EXPECT_EQ(Group(EntityGroups(Dxf(one)), "8"), c.layer);
  }
}

TEST_F(DxfTest, DimensionPenIsWrittenOnlyWhenDxfDimsIsOne) {
  AddLine(list, 0, 0, 0, 1, 0);
  AddLine(list, 2, 0, 0, 1, 1);
  AddCircle(list, 12, 0, 0, 1);
  AddSolid(2);
  AddLine(list, 10, 5, 5, 6, 6);
  struct Case {
    int dxfDims;
    std::vector<std::string> types;
  };
  // clang-format off
  const Case cases[] = {
      {1, {"LINE", "LINE", "CIRCLE", "SOLID", "LINE"}},
      {0, {"LINE", "LINE"}},
      {2, {"LINE", "LINE"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dxfDims);
    list.dxfDims = c.dxfDims;
    std::vector<std::string> types;
    for (const auto& [code, value] : EntityGroups(Dxf(list))) {
      if (code == "0") types.push_back(value);
    }
    EXPECT_EQ(types, c.types);
  }
}

TEST_F(DxfTest, NothingToWriteGivesHeaderAndTrailerOnly) {
  EXPECT_EQ(Dxf(list), kEmptyFile);
  AddHDim(list, 1, "", 0, 0, 2, 0, 1);
  list.dxfDims = 0;
  EXPECT_EQ(Dxf(list), kEmptyFile);
}

// ---- Export to a file ----

std::set<std::string> Listing(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// A small drawing with every kind of entity, as the builders make it.
void SampleDrawing(itemlist& list) {
  AddShaft(list, 0, 0, 4, 0, 1, 0.125, 0.0625);
  AddHDim(list, 2, "", 0, 0.5, 4, 0.5, 1.5);
  AddVDim(list, 2, "\xD8", 4, 0.5, 4, -0.5, 5);
  AddLeader(list, 1, "1/8 NPT PORT", 1, 0, 0.25, 1, 1);
  AddArc(list, 1, 2, 0, 0.5, 0.5, 4);
  AddCircle(list, 14, 2, 0, 0.25);
}

TEST_F(DxfTest, ExportWritesTheSameLinesAndAnIndependentReaderAgrees) {
  test::TempDir dir;
  SampleDrawing(list);
  const fs::path file = dir / "cyl.dxf";
  Export(list, file);
  EXPECT_EQ(dir.Read("cyl.dxf"), Dxf(list));
  EXPECT_EQ(Listing(dir.path()), std::set<std::string>{"cyl.dxf"});
  test::ExpectDxfReadsBack(file);

  // A few values as ezdxf reports them, against the chain itself.
  const auto read = test::ReadBackDxf(file);
  ASSERT_EQ(read.size(), 26u);
  EXPECT_EQ(read[0].type, "LINE");
  EXPECT_EQ(read[0].layer, "PRIMARY");
  EXPECT_EQ(read[0].numbers, (std::vector<double>{0, 0.5, 3.875, 0.5}));
  bool sawDiameterText = false;
  for (const auto& e : read) {
    if (e.type == "TEXT" && e.text == "1.000%%C") {
      sawDiameterText = true;
      EXPECT_EQ(e.layer, "DIMS");
      EXPECT_EQ(e.numbers[5], 1);  // centred
      EXPECT_EQ(e.numbers[6], 2);  // middle
    }
  }
  EXPECT_TRUE(sawDiameterText);
  EXPECT_EQ(read.back().type, "CIRCLE");
  EXPECT_EQ(read.back().layer, "PEN4");
}

TEST_F(DxfTest, ReadBackOfEveryKindAndOddLayers) {
  test::TempDir dir;
  AddLine(list, 0, 0, 0, 1.5, 2);
  AddArc(list, 1, 1, -2, 0.5, 0, 1.57079632);
  AddCircle(list, -5, 0.1234567, 2, 3);
  AddText(list, "\xD8\xD8", 2, 2, 3, 33, 0.1);
  AddSolid(12);
  Export(list, dir / "all.dxf");
  test::ExpectDxfReadsBack(dir / "all.dxf");
  const auto read = test::ReadBackDxf(dir / "all.dxf");
  ASSERT_EQ(read.size(), 5u);
  EXPECT_EQ(read[1].numbers, (std::vector<double>{1, -2, 0.5, 0, 90}));
  EXPECT_EQ(read[2].layer, "PEN-5");
  EXPECT_EQ(read[3].text, "%%C\xD8");
  EXPECT_EQ(read[3].numbers, (std::vector<double>{1.95, 2.95, 2, 3, 0.1, 1, 3}));
  EXPECT_EQ(read[4].numbers, (std::vector<double>{0, 0, 1, 0.25, 1, -0.25, 1, -0.25}));
}

TEST(DxfReadBack, ABrokenFileFailsTheTest) {
  test::TempDir dir;
  dir.WriteLines("broken.dxf", {"0", "SECTION", "2", "ENTITIES", "0", "LINE", "8"});
  const fs::path file = dir / "broken.dxf";
  EXPECT_NONFATAL_FAILURE(test::ReadBackDxf(file), "ezdxf refused");
}

// ---- the CAD format ----

std::string CadDxf(const itemlist& list) {
  std::ostringstream out;
  WriteDxf(list, out, DxfFormat::Cad);
  return out.str();
}

// The file from its ENTITIES section on.
std::string EntitiesSection(const std::string& dxf) {
  const std::size_t at = dxf.find("0\r\nSECTION\r\n2\r\nENTITIES\r\n");
  return at == std::string::npos ? "<no ENTITIES section>" : dxf.substr(at);
}

// The entries of one kind (HEADER, LTYPE, LAYER, STYLE) of a CAD read-back, by name.
std::map<std::string, test::DxfEntity> Entries(const std::vector<test::DxfEntity>& read,
                                               const std::string& kind) {
  std::map<std::string, test::DxfEntity> entries;
  for (const auto& e : read) {
    if (e.type == kind) entries[e.layer] = e;
  }
  return entries;
}

TEST(DxfFormatNames, OnlyTheTwoWords) {
  EXPECT_EQ(DxfFormatByName("minimal"), DxfFormat::Minimal);
  EXPECT_EQ(DxfFormatByName("cad"), DxfFormat::Cad);
  for (const char* other : {"", "CAD", "Minimal", "cad ", "r12", "dxf"}) {
    EXPECT_EQ(DxfFormatByName(other), std::nullopt) << other;
  }
  for (DxfFormat f : {DxfFormat::Minimal, DxfFormat::Cad}) {
    EXPECT_EQ(DxfFormatByName(DxfFormatName(f)), f);
  }
}

TEST_F(DxfTest, TheDefaultFormatIsTheMinimalOne) {
  SampleDrawing(list);
  std::ostringstream out;
  WriteDxf(list, out);
  EXPECT_EQ(out.str(), Dxf(list));
  std::ostringstream minimal;
  WriteDxf(list, minimal, DxfFormat::Minimal);
  EXPECT_EQ(out.str(), minimal.str());
  EXPECT_EQ(out.str().rfind("0\r\nSECTION\r\n2\r\nENTITIES\r\n", 0), 0u);
}

// A file's lines with a TEXT's baseline (group 20 of its first point) and vertical alignment
// (group 73) left out: the groups in which the CAD format places texts as the renderer does.
std::string WithoutTextVertical(const std::string& dxf) {
  std::vector<std::string> lines;
  std::istringstream in(dxf);
  for (std::string l; std::getline(in, l);)
    lines.push_back(l);
  std::string out, type;
  for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
    if (lines[i] == "0\r") type = lines[i + 1];
    if (type == "TEXT\r" && (lines[i] == "20\r" || lines[i] == "73\r")) continue;
    out += lines[i] + "\n" + lines[i + 1] + "\n";
  }
  return out;
}

// The CAD file carries the minimal file's entities line for line; only diameter signs after
// the first of a text differ, being written as %%C too, and the texts' vertical placement.
TEST_F(DxfTest, CadEntitiesAreTheMinimalOnes) {
  struct Case {
    const char* name;
    void (*setUp)(itemlist&);
  };
  const Case cases[] = {
      {"sample drawing", [](itemlist& l) { SampleDrawing(l); }},
      {"no dimensions in DXF",
       [](itemlist& l) {
         SampleDrawing(l);
         l.dxfDims = 0;
       }},
      {"own layer names, millimetres",
       [](itemlist& l) {
         l.layerName = {"OUTLINE", "DASHED", "ANNOT"};
         SetUnits(l, 1);
         l.textHeight = 2.5;
         AddCircle(l, 1, 10, 20, 5);
         AddText(l, "25\xD8", 12, 1, 2, 33, 2.5);
       }},
      {"empty drawing", [](itemlist&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    itemlist one;
    one.textHeight = 0.1;
    one.charWidth = 0.5;
    c.setUp(one);
    EXPECT_EQ(WithoutTextVertical(EntitiesSection(CadDxf(one))), WithoutTextVertical(Dxf(one)));
  }
}

// The renderer hangs a text of vertical code 0 below its anchor, centres code 1 on it and
// stands code 2 on it; the CAD file says the same in DXF's codes (73: 3 top, 2 middle,
// 1 bottom), with the baseline where that puts it, and ezdxf reads them so.
TEST_F(DxfTest, CadTextsKeepTheRenderersAlignment) {
  struct Case {
    int code;
    double halign, valign, baseline;  // text 0.2 high anchored at y = 3
  };
  const Case cases[] = {{0, 0, 3, 2.8},  {1, 1, 3, 2.8},  {2, 2, 3, 2.8},
                        {16, 0, 2, 2.9}, {17, 1, 2, 2.9}, {18, 2, 2, 2.9},
                        {32, 0, 1, 3},   {33, 1, 1, 3},   {34, 2, 1, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    test::TempDir dir;
    itemlist one;
    one.textHeight = 0.2;
    one.charWidth = 0.5;
    AddText(one, "\xD8 Rod", 2, 1, 3, c.code, 0.2);
    Export(one, dir / "t.dxf", DxfFormat::Cad);
    const auto read = test::ReadBackDxf(dir / "t.dxf", test::DxfFrame::Cad);
    const auto text = std::find_if(read.begin(), read.end(),
                                   [](const test::DxfEntity& e) { return e.type == "TEXT"; });
    ASSERT_NE(text, read.end());
    // x y ax ay height halign valign
    ASSERT_EQ(text->numbers.size(), 7u);
    EXPECT_NEAR(text->numbers[1], c.baseline, 1e-9);
    EXPECT_EQ(text->numbers[2], 1);
    EXPECT_EQ(text->numbers[3], 3);
    EXPECT_EQ(text->numbers[5], c.halign);
    EXPECT_EQ(text->numbers[6], c.valign);
    // The minimal file keeps its own codes.
    EXPECT_EQ(Group(EntityGroups(Dxf(one)), "73"), std::to_string(c.code / 16 + 1));
  }
}

// With a title block the CAD file names the drawing and its catalogue in a comment, and the
// block stands under the drawing on a layer of its own, inside the header's extents.
TEST_F(DxfTest, CadTitleBlockOnItsOwnLayerInsideTheExtents) {
  TitleBlock block;
  block.partNumber = "1500D01-01A";
  block.description = {"bore: 1500 - 1 1/2\" Bore"};
  block.units = kMillimetresNote;
  block.rodPosition = "ROD RETRACTED";
  block.maker = "Brevik Actuator";
  block.revision = "2026-12-15.0123abcd";
  SetUnits(list, 1);
  list.textHeight = 2.5;
  AddLine(list, 0, 0, 0, 100, 40);
  test::TempDir dir;
  Export(list, dir / "t.dxf", DxfFormat::Cad, &block);
  const std::string bytes = dir.Read("t.dxf");
  EXPECT_EQ(bytes.rfind("0\r\nSECTION\r\n2\r\nHEADER\r\n999\r\n"
                        "Pistra drawing 1500D01-01A, catalogue revision 2026-12-15.0123abcd\r\n",
                        0),
            0u);
  // The minimal file has no title block, whatever is given.
  EXPECT_EQ(DxfFile(list, DxfFormat::Minimal, &block), Dxf(list));

  const auto read = test::ReadBackDxf(dir / "t.dxf", test::DxfFrame::Cad);
  std::set<std::string> texts;
  double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
  for (const auto& e : read) {
    if (e.type == "LINE") {
      minX = std::min({minX, e.numbers[0], e.numbers[2]});
      maxX = std::max({maxX, e.numbers[0], e.numbers[2]});
      minY = std::min({minY, e.numbers[1], e.numbers[3]});
      maxY = std::max({maxY, e.numbers[1], e.numbers[3]});
    }
    if (e.type == "TEXT") {
      EXPECT_EQ(e.layer, "TITLE");
      texts.insert(e.text);
    }
  }
  for (const char* expected : {"1500D01-01A", "DIMENSIONS IN MILLIMETRES", "ROD RETRACTED",
                               "CATALOGUE REVISION 2026-12-15.0123abcd"}) {
    EXPECT_EQ(texts.count(expected), 1u) << expected;
  }
  EXPECT_EQ(Entries(read, "LAYER").count("TITLE"), 1u);
  // The block's frame is the lowest thing drawn, its right edge under the drawing's.
  EXPECT_LT(minY, -10);
  EXPECT_NEAR(maxX, 100, 1e-9);
  const auto header = Entries(read, "HEADER");
  for (const char* name : {"$EXTMIN"}) {
    ASSERT_EQ(header.count(name), 1u) << name;
    EXPECT_LE(header.at(name).numbers[0], minX) << name;
    EXPECT_NEAR(header.at(name).numbers[1], minY, 1e-9) << name;
  }
  for (const char* name : {"$EXTMAX"}) {
    ASSERT_EQ(header.count(name), 1u) << name;
    EXPECT_GE(header.at(name).numbers[0], maxX) << name;
    EXPECT_NEAR(header.at(name).numbers[1], maxY, 1e-9) << name;
  }
}

TEST_F(DxfTest, CadTextsShowEveryDiameterSign) {
  struct Case {
    const char* text;
    const char* minimal;
    const char* cad;
  };
  // clang-format off
  const Case cases[] = {
      {"1.500\xD8",          "1.500%%C",          "1.500%%C"},
      {"\xD8\xD8",           "%%C\xD8",           "%%C%%C"},
      {"\xD8" "1 x \xD8" "2 x \xD8" "3", "%%C1 x \xD8" "2 x \xD8" "3", "%%C1 x %%C2 x %%C3"},
      {"1/8 NPT PORT",       "1/8 NPT PORT",      "1/8 NPT PORT"},
      {"",                   "",                  ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cad);
    list.ClearDrawing();
    AddText(list, c.text, 0, 2, 3, 17, 0.1);
    EXPECT_EQ(Group(EntityGroups(Dxf(list)), "1"), c.minimal);
    const auto cad = EntityGroups(EntitiesSection(CadDxf(list)));
    EXPECT_EQ(Group(cad, "1"), c.cad);
    // The first point still counts the sign as one character.
    EXPECT_EQ(Group(cad, "10"), Group(EntityGroups(Dxf(list)), "10"));
  }
}

// ezdxf loads the CAD file strictly, its audit finds nothing, and it reports the units,
// linetypes, layer colours and text style a CAD program takes from the file.
TEST_F(DxfTest, CadFileReadsBackWithUnitsLayersAndLinetypes) {
  struct Case {
    int units;
    double insunits, measurement;
  };
  for (const Case& c : {Case{0, 1, 0}, Case{1, 4, 1}}) {
    SCOPED_TRACE(c.units);
    test::TempDir dir;
    itemlist one;
    SetUnits(one, c.units);
    one.textHeight = 0.1 * one.unitFactor;
    one.charWidth = 0.5;
    SampleDrawing(one);
    const fs::path file = dir / "cad.dxf";
    Export(one, file, DxfFormat::Cad);
    EXPECT_EQ(dir.Read("cad.dxf"), CadDxf(one));
    test::ExpectDxfReadsBack(file, test::DxfFrame::Cad);
    const auto read = test::ReadBackDxf(file, test::DxfFrame::Cad);

    const auto header = Entries(read, "HEADER");
    ASSERT_EQ(header.count("$INSUNITS"), 1u);
    EXPECT_EQ(header.at("$ACADVER").text, "AC1009");
    EXPECT_EQ(header.at("$DWGCODEPAGE").text, "ANSI_1252");
    EXPECT_EQ(header.at("$INSUNITS").numbers, std::vector<double>{c.insunits});
    EXPECT_EQ(header.at("$MEASUREMENT").numbers, std::vector<double>{c.measurement});
    EXPECT_EQ(header.at("$TEXTSTYLE").text, "STANDARD");
    // Dash and gap of the hidden lines are a seventh of the text height in drawing units,
    // at a linetype scale of 1: a reader that ignores the scale dashes them alike.
    const auto ltypes = Entries(read, "LTYPE");
    ASSERT_EQ(ltypes.count("HIDDEN2"), 1u);
    ASSERT_EQ(ltypes.count("CONTINUOUS"), 1u);
    const std::vector<double> hidden = ltypes.at("HIDDEN2").numbers;
    ASSERT_EQ(hidden.size(), 3u);
    EXPECT_GT(hidden[1], 0);
    EXPECT_EQ(hidden[2], -hidden[1]);
    EXPECT_EQ(hidden[0], hidden[1] - hidden[2]);
    EXPECT_EQ(header.at("$LTSCALE").numbers, std::vector<double>{1});
    EXPECT_NEAR(hidden[1], one.textHeight / 7, 1e-6);
    EXPECT_EQ(ltypes.at("CONTINUOUS").numbers, std::vector<double>{0});

    struct Layer {
      const char* name;
      double colour;
      const char* linetype;
    };
    const auto layers = Entries(read, "LAYER");
    for (const Layer& l : {Layer{"0", 7, "CONTINUOUS"}, Layer{"PRIMARY", 7, "CONTINUOUS"},
                           Layer{"HIDDEN", 5, "HIDDEN2"}, Layer{"DIMS", 3, "CONTINUOUS"},
                           Layer{"PEN4", 16, "CONTINUOUS"}}) {
      SCOPED_TRACE(l.name);
      ASSERT_EQ(layers.count(l.name), 1u);
      EXPECT_EQ(layers.at(l.name).numbers, std::vector<double>{l.colour});
      EXPECT_EQ(layers.at(l.name).text, l.linetype);
    }
    EXPECT_EQ(layers.size(), 6u);  // and Defpoints, which ezdxf adds to every drawing
    EXPECT_EQ(dir.Read("cad.dxf").find("Defpoints"), std::string::npos);
    const auto styles = Entries(read, "STYLE");
    ASSERT_EQ(styles.count("STANDARD"), 1u);
    EXPECT_EQ(styles.at("STANDARD").text, "arial.ttf");
    EXPECT_EQ(styles.at("STANDARD").numbers, (std::vector<double>{0, 1}));
  }
}

TEST(CadLayerStyles, ColoursAndLinetypesByPen) {
  struct Case {
    int pen, colour;
    const char* linetype;
  };
  // clang-format off
  const Case cases[] = {
      {0, 7, "CONTINUOUS"}, {1, 5, "HIDDEN2"}, {2, 3, "CONTINUOUS"}, {4, 16, "CONTINUOUS"},
      {3, 7, "CONTINUOUS"}, {9, 7, "CONTINUOUS"}, {-3, 7, "CONTINUOUS"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pen);
    EXPECT_EQ(CadLayerColour(c.pen), c.colour);
    EXPECT_STREQ(CadLayerLinetype(c.pen), c.linetype);
  }
}

// The layer table names every layer an entity uses, once, whatever the settings hold.
TEST_F(DxfTest, CadLayerTableForOddSettings) {
  struct Case {
    const char* name;
    std::array<std::string, 3> names;
    std::vector<int> pens;  // one circle per pen
    // Layers of the table after "0": name, colour.
    std::vector<std::pair<std::string, double>> layers;
    std::vector<std::string> entityLayers;
  };
  // clang-format off
  const Case cases[] = {
      {"two pens share a name", {"OUTLINE", "outline", "DIMS"}, {0, 1, 2},
       {{"OUTLINE", 7}, {"DIMS", 3}}, {"OUTLINE", "outline", "DIMS"}},
      {"empty names take the standard ones", {"", "", ""}, {0, 11, 2},
       {{"PRIMARY", 7}, {"HIDDEN", 5}, {"DIMS", 3}}, {"PRIMARY", "HIDDEN", "DIMS"}},
      {"a pen layer used twice, an unused one left out", {"A", "B", "C"}, {4, 14, 7},
       {{"A", 7}, {"B", 5}, {"C", 3}, {"PEN4", 16}, {"PEN7", 7}}, {"PEN4", "PEN4", "PEN7"}},
      {"a setting naming layer 0 or a pen layer", {"0", "PEN4", "C"}, {0, 4},
       {{"PEN4", 5}, {"C", 3}}, {"0", "PEN4"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    itemlist one;
    one.layerName = c.names;
    for (int pen : c.pens)
      AddCircle(one, pen, pen, 0, 1);
    Export(one, dir / "layers.dxf", DxfFormat::Cad);
    const auto read = test::ReadBackDxf(dir / "layers.dxf", test::DxfFrame::Cad);
    std::vector<std::pair<std::string, double>> layers;
    std::vector<std::string> entityLayers;
    for (const auto& e : read) {
      // ezdxf adds the layer Defpoints to every drawing it loads.
      if (e.type == "LAYER" && e.layer != "0" && e.layer != "Defpoints") {
        layers.emplace_back(e.layer, e.numbers.at(0));
      }
      if (e.type == "CIRCLE") entityLayers.push_back(e.layer);
    }
    EXPECT_EQ(layers, c.layers);
    EXPECT_EQ(entityLayers, c.entityLayers);
  }
}

TEST_F(DxfTest, CadExtentsEncloseWhatIsWritten) {
  struct Case {
    const char* name;
    void (*draw)(itemlist&);
    std::vector<double> min, max;
  };
  const Case cases[] = {
      {"empty drawing", [](itemlist&) {}, {0, 0}, {0, 0}},
      {"line and circle",
       [](itemlist& l) {
         AddLine(l, 0, -1, 0.5, 1.5, 2);
         AddCircle(l, 1, 3, 1, 0.5);
       },
       {-1, 0.5},
       {3.5, 2}},
      // From 0.5 to 2 rad the arc passes its top; from 5 rad on through 0 its right end.
      {"arc over its top",
       [](itemlist& l) { AddArc(l, 0, 0, 0, 1, 0.5, 2); },
       {std::cos(2.0), std::sin(0.5)},
       {std::cos(0.5), 1}},
      {"arc through angle 0",
       [](itemlist& l) { AddArc(l, 0, 0, 0, 1, 5, 1); },
       {std::cos(5.0), std::sin(5.0)},
       {1, std::sin(1.0)}},
      // An arrowhead is a third of its length wide.
      {"arrowhead", [](itemlist& l) { AddArrow(l, 0, 0, 2, 0, 0.5); }, {0, -0.5 / 6}, {2, 0.5 / 6}},
      {"dimensions left out",
       [](itemlist& l) {
         l.dxfDims = 0;
         AddLine(l, 0, 0, 0, 1, 1);
         AddLine(l, 2, -5, -5, 9, 9);
       },
       {0, 0},
       {1, 1}},
      // Texts as a CAD program sets them in Arial's metrics (Liberation Sans's, the same
      // advances): 0.1 high to the capitals' top, descenders 434/1409 of that below the
      // baseline, "ABCD" 5690/1409 and ".375" 3986/1409 of the height wide.
      {"text hanging from its start",
       [](itemlist& l) { AddText(l, "ABCD", 0, 1, 1, 0, 0.1); },
       {1, 0.9 - 0.0434 / 1.409},
       {1 + 0.569 / 1.409, 1}},
      {"text centred, standing on its anchor",
       [](itemlist& l) { AddText(l, ".375", 2, 0, 0, 33, 0.1); },
       {-0.3986 / 1.409 / 2, -0.0434 / 1.409},
       {0.3986 / 1.409 / 2, 0.1}},
      {"text ending at its anchor, centred on it",
       [](itemlist& l) { AddText(l, ".375", 2, 0, 0, 18, 0.1); },
       {-0.3986 / 1.409, -0.05 - 0.0434 / 1.409},
       {0, 0.05}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    itemlist one;
    one.textHeight = 0.1;
    one.charWidth = 0.5;
    c.draw(one);
    Export(one, dir / "ext.dxf", DxfFormat::Cad);
    const auto header = Entries(test::ReadBackDxf(dir / "ext.dxf", test::DxfFrame::Cad), "HEADER");
    ASSERT_EQ(header.count("$EXTMIN"), 1u);
    ASSERT_EQ(header.at("$EXTMIN").numbers.size(), 2u);
    ASSERT_EQ(header.at("$EXTMAX").numbers.size(), 2u);
    for (int i = 0; i < 2; ++i) {
      EXPECT_NEAR(header.at("$EXTMIN").numbers[i], c.min[i], 1e-6) << i;
      EXPECT_NEAR(header.at("$EXTMAX").numbers[i], c.max[i], 1e-6) << i;
    }
  }
}

// The header names the sheet the file prints on: paper space's limits are the sheet, model
// space's the sheet at the largest standard scale that fits the drawing, around it.
TEST_F(DxfTest, CadLimitsAreTheSheetAtTheDrawingsScale) {
  struct Case {
    const char* name;
    int units;
    Paper paper;
    double x0, y0, x1, y1;  // a line, the whole drawing
    std::vector<double> plimmax, limmin, limmax;
  };
  const Case cases[] = {
      // 4 x 2 in fits 259.4 x 195.9 mm of Letter (10 mm margins) at 2:1.
      {"inches on Letter", 0, Paper::Auto, 0, 0, 4, 2, {11, 8.5}, {-0.75, -1.125}, {4.75, 3.125}},
      // 12 x 2 in fits Tabloid's 411.8 mm at 1:1, not at 2:1.
      {"inches on Tabloid", 0, Paper::Tabloid, 0, 0, 12, 2, {17, 11}, {-2.5, -4.5}, {14.5, 6.5}},
      // 300 x 100 mm fits A4's 277 mm at 1:2.
      {"millimetres on A4", 1, Paper::Auto, 0, 0, 300, 100, {297, 210}, {-147, -160}, {447, 260}},
      // 100 x 50 mm at 2:1 on Letter's 259.4 x 195.9 mm.
      {"millimetres on Letter", 1, Paper::Letter, 0, 0, 100, 50, {279.4, 215.9},
       {-19.85, -28.975}, {119.85, 78.975}},
      {"no sheet", 0, Paper::Fit, 1, 1, 3, 2, {2, 1}, {1, 1}, {3, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    itemlist one;
    SetUnits(one, c.units);
    one.textHeight = 0.1 * one.unitFactor;
    AddLine(one, 0, c.x0, c.y0, c.x1, c.y1);
    Export(one, dir / "sheet.dxf", DxfFormat::Cad, nullptr, c.paper);
    const auto header =
        Entries(test::ReadBackDxf(dir / "sheet.dxf", test::DxfFrame::Cad), "HEADER");
    const auto near = [](const std::vector<double>& got, const std::vector<double>& want) {
      ASSERT_EQ(got.size(), want.size());
      for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-9) << i;
    };
    ASSERT_EQ(header.count("$PLIMMIN"), 1u);
    ASSERT_EQ(header.count("$PLIMMAX"), 1u);
    near(header.at("$PLIMMIN").numbers, {0, 0});
    near(header.at("$PLIMMAX").numbers, c.plimmax);
    near(header.at("$LIMMIN").numbers, c.limmin);
    near(header.at("$LIMMAX").numbers, c.limmax);
  }
}

TEST_F(DxfTest, HiddenDashFollowsTheTextSize) {
  struct Case {
    int units;
    double textHeight;
  };
  for (const Case& c : {Case{0, 0.1}, Case{0, 0.25}, Case{1, 2.5}, Case{1, 6}}) {
    SCOPED_TRACE(c.textHeight);
    itemlist one;
    SetUnits(one, c.units);
    one.textHeight = c.textHeight;
    EXPECT_NEAR(CadHiddenDash(one), c.textHeight / 7, 1e-6);  // to the file's six decimals
  }
  itemlist none;
  none.textHeight = 0;  // before any build: a quarter inch, never 0
  EXPECT_EQ(CadHiddenDash(none), 0.25);
}

TEST_F(DxfTest, ExportReplacesAnExistingFileAndKeepsItsPermissions) {
  test::TempDir dir;
  dir.WriteRaw("cyl.dxf", "old drawing");
  fs::permissions(dir / "cyl.dxf",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  AddLine(list, 0, 0, 0, 1, 1);
  Export(list, dir / "cyl.dxf");
  EXPECT_EQ(dir.Read("cyl.dxf"), Dxf(list));
  EXPECT_EQ(fs::status(dir / "cyl.dxf").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Listing(dir.path()), std::set<std::string>{"cyl.dxf"});
}

// Runs Export where it must fail; checks the error and that the folder is as it was.
void ExpectExportFails(const itemlist& list, const fs::path& target, const fs::path& folder,
                       const std::string& reasonPart) {
  const bool hadFolder = fs::is_directory(folder);
  const auto before = hadFolder ? Listing(folder) : std::set<std::string>{};
  try {
    Export(list, target);
    ADD_FAILURE() << "no error for " << target;
  } catch (const OutputError& e) {
    EXPECT_EQ(e.path(), target.string());
    EXPECT_NE(e.reason().find(reasonPart), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(target.string()), std::string::npos);
  }
  if (hadFolder) {
    EXPECT_EQ(Listing(folder), before);
  } else {
    EXPECT_FALSE(fs::exists(folder));
  }
}

TEST_F(DxfTest, ExportFailuresNameThePathAndLeaveNothingBehind) {
  test::TempDir dir;
  AddLine(list, 0, 0, 0, 1, 1);
  fs::create_directory(dir / "sub.dxf");
  dir.WriteRaw("locked.dxf", "old drawing");
  fs::permissions(dir / "locked.dxf", fs::perms::owner_read);

  ExpectExportFails(list, dir / "no-such-folder" / "a.dxf", dir / "no-such-folder",
                    "No such file or directory");
  ExpectExportFails(list, dir / "sub.dxf", dir.path(), "not a regular file");
  ExpectExportFails(list, dir / "locked.dxf", dir.path(), "read-only");
  EXPECT_EQ(dir.Read("locked.dxf"), "old drawing");
  ExpectExportFails(list, fs::path(), dir.path(), "no file name");
  ExpectExportFails(list, dir.path() / "", dir.path(), "no file name");
  // A folder that takes no new files, even for the superuser.
  EXPECT_THROW(Export(list, "/proc/pistra-drawing.dxf"), OutputError);
}

// Run for real by an unprivileged user: a folder that takes no new file still lets him
// overwrite a file he may write (in place, as a plain overwrite would), but not create one.
TEST_F(DxfTest, ExportIntoAReadOnlyFolder) {
  test::TempDir dir;
  const fs::path folder = dir / "drawings";
  fs::create_directory(folder);
  dir.WriteRaw("drawings/cyl.dxf", "old drawing");
  if (test::CanChangeOwners()) {
    ASSERT_EQ(::chown(folder.c_str(), test::kNobody, test::kNobody), 0);
    ASSERT_EQ(::chown((folder / "cyl.dxf").c_str(), test::kNobody, test::kNobody), 0);
  }
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  AddLine(list, 0, 0, 0, 1, 1);
  const std::string outcome = test::AsUnprivileged([&] {
    std::string answer;
    for (const char* name : {"cyl.dxf", "new.dxf"}) {
      try {
        Export(list, folder / name);
        answer += std::string(name) + " written; ";
      } catch (const OutputError& e) {
        answer += std::string(name) + " refused: " + e.reason() + "; ";
      }
    }
    return answer;
  });
  EXPECT_EQ(outcome, "cyl.dxf written; new.dxf refused: Permission denied; ");
  fs::permissions(folder, fs::perms::owner_all);
  EXPECT_EQ(dir.Read("drawings/cyl.dxf"), Dxf(list));
  EXPECT_EQ(Listing(folder), std::set<std::string>{"cyl.dxf"});
}

TEST_F(DxfTest, AWriteErrorLeavesTheOldFileAndNoTemporaryFile) {
  test::TempDir dir;
  dir.WriteRaw("cyl.dxf", "old drawing");
  for (int i = 0; i < 200; ++i)
    AddLine(list, 0, i, 0, i + 1, 1);
  {
    test::FileSizeLimit limit(1024);
    ExpectExportFails(list, dir / "cyl.dxf", dir.path(), "too large");
  }
  EXPECT_EQ(dir.Read("cyl.dxf"), "old drawing");
}

}  // namespace
}  // namespace pistra
