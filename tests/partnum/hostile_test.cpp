// Part numbers as a user, a pasted text or a broken file may hand them over: every reader
// and every rule of the grammar takes them without reading past the end, and gives answers
// that still mean something (run this under the sanitizers).

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "data/cylinfo.h"
#include "data/errors.h"
#include "data/leaders.h"
#include "data/readers.h"
#include "partnum/partnum.h"
#include "support/tempdir.h"

namespace pistra {
namespace {

struct Hostile {
  const char* name;
  // A std::string and not a char pointer, because the row with an embedded NUL needs its length of
  // 12 given; a plain literal would end after 1500.
  std::string partNumber;
  int bits;   // of OptionBits with the codes below
  int check;  // CheckCylinder against the catalogue below
  // Whether LoadCylinder is to return 0.
  bool loads;
};

// clang-format off
const Hostile kHostile[] = {
    {"empty",                 "",                                        0,  1, false},
    {"one character",         "1",                                       0,  1, false},
    {"six characters",        "1500D0",                                  0,  2, false},
    {"200 digits",            std::string(200, '9'),                     0,  1, false},
    {"200 dashes",            std::string(200, '-'),                     0,  1, false},
    {"only dashes",           "-------",                                 0,  1, false},
    {"bytes above 127",       "\x80\xFF\xD8\xE9" "ABC-01A",              0,  1, false},
    {"high mount bytes",      "1500\xD8\xFF\x80-01A",                    0,  2, false},
    {"lower case",            "1500d01-01a-05-1a01a",                    8,  0, true},
    {"multiposition garbage", "1500D1-\x01\xFF--~,\x7F",                 0,  0, true},
    {"embedded NUL",          std::string("1500\0D01-01A", 12),          0,  2, false},
    {"long option tail",      "1500D01-01A-" + std::string(190, '1'),    0,  0, true},
    {"trailing dash",         "1500D01-01A-",                            0,  0, true},
    {"unknown option",        "1500D01-01A-ZZ-1A01A",                    -1, 0, true},
    {"blanks",                "1500 01 01A",                             0,  2, false},
    {"separators",            "~,~,~,~,~,~,~,~",                         -1,  1, false},
};
// clang-format on

class HostilePartNumbers : public ::testing::Test {
 protected:
  // Writes a catalogue just large enough for the table: cylinder records for the mounts D01 and
  // D1- at bore 1500, one leader, one error text and one nut. Rows that start with neither record
  // are expected to fail the check. The numbers in the records are mostly 1, so a scaled result is
  // easy to recognise.
  HostilePartNumbers() : data(dir.path()) {
    std::string main = "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1";
    dir.WriteLines("CYLINFO1.DAT",
                   {"1500D01 M1-15 M2-15 RTH", main, "1500D1- M1-15 M2-15 RTH", main, "H15",
                    "1 1 1 1 1 1 1 1", "C15", "1 1 1 1 1 1 1 1 1 1 1 1", "D-1500", "1 1 1"});
    dir.WriteLines("LEADERS1.DAT", {"1500D01,0,1/8 NPT,3,Rod End"});
    dir.WriteLines("erLEADER.DAT", {"ERR1", "1~Bore not in the catalogue~"});
    dir.WriteLines("NUT.DAT", {"K1 1/4-28", "1 2 3 4"});
    codes.lines = {"01-1", "05-8", "13-5"};
  }
  // Must stay above data: members are initialised in the order of their declaration, and data
  // takes its path from dir.
  test::TempDir dir;
  DataFolder data;
  OptionCodes codes;
};

// A length code has two digits and up to 15 sixteenths, so the largest is 99.9375. The value -1
// means no length, and NaN fails both tests.
bool IsLengthOrNone(double v) {
  return v == -1 || (v >= 0 && v < 100);
}

// Compares PN and Chars with answers worked out here from the plain string. Positions count from
// 1, and the loop goes two steps beyond either end of that range. An ASSERT leaves only this
// helper, so the caller carries on with its other checks.
void ExpectPositionsSafe(const std::string& pn) {
  const int size = static_cast<int>(pn.size());
  for (int n = -1; n <= size + 2; ++n) {
    char expected = n >= 1 && n <= size ? pn[static_cast<std::size_t>(n) - 1] : '\0';
    ASSERT_EQ(PN(pn, n), expected) << n;
    for (int count : {-1, 0, 1, 3, 7, 1000}) {
      std::string got = Chars(pn, n, count);
      // A start below 1 counts as 1 and does not shorten the count: from 0, a count of 2 still
      // gives the first two characters.
      std::size_t from = static_cast<std::size_t>(std::max(n, 1)) - 1;
      // The guard is needed because substr throws when the start lies beyond the size, as it does
      // for n = size + 2. A negative count means the rest of the text.
      std::string want =
          from < pn.size()
              ? pn.substr(from, count < 0 ? std::string::npos : static_cast<std::size_t>(count))
              : "";
      ASSERT_EQ(got, want) << n << " " << count;
    }
  }
}

// Holds for whatever text comes in, so most checks give a range or a set of allowed answers and
// not one value. Only the option bits are known for each row.
void ExpectGrammarSensible(const std::string& pn, const OptionCodes& codes, int bits) {
  EXPECT_TRUE(IsLengthOrNone(DecodeLength(pn)));
  EXPECT_TRUE(IsLengthOrNone(StrokeOf(pn)));
  EXPECT_EQ(BoreLetter(pn).size(), 1u);
  EXPECT_EQ(BoreLetter(Chars(pn, 1, 4)).size(), 1u);
  std::string stroke = EncodeLength(StrokeOf(pn));
  EXPECT_GE(stroke.size(), 3u);
  // FormatDecimals gives an empty text for 0, so a new row with the stroke 00A would fail here. A
  // missing stroke of -1 does not.
  EXPECT_FALSE(FormatDecimals(3, StrokeOf(pn)).empty());

  OptionResult options = OptionBits(pn, codes);
  EXPECT_EQ(options.bits, bits);
  // An empty extension is found at position 0, so rows without one pass.
  EXPECT_NE(pn.find(options.extension), std::string::npos) << "the extension is part of the text";
  // The whole part number is tried as an extension too, which hands the suffix rules texts far
  // longer than a real suffix.
  for (const std::string& ext : {options.extension, pn}) {
    int error = CheckExtension(ext);
    EXPECT_TRUE(error == 0 || error == 4 || error == 10 || error == 11 || error == 12) << error;
    rlod r;
    r.UnitFactor = 25.4;
    ParseExtensions(ext, r);
    EXPECT_TRUE(std::isfinite(r.Extension1A) && std::isfinite(r.Extension2A));
    EXPECT_EQ(OptionLengthMissing(options.bits, r), false);  // no option lengths below 0
  }
  // The bits tried are no options, an unknown option, all eight bits, and what this text gave.
  for (int b : {0, -1, 255, options.bits}) {
    int mask = DisallowedOptions(pn, b);
    EXPECT_GE(mask, 0);
    EXPECT_LE(mask, 255);
  }
  int longest = MaxStroke(pn);
  EXPECT_TRUE(longest == 4 || longest == 6 || longest == 12 || longest == 16 || longest == 18 ||
              longest == 32)
      << longest;
  // Only the three smallest bores (or a mount that allows no options) refuse the wiper; a
  // text too short for a bore code is none of them.
  std::string bore = Chars(pn, 1, 4);
  bool smallBore = bore == "0313" || bore == "0438" || bore == "0563";
  // V mounts and the D1- mount refuse the wiper whatever the bore is.
  bool noOptions = PN(pn, 5) == 'V' || (PN(pn, 5) == 'D' && PN(pn, 7) == '-');
  EXPECT_EQ((DisallowedOptions(pn, 0) & kWiper) != 0, smallBore || noOptions);
}

// Keeps the part numbers that LoadCylinder reports, in order, so that a test can count the calls.
struct Recorder : CylinderListener {
  void RebuildCylinderList(const std::string& partNumber, const rlod&) override {
    seen.push_back(partNumber);
  }
  std::vector<std::string> seen;
};

TEST_F(HostilePartNumbers, GoThroughEveryPositionAndEveryRule) {
  for (const Hostile& h : kHostile) {
    SCOPED_TRACE(h.name);
    ExpectPositionsSafe(h.partNumber);
    ExpectGrammarSensible(h.partNumber, codes, h.bits);
  }
}

TEST_F(HostilePartNumbers, GoThroughTheCylinderLoads) {
  for (const Hostile& h : kHostile) {
    SCOPED_TRACE(h.name);
    rlod r;
    EXPECT_EQ(CheckCylinder(data, r, h.partNumber, h.bits), h.check);
    Recorder listener;
    // Set before the load, because the lengths read from the catalogue are multiplied by it: the
    // tube diameter of 1 becomes 25.4.
    r.UnitFactor = 25.4;
    EXPECT_EQ(LoadCylinder(data, r, h.partNumber, h.bits, &listener) == 0, h.loads);
    // The listener hears of the part number exactly once, also when the load fails.
    EXPECT_EQ(listener.seen, std::vector<std::string>{h.partNumber});
    if (h.loads) {
      EXPECT_EQ(r.TubeDiameter, 25.4);
    }
  }
}

TEST_F(HostilePartNumbers, GoThroughTheOtherReaders) {
  for (const Hostile& h : kHostile) {
    SCOPED_TRACE(h.name);
    const std::string& pn = h.partNumber;
    std::string notes = LeaderNotes(data, Chars(pn, 1, 7));
    EXPECT_TRUE(notes.empty() || notes == "0,1/8 NPT,3,Rod End") << notes;
    // Looked up by its whole text, a longer number that merely starts with 1500D01 must not find
    // that record.
    EXPECT_EQ(LeaderNotes(data, pn), pn == "1500D01" ? "0,1/8 NPT,3,Rod End" : "");
    EXPECT_EQ(ErrorText(data, pn), "");
    rlod r;
    // The empty text is expected to load a nut; no other row matches the key K1.
    EXPECT_EQ(LoadNut(data, r, pn), pn.empty());
    TextFile file = data.Open("CYLINFO1.DAT");
    std::string rest = FindRecord(file, pn);
    EXPECT_TRUE(rest.empty() || rest == "M1-15 M2-15 RTH") << rest;
    // The result is left unchecked, since here it matters only that the call returns.
    FindKeyLine(file, pn);

    // Texts that hold no note list or counted text are refused as bad data, never
    // read past their end.
    std::string list = pn;
    std::string text;
    int number = 0;
    try {
      // Number 99 marks the end of a list. The limit of 300 is above the longest text, 202
      // characters, so a reader that stops advancing fails the next check and does not hang the
      // test.
      for (int i = 0; i < 300 && number != 99; ++i)
        NextNote(list, number, text);
      EXPECT_EQ(number, 99);
      // Takes pn and not list, which NextNote has been given to change.
      NoteByNumber(3, pn);
    } catch (const DataError& e) {
      EXPECT_EQ(e.file(), "LEADERS1.DAT");
    }
    // A fresh copy, since CountedText gets the line by reference as well.
    std::string line = pn;
    try {
      CountedText(line, text);
    } catch (const DataError& e) {
      EXPECT_EQ(e.file(), "erLEADER.DAT");
    }
  }
}

}  // namespace
}  // namespace pistra
