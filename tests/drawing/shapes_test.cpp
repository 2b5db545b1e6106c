#include "drawing/shapes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "chain.h"
#include "data/errors.h"
#include "support/tempdir.h"

namespace pistra {
namespace {

using test::Items;

constexpr double kTol = 1e-12;

// A shape library written into a fresh folder, and a list to insert into.
class ShapeTest : public ::testing::Test {
 protected:
  void Library(std::initializer_list<std::string> lines) { dir.WriteLines("FINAL.QZW", lines); }
  void Insert(const std::string& name, double x = 0, double y = 0, double angle = 0,
              bool mirrored = false, double stretchFrom = 0, double stretchBy = 0) {
    InsertShape(data, list, name, x, y, angle, mirrored, stretchFrom, stretchBy);
  }
  std::vector<const pdwgitem*> Entities() const { return Items(list); }

  // Cases that rewrite the library use a DataFolder of their own, so that no cached copy
  // of an earlier library of the same size can stand in for the new one.
  test::TempDir dir;
  DataFolder data{dir.path()};
  itemlist list;
};

TEST_F(ShapeTest, NameLinesMatchWholeAndRegardlessOfCase) {
  Library({"pin a", "1 0 0 1 0 0", "0 0 0",   //
           "PIN B ", "1 0 0 2 0 0", "0 0 0",  // trailing blank belongs to the name
           "pin c", "1 0 0 3 0 0", "0 0 0",   //
           "PIN C", "1 0 0 4 0 0", "0 0 0"});
  struct Case {
    const char* name;
    std::size_t found;  // entities added
    double x2;
  };
  // clang-format off
  const Case cases[] = {
      {"PIN A",  1, 1},
      {"Pin a",  1, 1},
      {"PIN B",  0, 0},
      {"pin b ", 1, 2},
      {"PIN C",  1, 3},  // the first of two equal names wins
      {"PIN",    0, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    list.ClearDrawing();
    if (c.found == 0) {
      EXPECT_THROW(Insert(c.name), DataError);
      EXPECT_EQ(list.size(), 0u);
      continue;
    }
    Insert(c.name);
    ASSERT_EQ(list.size(), c.found);
    if (c.found > 0) {
      EXPECT_EQ(list.head()->x2, c.x2);
    }
  }
}

TEST_F(ShapeTest, RecordLinesAreComparedWithTheNameToo) {
  Library({"SQUARE", "1 0 0 1 0 0", "1 1 0 1 1 0", "0 0 0"});
  Insert("1 0 0 1 0 0");  // a name equal to a record line starts reading after that line
  const auto e = Entities();
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0]->x1, 1);
  EXPECT_EQ(e[0]->y2, 1);
}

TEST_F(ShapeTest, UnknownNameAddsNothingKeepsTheMarkAndIsReported) {
  Library({"CRMPA", "4 0 0 1 0", "0 0 0"});
  std::vector<std::pair<std::string, std::string>> missing;
  data.SetMissingObserver(
      [&](const std::string& file, const std::string& key) { missing.emplace_back(file, key); });
  AddLine(list, 0, 0, 0, 1, 1);
  AddLine(list, 0, 2, 2, 3, 3);
  list.insertAfter = list.head();
  Insert("CRMPB");
  EXPECT_EQ(list.size(), 2u);
  EXPECT_EQ(list.insertAfter, list.head());
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_EQ(missing[0].first, "FINAL.QZW");
  EXPECT_EQ(missing[0].second, "CRMPB");
  Insert("CRMPA");
  EXPECT_EQ(missing.size(), 1u);  // found: nothing reported
}

// A drawing that needs a shape the library lacks fails, naming the file and the shape,
// rather than coming out with fewer lines; nothing of it is added.
TEST_F(ShapeTest, UnknownNameFailsWhenNobodyListens) {
  Library({"CRMPA", "4 0 0 1 0", "0 0 0"});
  AddLine(list, 0, 0, 0, 1, 1);
  try {
    Insert("CRMPB");
    ADD_FAILURE() << "a missing shape was drawn as nothing";
  } catch (const DataError& e) {
    EXPECT_EQ(e.file(), "FINAL.QZW");
    EXPECT_NE(std::string(e.what()).find("'CRMPB'"), std::string::npos) << e.what();
  }
  EXPECT_EQ(list.size(), 1u);
}

TEST_F(ShapeTest, FoundShapeGoesToTheTailDespiteAnInsertionMark) {
  Library({"CRMPA", "4 0 0 1 0", "1 0 0 1 0 0", "0 0 0"});
  AddLine(list, 0, 9, 9, 9, 9);
  AddLine(list, 0, 8, 8, 8, 8);
  list.insertAfter = list.head();
  Insert("CRMPA");
  const auto e = Entities();
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(list.insertAfter, nullptr);
  EXPECT_EQ(e[1]->x1, 8);
  EXPECT_EQ(e[2]->kind, kCircle);
  EXPECT_EQ(e[3]->kind, kLine);
  test::ExpectSoundChain(list);
}

TEST_F(ShapeTest, PenRulesOfLinesArcsAndCircles) {
  Library({"PENS",
           "1 0 0 1 0 11",    // hidden
           "1 0 0 1 0 21",    // no entity
           "1 0 0 1 0 19",    // pen 9
           "1 0 0 1 0 -3",    // kept as it is
           "2 0 0 1 0 1 12",  // dimension pen
           "2 0 0 1 0 1 20",  // no entity
           "4 0 0 1 11",      // circles keep their pen
           "4 0 0 1 25",      //
           "4 0 0 1 300",     // held inside the signed byte of a pen
           "0 0 0"});
  Insert("PENS");
  std::vector<std::pair<char, int>> got;
  for (const pdwgitem* e : Entities())
    got.emplace_back(e->kind, e->pen);
  const std::vector<std::pair<char, int>> want{
      {kLine, 1}, {kLine, 9}, {kLine, -3}, {kArc, 2}, {kCircle, 11}, {kCircle, 25}, {kCircle, 127}};
  EXPECT_EQ(got, want);
}

TEST_F(ShapeTest, LinePointsAreStretchedScaledTurnedMirroredRoundedAndMoved) {
  struct Case {
    const char* name;
    const char* record;
    double x, y, angle;
    bool mirrored;
    double stretchFrom, stretchBy, unitFactor;
    double x1, y1, x2, y2;
  };
  // clang-format off
  const Case cases[] = {
      {"moved",              "1 0 0 1 0 0",      10, 0,  0, false, 0, 0, 1,     10, 0, 11, 0},
      {"millimetres",        "1 0 0 1 0 0",      10, 0,  0, false, 0, 0, 25.4,  10, 0, 35.4, 0},
      {"quarter turn",       "1 0 0 1 0 0",      0, 0,  90, false, 0, 0, 1,     0, 0, 0, 1},
      // Offsets are rounded with Round6, which brings negative ones a millionth nearer zero.
      {"half turn",          "1 1 2 3 0 0",      1, 1, 180, false, 0, 0, 1,     0.000001, -0.999999, -1.999999, 1},
      {"mirrored",           "1 1 2 -3 0.5 0",   5, 5,  0, true,  0, 0, 1,     4.000001, 7, 8, 5.5},
      {"turned then mirrored","1 1 0 0 2 0",     0, 0,  90, true,  0, 0, 1,     0, 1, 2, 0},
      {"stretch threshold",  "1 -1 0 -1.5 1 0",  0, 0,  0, false, 1, 2, 1,     -0.999999, 0, -3.499999, 1},
      {"no stretch length",  "1 -1 0 -1.5 1 0",  0, 0,  0, false, 1, 0, 1,     -0.999999, 0, -1.499999, 1},
      {"stretch in inches",  "1 0 0 -2 0 0",     0, 0,  0, false, 1, 1, 25.4,  0, 0, -76.199999, 0},
      // Rounded before the insertion point is added: -2.4e-6 becomes -1e-6.
      {"rounded before move","1 -0.0000024 1 0 0 0", 5, 0, 0, false, 0, 0, 1, 4.999999, 1, 5, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Library({"S", c.record, "0 0 0"});
    itemlist fresh;
    fresh.unitFactor = c.unitFactor;
    InsertShape(DataFolder(dir.path()), fresh, "S", c.x, c.y, c.angle, c.mirrored, c.stretchFrom,
                c.stretchBy);
    ASSERT_EQ(fresh.size(), 1u);
    const pdwgitem& e = *fresh.head();
    EXPECT_NEAR(e.x1, c.x1, kTol);
    EXPECT_NEAR(e.y1, c.y1, kTol);
    EXPECT_NEAR(e.x2, c.x2, kTol);
    EXPECT_NEAR(e.y2, c.y2, kTol);
  }
}

TEST_F(ShapeTest, ArcsKeepRunningCounterClockwise) {
  struct Case {
    const char* name;
    double angle;
    bool mirrored;
    double unitFactor;
    double cx, cy, r, start, end;
  };
  // A quarter arc from 0 to 1.5707963 around (1, 0), radius 0.5, inserted at (2, 3).
  // clang-format off
  const Case cases[] = {
      {"as drawn",        0, false, 1,    3, 3, 0.5,  0,              1.5707963},
      {"mirrored",        0, true,  1,    1.000001, 3, 0.5,  1.5707963, 3.14159265359},
      {"quarter turn",   90, false, 1,    2, 4, 0.5,  1.570796326795, 3.14159265359},
      {"half turn",     180, false, 1,    1.000001, 3, 0.5,  3.14159265359,  4.71238898},
      {"millimetres",     0, false, 25.4, 27.4, 3, 12.7, 0,           1.5707963},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Library({"ARC", "2 1 0 0.5 0 1.5707963 0", "0 0 0"});
    itemlist fresh;
    fresh.unitFactor = c.unitFactor;
    InsertShape(DataFolder(dir.path()), fresh, "ARC", 2, 3, c.angle, c.mirrored, 0, 0);
    ASSERT_EQ(fresh.size(), 1u);
    const pdwgitem& e = *fresh.head();
    EXPECT_EQ(e.kind, kArc);
    EXPECT_NEAR(e.x1, c.cx, kTol);
    EXPECT_NEAR(e.y1, c.cy, kTol);
    EXPECT_NEAR(e.r, c.r, kTol);
    EXPECT_NEAR(e.a1, c.start, 1e-7);
    EXPECT_NEAR(e.a2, c.end, 1e-7);
  }
}

TEST_F(ShapeTest, ArcAnglesComeIntoOneTurnAndRadiiAreNotRounded) {
  Library({"A", "2 0 0 0.3333333333 -1.5707963 7.0 0", "4 0 0 0.3333333333 0", "0 0 0"});
  list.unitFactor = 25.4;
  Insert("A");
  const auto e = Entities();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_NEAR(e[0]->a1, 6.28318530718 - 1.5707963, 1e-7);
  EXPECT_NEAR(e[0]->a2, 7.0 - 6.28318530718, 1e-7);
  EXPECT_EQ(e[0]->r, 0.3333333333 * 25.4);
  EXPECT_EQ(e[1]->r, 0.3333333333 * 25.4);
}

TEST_F(ShapeTest, RecordBoundaries) {
  struct Case {
    const char* name;
    std::initializer_list<std::string> lines;
    std::vector<char> kinds;
  };
  // clang-format off
  const Case cases[] = {
      {"end record stops the shape",
       {"S", "1 0 0 1 0 0", "0 0 0", "4 0 0 1 0", "T", "4 0 0 1 0"}, {kLine}},
      {"end of file ends the shape", {"S", "1 0 0 1 0 0", "4 0 0 1 0"}, {kLine, kCircle}},
      {"words after the numbers", {"S", "1 0 0 1 0 0 top edge", "4 0 0 1 0 bore", "0 0 0"},
       {kLine, kCircle}},
      {"tabs separate numbers", {"S", "1\t0\t0\t1\t0\t0", "0\t0\t0"}, {kLine}},
      {"record kind written as a real", {"S", "1.0 0 0 1 0 0", "4.0 0 0 1 0.0", "0 0 0"},
       {kLine, kCircle}},
      // An unknown kind takes its point and hands the next number on as the next kind.
      {"unknown kind", {"S", "9 4 4 1 0 0 1 0 0", "0 0 0"}, {kLine}},
      {"unknown kind at the end", {"S", "9 4"}, {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.WriteLines("FINAL.QZW", c.lines);
    itemlist fresh;
    InsertShape(DataFolder(dir.path()), fresh, "S", 0, 0, 0, false, 0, 0);
    std::vector<char> kinds;
    for (const pdwgitem& e : fresh)
      kinds.push_back(e.kind);
    EXPECT_EQ(kinds, c.kinds);
  }
}

TEST_F(ShapeTest, UnknownKindReadsTheLineOnFromTheNextNumber) {
  Library({"S", "9 4 4 1 0 0 1 0 0", "0 0 0"});
  Insert("S");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list.head()->x1, 0);
  EXPECT_EQ(list.head()->x2, 1);
}

TEST_F(ShapeTest, BadTokensRaiseDataErrorWithFileAndLine) {
  struct Case {
    const char* name;
    const char* badLine;
    const char* token;
  };
  // clang-format off
  const Case cases[] = {
      {"word for a coordinate", "1 0 0 x 0 0",   "'x'"},
      {"fractional kind",       "1.5 0 0 1 0 0", "'1.5'"},
      {"fractional pen",        "4 0 0 1 0.5",   "'0.5'"},
      {"number glued to text",  "2 0 0 1r 0 1 0", "'1r'"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.WriteLines("FINAL.QZW", {"OTHER", "0 0 0", "S", "4 0 0 1 0", c.badLine, "0 0 0"});
    itemlist fresh;
    try {
      InsertShape(DataFolder(dir.path()), fresh, "S", 0, 0, 0, false, 0, 0);
      ADD_FAILURE() << "no error raised";
    } catch (const DataError& e) {
      EXPECT_EQ(e.file(), "FINAL.QZW");
      EXPECT_EQ(e.line(), 5);
      EXPECT_NE(e.problem().find(c.token), std::string::npos) << e.what();
    }
    // What was placed before the bad record stays.
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_EQ(fresh.head()->kind, kCircle);
  }
}

// A coordinate or radius no real part comes near is the fault of the line that holds it,
// named with the value, also when the record runs over several lines. Once in millimetres
// the bound is reached 25.4 times sooner.
TEST_F(ShapeTest, ALengthBeyondReachNamesItsOwnLine) {
  struct Case {
    const char* name;
    std::vector<std::string> records;  // after the name line (line 3)
    double unitFactor;
    int line;
    const char* said;
  };
  // clang-format off
  const Case cases[] = {
      {"line start x",        {"1 2147483648 0 1 0 0"},         1,    4, "start point x 2147483648"},
      {"line end y",          {"4 0 0 1 0", "1 0 0 1 -1e300 0"}, 1,   5, "end point y -1e+300"},
      {"arc radius",          {"2 0 0 100001 0 1 0"},           1,    4, "radius 100001"},
      {"circle centre y",     {"4 0", "5000 1 0"},              25.4, 5, "centre y 5000"},
      {"over several lines",  {"1 0 0", "1", "3e9", "0"},       1,    6, "end point y 3000000000"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = "OTHER\r\n0 0 0\r\nS\r\n";
    for (const std::string& record : c.records)
      text += record + "\r\n";
    dir.WriteRaw("FINAL.QZW", text + "0 0 0\r\n");
    itemlist fresh;
    fresh.unitFactor = c.unitFactor;
    try {
      InsertShape(DataFolder(dir.path()), fresh, "S", 0, 0, 0, false, 0, 0);
      ADD_FAILURE() << "no error raised";
    } catch (const DataError& e) {
      EXPECT_EQ(e.file(), "FINAL.QZW");
      EXPECT_EQ(e.line(), c.line);
      EXPECT_NE(e.problem().find(c.said), std::string::npos) << e.what();
      EXPECT_NE(e.problem().find("shape 'S'"), std::string::npos) << e.what();
    }
  }
  // The largest length a drawing takes, in inches, and a record kind the reader passes over
  // whatever its numbers, are read as before.
  dir.WriteLines("FINAL.QZW", {"S", "7 1e300 1e300", "1 0 0 100000 0 0", "0 0 0"});
  itemlist fresh;
  EXPECT_NO_THROW(InsertShape(DataFolder(dir.path()), fresh, "S", 0, 0, 0, false, 0, 0));
  ASSERT_EQ(fresh.size(), 1u);
  EXPECT_EQ(fresh.head()->x2, 100000);
}

TEST_F(ShapeTest, MissingLibraryRaisesDataError) {
  EXPECT_THROW(Insert("S"), DataError);
  EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace pistra
