/*
 * Checks the readers that pull records out of the catalogue's text: cutting a field at a
 * separator, finding a record by its key line, walking a list of numbered notes, comparing without
 * letter case, and scaling fields in place. Most tests are tables run through one loop. The two
 * search tests share one file object across their rows, so a row also shows that a search does not
 * depend on where the one before it stopped. Note lists are strings that the reader eats from the
 * front, so the collecting helper works on its own copy.
 */
#include "data/readers.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "data/errors.h"

namespace pistra {
namespace {

// Builds a file in memory with CR LF after every line, the last one included, and T.DAT as the
// name that errors report.
TextFile Lines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const auto& l : lines)
    text += l + "\r\n";
  // The text is copied into a shared string that the file holds, so nothing refers to the local
  // once this returns.
  return TextFile("T.DAT", std::make_shared<const std::string>(text));
}

TEST(SplitField, CutsAtTheFirstSeparatorOrTakesEverything) {
  struct Case {
    const char* name;
    const char* text;
    char separator;
    const char* head;
    const char* rest;
  };
  // clang-format off
  const Case cases[] = {
      {"first of several",    "M1-15 M2-15 RTH", ' ', "M1-15", "M2-15 RTH"},
      {"no separator",        "RTH",             ' ', "RTH",   ""},
      {"separator first",     ",A,3",            ',', "",      "A,3"},
      {"separator last",      "0,",              ',', "0",     ""},
      {"empty text",          "",                ',', "",      ""},
      {"two in a row",        "0,,B",            ',', "0",     ",B"},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::string text = c.text;
    // Filled beforehand so that a row expecting an empty head proves the old value is overwritten.
    std::string head = "left over";
    // The text is both input and output: "0,,B" gives the head "0" and leaves ",B", whose next cut
    // would give an empty head. Without a separator the whole text becomes the head and nothing is
    // left.
    SplitField(c.separator, text, head);
    EXPECT_EQ(head, c.head) << c.name;
    EXPECT_EQ(text, c.rest) << c.name;
  }
}

TEST(FindRecord, MatchesKeyLinesByPrefixAndLeavesTheFileAtTheDataLine) {
  // Key lines and data lines alternate, starting with a key. A search has to step by pairs, or
  // "3000 5" would count as a key line.
  TextFile file = Lines({
      "1500D01 M1-15 M2-15 RTH", "1 2 3",   //
      "3000 FIRST", "4",                    //
      "3000D01 M1-30 M2-30 RTH", "3000 5",  // a data line that begins like a key
      "0750D01 ", "6",                      // nothing after the blank: not a match
      "0750D01 X", "7",                     //
      "H-12", "8",                          // no blank: the whole line is the rest
  });
  struct Case {
    const char* name;
    const char* key;
    // What follows the first blank of the key line; empty when no record is found.
    const char* rest;
    double next;  // first number of the data line the file is left at
  };
  // clang-format off
  const Case cases[] = {
      {"whole key",                 "1500D01",    "M1-15 M2-15 RTH",      1},
      {"shorter key is a prefix",   "1500",       "M1-15 M2-15 RTH",      1},
      {"letter case ignored",       "1500d01",    "M1-15 M2-15 RTH",      1},
      {"first key line wins",       "3000",       "FIRST",                4},
      {"later record",              "3000D01",    "M1-30 M2-30 RTH",      3000},
      {"data lines are no keys",    "3000 5",     "",                     0},
      {"empty rest searches on",    "0750D01",    "X",                    7},
      {"line without blank",        "h-1",        "H-12",                 8},
      {"key longer than the line",  "1500D0150",  "",                     0},
      {"absent",                    "2000D01",    "",                     0},
  };
  // clang-format on
  for (const Case& c : cases) {
    file.SkipLine();  // wherever the last search left it, the next one starts afresh
    EXPECT_EQ(FindRecord(file, c.key), c.rest) << c.name;
    // Must come after the search, which leaves the file at the data line. Rows that find nothing
    // expect 0, the value a number reads as at the end of the file.
    EXPECT_EQ(ReadNumber(file), c.next) << c.name;
  }
}

