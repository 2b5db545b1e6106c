#include "drawing/dxf.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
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
