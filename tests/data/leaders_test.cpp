/*
 * Checks the readers of three data files: leader notes, error texts and nuts. Most tests share a
 * fixture that writes small versions of the files to a temporary folder and logs each lookup
 * reported as missing, since an empty result alone does not show whether an entry was found. Error
 * texts are checked in stages: the raw line after a key, the cutting of that line into count, text
 * and rest, and the message finally shown. Further tests use folders of their own, where a file is
 * absent or malformed, and expect a DataError that names the file and, for malformed content,
 * mostly the line too.
 */
#include "data/leaders.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data/errors.h"
#include "support/tempdir.h"

namespace pistra {
namespace {

// A data folder with the three small files and a log of the lookups that found nothing.
class LeaderFiles : public ::testing::Test {
 protected:
  LeaderFiles() : data(dir.path()) {
    // 1500D01 stands here twice, first in lower case, so a reader that compared case or took the
    // last match would return "second line". 1500D0150 begins with 1500D01 and so catches matching
    // by prefix.
    dir.WriteLines("LEADERS1.DAT", {
                                       "NOCOMMA1500D01",
                                       "1500d01,0,1/8 NPT,3,Rod End",
                                       "1500D01,0,second line",
                                       "1500D0150,0,10-32 UNF",
                                       "2000D01,",
                                   });
    // Lines go in pairs, a key and then its text, so adding or dropping a single line would turn
    // texts into keys for everything below it.
    dir.WriteLines("erLEADER.DAT", {
                                       "ERR1", "1~Bore not in the catalogue~",  //
                                       "err2", "2~Mount not with this bore~x",  //
                                       "ERR4 ", "4~trailing blank~",            //
                                       "ERR4", "4~Option not allowed~",         //
                                       "ERR7", "",                              //
                                       "ERR9", "0~~",                           //
                                   });
    // K12 must stay ahead of K1: the nut tests rely on a search for "K1" meeting the longer key
    // first.
    dir.WriteLines("NUT.DAT", {
                                  "K12 1/2-20 UNF",
                                  ".75 .3125 .5 .45",
                                  "K1 1/4-28 UNF",
                                  "1 2 3 4",
                                  "K2 ",
                                  "5 6 7 8",
                              });
    data.SetMissingObserver([this](const std::string& file, const std::string& key) {
      missing.push_back(file + ":" + key);
    });
  }
  // Declared before data because members are built in this order and data needs the folder's path.
  test::TempDir dir;
  DataFolder data;
  std::vector<std::string> missing;
};

TEST_F(LeaderFiles, LeaderNotesTakeTheFirstLineWhoseWholeKeyMatches) {
  struct Case {
    const char* key;
    const char* notes;
    bool reported;
  };
  // clang-format off
  const Case cases[] = {
      {"1500D01",   "0,1/8 NPT,3,Rod End", false},  // lower-case key in the file
      {"1500D0150", "0,10-32 UNF",         false},
      {"1500D0",    "",                    true},   // a prefix of a key is not the key
      {"2000D01",   "",                    false},  // found, with no notes
      {"NOCOMMA1500D01", "",               true},   // a line without ',' never matches
      {"",          "",                    true},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Each case must see its own reports only, as the log is compared whole. The log is also what
    // separates 2000D01 from 1500D0: both give empty notes, but only the second is reported.
    missing.clear();
    EXPECT_EQ(LeaderNotes(data, c.key), c.notes) << c.key;
    std::vector<std::string> expected;
    if (c.reported) expected.push_back(std::string("LEADERS1.DAT:") + c.key);
    EXPECT_EQ(missing, expected) << c.key;
  }
}

// The line comes back uncut, with its count and tildes. An empty result has two meanings here:
// ERR7 has an empty text line, while ERR14 has no entry.
TEST_F(LeaderFiles, ErrorTextIsTheLineAfterTheWholeKeyLine) {
  struct Case {
    const char* key;
    const char* line;
  };
  // clang-format off
  const Case cases[] = {
      {"ERR1",  "1~Bore not in the catalogue~"},
      {"ERR2",  "2~Mount not with this bore~x"},  // letter case ignored
      {"ERR4",  "4~Option not allowed~"},         // "ERR4 " is not the key
      {"ERR7",  ""},
      {"ERR14", ""},
      {"1~Bore not in the catalogue~", ""},       // text lines are no keys
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(ErrorText(data, c.key), c.line) << c.key;
  // The loop has already looked up ERR14 and another absent key, so their reports are dropped to
  // show that one lookup makes exactly one report.
  missing.clear();
  ErrorText(data, "ERR14");
  EXPECT_EQ(missing, std::vector<std::string>{"erLEADER.DAT:ERR14"});
}

// CountedText works on the caller's line in place: "2~first~second" returns 2, sets the text to
// "first" and leaves "second" in the line. With a count of 0 or less, or with no tilde at all, the
// text is empty and the line stays as it was.
TEST(CountedText, CutsCountTextAndRest) {
  struct Case {
    const char* name;
    const char* line;
    int count;
    const char* text;
    const char* rest;
  };
  // clang-format off
  const Case cases[] = {
      {"count 0 gives no text",       "0~first~",        0,  "",           "0~first~"},
      {"text and rest",               "2~first~second",  2,  "first",      "second"},
      {"nothing after the text",      "1~Bore~",         1,  "Bore",       ""},
      {"empty text",                  "3~~rest",         3,  "",           "rest"},
      {"closing ~ missing",           "3~no closing",    3,  "no closing", ""},
      {"count alone",                 "5",               5,  "",           "5"},
      {"negative count",              "-1~a~",           -1, "",           "-1~a~"},
      {"blanks round the count",      " 2 ~a~b",         2,  "a",          "b"},
      {"missing entry",               "",                0,  "",           ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::string line = c.line;
    // Filled beforehand so that the cases expecting an empty text prove it is cleared, not merely
    // left alone.
    std::string text = "left over";
    EXPECT_EQ(CountedText(line, text), c.count) << c.name;
    EXPECT_EQ(text, c.text) << c.name;
    EXPECT_EQ(line, c.rest) << c.name;
  }
}

// A wholly empty line counts as 0 in the table above, but an empty count before a tilde, as in
// "~a~", is an error.
TEST(CountedText, ACountThatIsNotWholeNamesTheErrorFile) {
  for (const char* bad : {"x~a~", "~a~", "2.5~a~", "Bore not in the catalogue"}) {
    std::string line = bad;
    std::string text;
    try {
      CountedText(line, text);
      ADD_FAILURE() << bad << ": no error raised";
    } catch (const DataError& e) {
      // CountedText is given no file name, so the one in the error comes from the function itself.
      EXPECT_EQ(e.file(), "erLEADER.DAT") << bad;
    }
  }
}

// The number selects the key, so 2 finds "err2", and only the text between the tildes is shown:
// the "x" after the closing one is dropped.
TEST_F(LeaderFiles, ErrorMessageShowsTheCountedText) {
  struct Case {
    int number;
    const char* message;
  };
  // clang-format off
  const Case cases[] = {
      {1,  "Bore not in the catalogue"},
      {2,  "Mount not with this bore"},
      {4,  "Option not allowed"},
      {7,  "Error 7"},   // an empty text line: the number at least
      {9,  ""},          // a count of 0 is a deliberate empty message
      {14, "Error 14"},  // no entry at all
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(ErrorMessage(data, c.number), c.message) << c.number;
}

// A bad note number or error-text count is reported at its file and line, with only a short
// piece of the offending text quoted, and control bytes escaped.
TEST(LeaderFilesBroken, BadNumbersNameFileAndLine) {
  test::TempDir dir;
  // A million digits, so that quoting the whole field would far exceed the 200 characters allowed
  // for the message below.
  const std::string huge(1000000, '9');
  dir.WriteLines("LEADERS1.DAT", {"0313D01,0,1/8 NPT", "1500D01,0,1/8 NPT,x3,Rod End",
                                  "1500D02,0,1/8 NPT," + huge + "z,Rod End",
                                  std::string("1500D03,\x1B[2J,Rod End")});
  dir.WriteLines("erLEADER.DAT", {"ERR1", "1~Bore~", "ERR2", "two~Mount not with bore~", "ERR4",
                                  huge + "~Option~", "ERR7", std::string("\0~Length~", 9)});
  DataFolder data(dir.path());
  struct Case {
    const char* name;
    std::function<void()> read;
    const char* file;
    int line;
  };
  const Case cases[] = {
      {"note number", [&] { LeaderNotes(data, "1500D01"); }, "LEADERS1.DAT", 2},
      {"huge note number", [&] { LeaderNotes(data, "1500D02"); }, "LEADERS1.DAT", 3},
      {"escape sequence", [&] { LeaderNotes(data, "1500D03"); }, "LEADERS1.DAT", 4},
      {"count", [&] { ErrorMessage(data, 2); }, "erLEADER.DAT", 4},
      {"huge count", [&] { ErrorMessage(data, 4); }, "erLEADER.DAT", 6},
      {"NUL count", [&] { ErrorMessage(data, 7); }, "erLEADER.DAT", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.read();
      ADD_FAILURE() << "no error raised";
    } catch (const DataError& e) {
      const std::string what = e.what();
      EXPECT_EQ(e.file(), c.file);
      EXPECT_EQ(e.line(), c.line);
      EXPECT_LT(what.size(), 200u);
      // The explicit 4 matters: the set begins with NUL, and as a plain literal it would be empty,
      // so the search would find nothing whatever the message held.
      EXPECT_EQ(what.find_first_of(std::string("\0\x1B\r\n", 4)), std::string::npos) << what;
    }
  }
  // A bad line fails only the lookup that reads it; sound entries in the same files can still be
  // read afterwards.
  EXPECT_EQ(LeaderNotes(data, "0313D01"), "0,1/8 NPT");
  EXPECT_EQ(ErrorMessage(data, 1), "Bore");
}

// Unlike the other two lookups this one matches by prefix, so a caller who wants K1 and not K12
// must put the blank in the key. The text is what follows the blank on the key line, and the four
// numbers come from the line below.
TEST_F(LeaderFiles, LoadNutTakesTheFirstKeyLineThatBeginsWithTheKey) {
  struct Case {
    const char* key;
    bool found;
    const char* text;
    double acrossFlats, thickness, bore, thread;
  };
  // clang-format off
  const Case cases[] = {
      {"K12", true,  "1/2-20 UNF", .75, .3125, .5, .45},
      {"K1",  true,  "1/2-20 UNF", .75, .3125, .5, .45},  // K12 stands first
      {"k1 ", true,  "1/4-28 UNF", 1,   2,     3,  4},
      {"K2",  false, "",           0,   0,     0,  0},    // nothing after the blank
      {"K3",  false, "",           0,   0,     0,  0},
  };
  // clang-format on
  for (const Case& c : cases) {
    rlod r;
    // A value no case expects, so a failed lookup has to set the sizes to 0 and cannot pass by
    // leaving them alone.
    r.NutAcrossFlats = r.NutThickness = r.NutBoreDiameter = r.NutThreadDiameter = -5;
    EXPECT_EQ(LoadNut(data, r, c.key), c.found) << c.key;
    EXPECT_EQ(r.NutText, c.text) << c.key;
    EXPECT_EQ(r.NutAcrossFlats, c.acrossFlats) << c.key;
    EXPECT_EQ(r.NutThickness, c.thickness) << c.key;
    EXPECT_EQ(r.NutBoreDiameter, c.bore) << c.key;
    EXPECT_EQ(r.NutThreadDiameter, c.thread) << c.key;
  }
  // The log is not cleared between cases, so this covers the whole table: the two failures in
  // table order, and nothing from the three keys that were found.
  EXPECT_EQ(missing, (std::vector<std::string>{"NUT.DAT:K2", "NUT.DAT:K3"}));
}

TEST_F(LeaderFiles, LoadNutInMillimetres) {
  rlod r;
  // Each number of the data line "1 2 3 4" is multiplied by this factor, so the thickness is 2 *
  // 25.4 = 50.8.
  r.UnitFactor = 25.4;
  ASSERT_TRUE(LoadNut(data, r, "K1 "));
  EXPECT_EQ(r.NutAcrossFlats, 25.4);
  EXPECT_EQ(r.NutThickness, 50.8);
  // Written as a product because EXPECT_EQ compares doubles exactly, and a decimal typed by hand
  // need not be the same double.
  EXPECT_EQ(r.NutBoreDiameter, 3 * 25.4);
  EXPECT_EQ(r.NutThreadDiameter, 101.6);
}

TEST(LoadNut, TheEmptyKeyKeepsTheNutWithoutReading) {
  test::TempDir dir;  // no NUT.DAT at all
  DataFolder data(dir.path());
  int reports = 0;
  data.SetMissingObserver([&](const std::string&, const std::string&) { ++reports; });
  rlod r;
  r.NutAcrossFlats = 0.5;
  r.NutText = "1/4-28";
  EXPECT_TRUE(LoadNut(data, r, ""));
  EXPECT_EQ(r.NutAcrossFlats, 0.5);
  EXPECT_EQ(r.NutText, "1/4-28");
  EXPECT_EQ(reports, 0);
  // The counterpart to the empty key: in the same folder a real key does try to read the file, and
  // its absence raises an error instead of a missing report.
  EXPECT_THROW(LoadNut(data, r, "K1"), DataError);
}

TEST(LeaderFilesMissing, EveryReaderNamesItsFile) {
  test::TempDir dir;
  DataFolder data(dir.path());
  rlod r;
  struct Case {
    const char* file;
    std::function<void()> read;
  };
  const Case cases[] = {
      {"LEADERS1.DAT", [&] { LeaderNotes(data, "1500D01"); }},
      {"erLEADER.DAT", [&] { ErrorText(data, "ERR1"); }},
      {"erLEADER.DAT", [&] { ErrorMessage(data, 1); }},
      {"NUT.DAT", [&] { LoadNut(data, r, "K1"); }},
  };
  for (const Case& c : cases) {
    try {
      c.read();
      ADD_FAILURE() << c.file << ": no error raised";
    } catch (const DataError& e) {
      EXPECT_EQ(e.file(), c.file);
    }
  }
}

TEST(LoadNut, ANonNumberOnTheDataLineNamesFileAndLine) {
  test::TempDir dir;
  dir.WriteLines("NUT.DAT", {"K1 1/4-28", "1 2", "3 x"});
  DataFolder data(dir.path());
  rlod r;
  try {
    LoadNut(data, r, "K1");
    FAIL() << "no error raised";
  } catch (const DataError& e) {
    EXPECT_EQ(e.file(), "NUT.DAT");
    EXPECT_EQ(e.line(), 3);
  }
}

}  // namespace
}  // namespace pistra