TEST(FindKeyLine, MatchesTheWholeLineOnly) {
  // H-15 stands first as data under H-14 and then as a key. A search that took the data line would
  // be left at the key line "H-15" and could not read 3.
  TextFile file = Lines({
      "h-12", "1",     //
      "H-13 ", "2",    // a trailing blank keeps it from matching
      "H-14", "H-15",  // a data line is never a key
      "H-15", "3",     //
  });
  struct Case {
    const char* name;
    const char* key;
    bool found;
    double next;
  };
  // clang-format off
  const Case cases[] = {
      {"letter case ignored",   "H-12",  true,  1},
      {"trailing blank",        "H-13",  false, 0},
      {"prefix is not enough",  "H-1",   false, 0},
      {"longer key",            "H-120", false, 0},
      {"data line skipped",     "H-15",  true,  3},
      {"empty key",             "",      false, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(FindKeyLine(file, c.key), c.found) << c.name;
    if (c.found) {
      EXPECT_EQ(ReadNumber(file), c.next) << c.name;
    } else {
      // A failed search has run through to the end. The later H-15 row is still found, so a search
      // must start again from the top.
      EXPECT_TRUE(file.Eof()) << c.name;
    }
  }
}

// Collects the notes up to the end of the list. The list is taken by value because each call cuts
// a pair off its front, and a DataError for a bad number passes through to the caller.
std::vector<std::pair<int, std::string>> AllNotes(std::string list) {
  std::vector<std::pair<int, std::string>> notes;
  int number = 0;
  std::string text;
  // An empty number comes back as 99 too, so one test covers both ends. The text is used only
  // after that test, since the end leaves it unchanged.
  for (NextNote(list, number, text); number != 99; NextNote(list, number, text)) {
    notes.emplace_back(number, text);
    if (notes.size() > 50) break;  // a list that never ends is a fault of its own
  }
  return notes;
}

// Only an empty number ends a list, not an empty text: "5,,6,F" gives two notes, while
// "0,A,,B,4,C" stops after A and never reaches 4.
TEST(NextNote, CutsPairsUntilAnEmptyOr99Number) {
  using Notes = std::vector<std::pair<int, std::string>>;
  struct Case {
    const char* name;
    const char* list;
    Notes notes;
  };
  // clang-format off
  const Case cases[] = {
      {"two pairs",          "0,A,3,B",                 {{0, "A"}, {3, "B"}}},
      {"99 ends the list",   "0,A,99,B",                {{0, "A"}}},
      {"empty number ends",  "0,A,,B,4,C",              {{0, "A"}}},
      {"texts with blanks",  "0,1/8 NPT,3,Rod End",     {{0, "1/8 NPT"}, {3, "Rod End"}}},
      {"number without text", "0,A,3",                  {{0, "A"}, {3, ""}}},
      {"empty text",         "5,,6,F",                  {{5, ""}, {6, "F"}}},
      {"blanks round number", " 7 ,G",                  {{7, "G"}}},
      {"empty list",         "",                        {}},
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(AllNotes(c.list), c.notes) << c.name;
}

TEST(NextNote, TheEndLeavesTextAsItWas) {
  // A text follows the 99, so a reader that went on to cut it would show "B" below.
  std::string list = "99,B";
  int number = 0;
  std::string text = "previous";
  NextNote(list, number, text);
  EXPECT_EQ(number, 99);
  EXPECT_EQ(text, "previous");
}

TEST(NextNote, ANumberThatIsNotWholeNamesTheLeaderFile) {
  for (const char* list : {"x,A", "2.5,A", "0,A,3b,B"}) {
    try {
      AllNotes(list);
      ADD_FAILURE() << list << ": no error raised";
    } catch (const DataError& e) {
      EXPECT_EQ(e.file(), "LEADERS1.DAT") << list;
      EXPECT_EQ(e.line(), 0) << list;
    }
  }
  try {
    AllNotes("3b,B");
  } catch (const DataError& e) {
    EXPECT_NE(std::string(e.what()).find("'3b'"), std::string::npos) << e.what();
  }
  // The search passes note 0 and meets "x" before any 3, so it throws instead of answering that
  // there is no such note.
  EXPECT_THROW(NoteByNumber(3, "0,A,x,B"), DataError);
}

// An empty result has two meanings: the number is absent, as 7 is, or its text is empty, as for 4
// in "4,,5,E". The caller cannot tell them apart.
TEST(NoteByNumber, FindsTheTextOfANumberBeforeTheEnd) {
  struct Case {
    int number;
    const char* list;
    const char* text;
  };
  // clang-format off
  const Case cases[] = {
      {0,  "0,A,3,B",       "A"},
      {3,  "0,A,3,B",       "B"},
      {7,  "0,A,3,B",       ""},
      {3,  "0,A,99,B,3,C",  ""},   // nothing after the end marker counts
      {99, "0,A,99,B",      ""},   // the end marker is not a note
      {4,  "4,,5,E",        ""},
      {5,  "4,,5,E",        "E"},
      {0,  "",              ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(NoteByNumber(c.number, c.list), c.text) << c.number << " in " << c.list;
  }
}

// The pairs "@" and "`", "[" and "{" differ by 0x20 just as upper and lower case letters do, so
// folding by that bit without a range check would make them equal.
TEST(NoCase, OnlyAsciiLettersFoldTheirCase) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  // clang-format off
  const Case cases[] = {
      {"h-12",    "H-12",    true},
      {"ERR14",   "err14",   true},
      {"H-12 ",   "H-12",    false},
      {"\xD8",    "\xF8",    false},  // Latin letters beyond ASCII keep their case
      {"\xD8x",   "\xD8X",   true},
      {"@[",      "`{",      false},  // neighbours of the letters are not letters
      {"",        "",        true},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(EqualNoCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
  }
  EXPECT_TRUE(StartsWithNoCase("h-12 tail", "H-12"));
  EXPECT_FALSE(StartsWithNoCase("\xD8 tail", "\xF8"));
  // A text shorter than the prefix must fail without being read past its end; an empty prefix
  // matches everything.
  EXPECT_FALSE(StartsWithNoCase("H-1", "H-12"));
  EXPECT_TRUE(StartsWithNoCase("anything", ""));
}

TEST(ScaleValues, ScalesAndZeroesEveryFieldGiven) {
  double a = 2, b = -0.5, untouched = 3;
  // The fields are passed as pointers and changed in place. 2 and -0.5 are powers of two apart
  // from the sign, so the products 50.8 and -12.7 are exact and can be compared with EXPECT_EQ.
  ScaleValues({&a, &b}, 25.4);
  EXPECT_EQ(a, 50.8);
  EXPECT_EQ(b, -12.7);
  ZeroValues({&a, &b});
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0);
  EXPECT_EQ(untouched, 3);
}

}  // namespace
}  // namespace pistra
