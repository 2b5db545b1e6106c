/*
 * Checks how the six-line settings file is read, refused and written. Reading comes in two forms:
 * the strict one throws a DataError naming the bad line, the other gives a bad line its defaults,
 * reads on and adds the error to the caller's list. Writing must produce just what the formatter
 * returns, and that text must read back to equal settings. Tests that touch the disk work in
 * temporary folders of their own, so no row sees another row's file.
 */
#include "data/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/errors.h"
#include "support/tempdir.h"
#include "support/unprivileged.h"

namespace pistra {
namespace {

// A field added to Settings must be added here as well, or the round trip below would not notice
// its loss. The size is compared exactly, which works only for values that survive being written
// with three decimals.
bool Same(const Settings& a, const Settings& b) {
  return a.showDimensions == b.showDimensions && a.autoText == b.autoText &&
         a.dxfDims == b.dxfDims && a.manualTextSize == b.manualTextSize &&
         a.layerName == b.layerName && a.units == b.units;
}

TEST(ReadSettings, ReadsTheSixLines) {
  test::TempDir dir;
  // The order is fixed: three flags, text size, three layer names, units. Nothing in the file
  // labels a line, so its position alone gives its meaning.
  dir.WriteLines("SETTINGS.DAT", {"1 1 0", ".125", "PRIMARY", "HIDDEN", "DIMS", "0"});
  Settings s = ReadSettings(DataFolder(dir.path()));
  EXPECT_TRUE(s.showDimensions);
  EXPECT_TRUE(s.autoText);
  EXPECT_FALSE(s.dxfDims);
  EXPECT_EQ(s.manualTextSize, 0.125);
  EXPECT_EQ(s.layerName, (std::array<std::string, 3>{"PRIMARY", "HIDDEN", "DIMS"}));
  EXPECT_EQ(s.units, 0);
}

TEST(ReadSettings, FreeFormNumbersNamesCutAndEmptyNames) {
  test::TempDir dir;
  // Words after the third flag and after the size are ignored. The 25-letter name is cut to 20,
  // ending at T, and the empty line counts as an empty name; skipping it would shift the names and
  // units after it.
  dir.WriteLines("SETTINGS.DAT", {"0  2 -1 extra", "  3.5 ignored", "ABCDEFGHIJKLMNOPQRSTUVWXY", "",
                                  "dims layer", " 1"});
  Settings s = ReadSettings(DataFolder(dir.path()));
  EXPECT_FALSE(s.showDimensions);
  EXPECT_TRUE(s.autoText);  // any number above 0 is on
  // Here the flag is -1, and a number that is not above 0 is off.
  EXPECT_FALSE(s.dxfDims);
  EXPECT_EQ(s.manualTextSize, 3.5);
  EXPECT_EQ(s.layerName[0], "ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(s.layerName[1], "");
  EXPECT_EQ(s.layerName[2], "dims layer");
  EXPECT_EQ(s.units, 1);
}

TEST(ReadSettings, AMalformedFileNamesItsLine) {
  struct Case {
    const char* name;
    std::string contents;
    // Counted from 1. When the file ends early it is the line that is missing: 3 after two good
    // lines, 1 for an empty file.
    int line;
  };
  // clang-format off
  const Case cases[] = {
      {"flag not a number",  "1 x 0\r\n.125\r\nP\r\nH\r\nD\r\n0\r\n",      1},
      {"size not a number",  "1 1 0\r\n.\r\nP\r\nH\r\nD\r\n0\r\n",          2},
      {"negative size",      "1 1 0\r\n-1\r\nP\r\nH\r\nD\r\n0\r\n",         2},
      {"units out of range", "1 1 0\r\n.125\r\nP\r\nH\r\nD\r\n2\r\n",       6},
      {"units a fraction",   "1 1 0\r\n.125\r\nP\r\nH\r\nD\r\n0.5\r\n",     6},
      {"ends after names",   "1 1 0\r\n.125\r\nP\r\nH\r\nD\r\n",            6},
      {"ends after size",    "1 1 0\r\n.125\r\n",                           3},
      {"empty file",         "",                                            1},
      {"layer with '<'",     "1 1 0\r\n.125\r\nP<1\r\nH\r\nD\r\n0\r\n",   3},
      {"layer with a tab",   "1 1 0\r\n.125\r\nP\r\nH\tX\r\nD\r\n0\r\n",  4},
      {"layer with 0x81",    "1 1 0\r\n.125\r\nP\r\nH\r\nD\x81\r\n0\r\n", 5},
  };
  // clang-format on
  for (const Case& c : cases) {
    test::TempDir dir;
    dir.WriteRaw("SETTINGS.DAT", c.contents);
    try {
      ReadSettings(DataFolder(dir.path()));
      ADD_FAILURE() << c.name << ": no error raised";
    } catch (const DataError& e) {
      EXPECT_EQ(e.file(), "SETTINGS.DAT") << c.name;
      EXPECT_EQ(e.line(), c.line) << c.name << ": " << e.what();
    }
  }
  // A missing file is an error here too; the strict reader does not fall back to defaults.
  test::TempDir empty;
  EXPECT_THROW(ReadSettings(DataFolder(empty.path())), DataError);
}

// The desktop program keeps every good line of a damaged settings file: only the bad line
// (or the missing last one) takes its defaults, and each problem names file and line.
TEST(ReadSettingsByLine, KeepsEveryGoodLine) {
  // Each value differs from its default, so the checks below can tell a line that was kept from
  // one that was replaced.
  const std::string good[] = {"0 0 0", "2.5", "OUT", "HID", "DIM", "1"};
  struct Case {
    const char* name;
    int line;  // 1-6: the line replaced by `bad`; 7: the last line left out
    // A std::string because one row holds a NUL; that row passes its length, 4, since a plain
    // literal would end at "HI".
    std::string bad;
  };
  // clang-format off
  const Case cases[] = {
      {"no damage",                0, ""},
      {"a flag not a number",      1, "0 x 0"},
      {"two flags only",           1, "0 0"},
      {"size not a number",        2, "."},
      {"negative size",            2, "-3"},
      {"layer name with ';'",      3, "OUT;LINE"},
      {"layer name with a NUL",    4, std::string("HI\0D", 4)},
      {"units of 2",               6, "2"},
      {"value too long",           6, std::string(100, '0') + "1"},
      {"missing last line",        7, ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    std::string text;
    for (int i = 1; i <= 6; ++i) {
      if (i == 6 && c.line == 7) break;
      text += (i == c.line ? c.bad : good[i - 1]) + "\r\n";
    }
    dir.WriteRaw("SETTINGS.DAT", text);
    std::vector<DataError> problems;
    const Settings s = ReadSettingsByLine(DataFolder(dir.path()), problems);

    // What each line gives when good, and what it leaves when bad.
    const Settings defaults;
    const auto lineGood = [&](int line) { return c.line != line && !(line == 6 && c.line == 7); };
    // The three flags stand or fall together: in "0 x 0" the first is readable, yet all three go
    // back to their defaults.
    EXPECT_EQ(s.showDimensions, lineGood(1) ? false : defaults.showDimensions);
    EXPECT_EQ(s.autoText, lineGood(1) ? false : defaults.autoText);
    EXPECT_EQ(s.dxfDims, lineGood(1) ? false : defaults.dxfDims);
    EXPECT_EQ(s.manualTextSize, lineGood(2) ? 2.5 : defaults.manualTextSize);
    EXPECT_EQ(s.layerName[0], lineGood(3) ? "OUT" : defaults.layerName[0]);
    EXPECT_EQ(s.layerName[1], lineGood(4) ? "HID" : defaults.layerName[1]);
    EXPECT_EQ(s.layerName[2], lineGood(5) ? "DIM" : defaults.layerName[2]);
    EXPECT_EQ(s.units, lineGood(6) ? 1 : defaults.units);

    if (c.line == 0) {
      EXPECT_TRUE(problems.empty());
      continue;
    }
    // ASSERT stops the test here, as the next checks index the first problem.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].file(), "SETTINGS.DAT");
    EXPECT_EQ(problems[0].line(), c.line == 7 ? 6 : c.line);
    EXPECT_EQ(std::string(problems[0].what()).find('\0'), std::string::npos);
    // The strict reading of the command line refuses the same file.
    EXPECT_THROW(ReadSettings(DataFolder(dir.path())), DataError);
  }
}

TEST(UnreadableLayerByte, RefusesWhatACadProgramCannotReadInALayerName) {
  struct Case {
    std::string name;
    // Index from 0 of the first byte refused, or -1 when there is none. Only the first 20
    // characters count: a '<' after 20 X's has index 20 and is cut off before it can matter.
    int position;
  };
  // clang-format off
  const Case cases[] = {
      {"PRIMARY", -1},       {"", -1},            {"Layer 1-A_$.#,'()", -1},
      {"\xC4NDERUNG", -1},   // a Windows-1252 letter is fine
      {"A<B", 1},            {"A>B", 1},          {"A/B", 1},   {"A\\B", 1},
      {"A\"B", 1},           {"A:B", 1},          {"A;B", 1},   {"A?B", 1},
      {"A*B", 1},            {"A|B", 1},          {"A=B", 1},   {"A`B", 1},
      {"\tAB", 0},           {std::string("A\0B", 3), 1},     {"AB\x7F", 2},
      {"A\x8D", 1},          // a byte Windows-1252 leaves undefined
      {std::string(20, 'X') + "<", -1},  // past the 20 characters that are kept
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(UnreadableLayerByte(c.name), c.position) << c.name;
  }
}

TEST(FormatSettings, WritesSixCrLfLinesWithTheSizePicture) {
  struct Case {
    double size;
    const char* line2;
  };
  // clang-format off
  const Case cases[] = {
      {0,        "0"},
      {0.0004,   "0"},       // no digits left
      {0.125,    ".125"},
      {1.5,      "1.5"},
      {2,        "2"},
      {12.3456,  "12.346"},
      {0.0625,   ".063"},
  };
  // clang-format on
  for (const Case& c : cases) {
    Settings s;
    s.manualTextSize = c.size;
    // The other five lines come from the defaults of Settings, so a change of a default shows up
    // here.
    EXPECT_EQ(FormatSettings(s),
              std::string("1 1 1\r\n") + c.line2 + "\r\nPRIMARY\r\nHIDDEN\r\nDIMS\r\n0\r\n")
        << c.size;
  }
  Settings s;
  s.showDimensions = false;
  s.dxfDims = false;
  s.units = 1;
  s.layerName = {"ABCDEFGHIJKLMNOPQRSTUVWXY", "", "dims layer"};
  EXPECT_EQ(FormatSettings(s), "0 1 0\r\n0\r\nABCDEFGHIJKLMNOPQRST\r\n\r\ndims layer\r\n1\r\n");
}

TEST(WriteSettings, WhatIsWrittenReadsBack) {
  // The first case stays at the defaults. The sizes have no more than three decimals, since
  // further ones would be rounded away and the comparison would fail.
  Settings cases[4];
  cases[1].manualTextSize = 0.125;
  cases[1].autoText = false;
  cases[2].layerName = {"", "Hidden lines", "0"};
  cases[2].units = 1;
  cases[3].showDimensions = cases[3].autoText = cases[3].dxfDims = false;
  cases[3].manualTextSize = 12.5;
  for (const Settings& s : cases) {
    test::TempDir dir;
    WriteSettings(dir / "SETTINGS.DAT", s);
    EXPECT_EQ(dir.Read("SETTINGS.DAT"), FormatSettings(s));
    EXPECT_TRUE(Same(ReadSettings(DataFolder(dir.path())), s)) << FormatSettings(s);
    // Counts the folder's entries: only SETTINGS.DAT may be there, and a leftover beside it would
    // make two.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary file is left behind";
  }
}

TEST(WriteSettings, AFailedWriteKeepsTheOldFile) {
  test::TempDir dir;
  dir.WriteRaw("SETTINGS.DAT", "old");
  Settings s;
  {
    // The default text passes 8 bytes in its second line: "1 1 1" with its line end takes 7 and
    // "0" with its own takes 3 more. The braces end the limit's life before the folder is checked.
    test::FileSizeLimit limit(8);  // the six lines cannot be written
    EXPECT_THROW(WriteSettings(dir / "SETTINGS.DAT", s), OutputError);
  }
  // Opening the file itself for writing would have emptied it before the failure, so the new text
  // must be complete elsewhere before it takes the old one's place.
  EXPECT_EQ(dir.Read("SETTINGS.DAT"), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1)
      << "no temporary file is left behind";

  try {
    WriteSettings(dir / "no such folder" / "SETTINGS.DAT", s);
    FAIL() << "no error raised";
  } catch (const OutputError& e) {
    // The error carries the path asked for, so a message can tell the user which folder failed.
    EXPECT_NE(e.path().find("no such folder"), std::string::npos);
  }
}

}  // namespace
}  // namespace pistra
