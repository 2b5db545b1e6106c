/*
 * Pins down the grammar of part numbers with tables of texts and expected answers. PN and Chars
 * pick characters by position, counted from 1, and the length codes turn inches and sixteenths
 * into three characters and back. On these rest the cutting of options and extensions and the
 * rules on bore, mount, stroke and suffix. Most failures are told by a return value such as -1,
 * "?" or an error number; only a bad or absent option file raises DataError.
 */
#include "partnum/partnum.h"

#include <gtest/gtest.h>

#include <string>

#include "data/errors.h"
#include "support/tempdir.h"

namespace pistra {
namespace {

TEST(PartNumber, PositionsPastTheEndAreNoCharacter) {
  EXPECT_EQ(PN("1500D01-01A", 1), '1');
  EXPECT_EQ(PN("1500D01-01A", 7), '1');
  EXPECT_EQ(PN("1500D01-01A", 11), 'A');
  EXPECT_EQ(PN("1500D01-01A", 12), '\0');
  EXPECT_EQ(PN("1500D01-01A", 0), '\0');
  EXPECT_EQ(PN("", 1), '\0');
  struct Case {
    const char* text;
    int from;
    int count;
    const char* chars;
  };
  // clang-format off
  const Case cases[] = {
      {"1500D01-01A", 1,  4,  "1500"},
      {"1500D01-01A", 5,  3,  "D01"},
      {"1500D01-01A", 9,  -1, "01A"},
      {"1500D01-01A", 10, 5,  "1A"},
      {"1500D01-01A", 12, 3,  ""},
      {"1500D01-01A", 0,  2,  "15"},
      {"1500D01-01A", 3,  0,  ""},
      {"",            1,  7,  ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(Chars(c.text, c.from, c.count), c.chars) << c.text << " " << c.from;
  }
}

// The letters A to P stand for 0 to 15 sixteenths, so 02H is 2 + 7/16 = 2.4375 and 12P is 12 +
// 15/16 = 12.9375. Sixteenths are exact in binary, which is why plain equality works. Anything but
// two digits and such a capital letter gives -1.
TEST(LengthCode, DecodesTwoDigitsAndASixteenthsLetter) {
  struct Case {
    const char* code;
    double length;
  };
  // clang-format off
  const Case cases[] = {
      {"01A", 1},     {"02H", 2.4375}, {"12P", 12.9375}, {"00A", 0},
      {"01AXYZ", 1},  // characters after the third are ignored
      {"1Q", -1},     {"0A", -1},      {"01", -1},       {"", -1},
      {"01Q", -1},    {"01a", -1},     {"A1A", -1},      {"0-A", -1},
      {" 1A", -1},
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(DecodeLength(c.code), c.length) << c.code;
}

// The fraction is rounded to the nearest sixteenth: 0.03 is 0.48 of one and drops to A, 0.04 is
// 0.64 and rises to B. For 1.99 it comes to 15.84, which rounds to 16 and must carry into the
// inches, as no letter stands for 16. From 100 inches on the code has four characters, and
// DecodeLength does not read those.
TEST(LengthCode, EncodesInchesAndRoundedSixteenths) {
  struct Case {
    double length;
    const char* code;
  };
  // clang-format off
  const Case cases[] = {
      {2.4375, "02H"}, {12, "12A"},   {0, "00A"},     {0.5, "00I"},
      {0.03, "00A"},   {0.04, "00B"}, {100.0625, "100B"},
      {1.99, "02A"},   // the fraction rounds to a whole inch
      {9.98, "10A"},
      {-1, "00A"},     // not a length
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(EncodeLength(c.length), c.code) << c.length;
}

// A scroll position counts sixteenths: 34 is 2 times 16 plus 2, hence 02C. Positions below 0 are
// held at 0.
TEST(LengthCode, ScrollPositionsAndDecodingAgree) {
  struct Case {
    int position;
    const char* code;
  };
  // clang-format off
  const Case cases[] = {
      {34, "02C"}, {0, "00A"}, {15, "00P"}, {16, "01A"}, {1600, "100A"}, {-5, "00A"},
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(ScrollCode(c.position), c.code) << c.position;
  // Goes through each sixteenth below 40 inches, so the three functions cannot drift apart in one
  // letter or at a carry. ASSERT stops at the first mismatch to spare hundreds of repeats.
  for (int position = 0; position < 16 * 40; ++position) {
    std::string code = ScrollCode(position);
    ASSERT_EQ(DecodeLength(code), position / 16.0) << code;
    ASSERT_EQ(EncodeLength(position / 16.0), code) << position;
  }
}

// The whole text must be a bore code. A full part number gives "?", so the first four characters
// have to be cut off before the call.
TEST(BoreLetter, EveryBoreCodeAndNothingElse) {
  struct Case {
    const char* bore;
    const char* letter;
  };
  // clang-format off
  const Case cases[] = {
      {"0313", "H"}, {"0438", "J"}, {"0563", "B"}, {"0750", "C"}, {"0875", "D"}, {"1062", "E"},
      {"1250", "F"}, {"1500", "K"}, {"1750", "I"}, {"2000", "L"}, {"2500", "M"}, {"3000", "N"},
      {"0314", "?"}, {"1500D01", "?"}, {"150", "?"}, {"", "?"},
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(BoreLetter(c.bore), c.letter) << c.bore;
}

// Holds awkward lines on purpose: 07 twice, first with 0 bits, an empty line, a blank before the
// number, bits that are not a number, and a code without bits.
OptionCodes TestCodes() {
  OptionCodes codes;
  codes.lines = {"01-1", "02-2", "03-4", "05-8",  "13-5", "20-16",  "30-32", "50-64",
                 "07-0", "07-7", "",     "10- 3", "1A-9", "09-abc", "08"};
  return codes;
}

// The options start at character 13, or at 16 for a D1- mount, whose number also has a mid
// position. Without a further dash, up to three characters are an option code and more are an
// extension, so 1A gives 9 while 1A01A gives 0 bits. With a further dash the first piece is the
// code, whatever its length. Code 00 means no options and needs no line in the list; an unknown
// code gives -1.
TEST(OptionBits, CutsTheOptionCodeAndTheExtension) {
  OptionCodes codes = TestCodes();
  struct Case {
    const char* partNumber;
    int bits;
    const char* extension;
  };
  // clang-format off
  const Case cases[] = {
      {"1500D01-01A",              0,  ""},
      {"1500D01-02H-1A01A",        0,  "1A01A"},   // an extension without options
      {"1500D01-02H-05-2A00I",     8,  "2A00I"},
      {"1500D01-02H-13",           5,  ""},
      {"1500D01-02H-00-1A01A",     0,  "1A01A"},
      {"1500D01-02H-",             0,  ""},
      {"1500D01-02H-99",           -1, ""},
      {"1500D01-02H-5",            -1, ""},        // codes compare exactly
      {"1500D01-02H-07",           7,  ""},        // a line giving 0 does not end the walk
      {"1500D01-02H-10",           3,  ""},
      {"1500D01-02H-1A",           9,  ""},        // three characters or less: a code
      {"1500D01-02H-1A01A-2A",     -1, "2A"},
      {"1500D1-04A-02A",           0,  ""},        // options would start at character 16
      {"1500D1-04A-02A-13-2A00I",  5,  "2A00I"},
      {"1500D1-04A-02A-1A01A",     0,  "1A01A"},
  };
  // clang-format on
  for (const Case& c : cases) {
    OptionResult r = OptionBits(c.partNumber, codes);
    EXPECT_EQ(r.bits, c.bits) << c.partNumber;
    EXPECT_EQ(r.extension, c.extension) << c.partNumber;
  }
}

TEST(OptionBits, BitsThatAreNotWholeNameTheFileAndLine) {
  test::TempDir dir;
  dir.WriteLines("optcdes.dat", {"01-1", "02-2", "09-abc", "08"});
  OptionCodes codes = LoadOptionCodes(DataFolder(dir.path()));
  ASSERT_EQ(codes.lines.size(), 4u);
  // Loading accepts the bad lines, and code 02 is still found. The error comes only when a code
  // with unreadable bits is asked for.
  EXPECT_EQ(OptionBits("1500D01-01A-02", codes).bits, 2);
  struct Case {
    const char* partNumber;
    int line;
  };
  const Case cases[] = {{"1500D01-01A-09", 3}, {"1500D01-01A-08", 4}};
  for (const Case& c : cases) {
    try {
      OptionBits(c.partNumber, codes);
      ADD_FAILURE() << c.partNumber << ": no error raised";
    } catch (const DataError& e) {
      EXPECT_EQ(e.file(), "optcdes.dat");
      EXPECT_EQ(e.line(), c.line) << c.partNumber;
    }
  }
  // A folder without the option file fails at loading.
  test::TempDir empty;
  EXPECT_THROW(LoadOptionCodes(DataFolder(empty.path())), DataError);
}

TEST(ParseExtensions, RodAndThreadExtensionsInDrawingUnits) {
  struct Case {
    const char* extension;
    double factor;
    double rod;
    double thread;
  };
  // clang-format off
  const Case cases[] = {
      {"1A01A",     1,    1,     0},
      {"2A00I",     1,    0,     0.5},
      {"1201A00I",  1,    1,     0.5},
      {"1201A00I",  25.4, 25.4,  12.7},
      {"",          1,    0,     0},
      {"3A01A",     1,    0,     0},
      {"1AXYZ",     2,    -2,    0},   // the check refuses such a suffix before any build
  };
  // clang-format on
  for (const Case& c : cases) {
    rlod r;
    r.UnitFactor = c.factor;
    // Starts from a value no case expects, so an extension that is absent must be set to 0 and not
    // just left alone.
    r.Extension1A = r.Extension2A = 9;
    ParseExtensions(c.extension, r);
    EXPECT_EQ(r.Extension1A, c.rod) << c.extension;
    EXPECT_EQ(r.Extension2A, c.thread) << c.extension;
  }
}

// The list is read in steps of four characters. Its incomplete last group matches nothing, and
// neither does a code shorter than four.
TEST(IsOneOf, ComparesWholeCodesOfTheList) {
  EXPECT_TRUE(IsOneOf("03130438", "0313"));
  EXPECT_TRUE(IsOneOf("03130438", "0438"));
  EXPECT_FALSE(IsOneOf("03130438", "1304"));  // straddles two codes
  EXPECT_FALSE(IsOneOf("03130438", "0563"));
  EXPECT_FALSE(IsOneOf("03130438", ""));
  EXPECT_FALSE(IsOneOf("0313043", "043"));
}

// The mask holds the bits of the options that may not be chosen, and the bits already chosen add
// to it. For 1500D02 it starts as 64 | 128; with 2 chosen, 1 and 4 join it. Mount V01 refuses all
// eight, while D1- leaves only 128 free.
TEST(DisallowedOptions, BoreAndMountRules) {
  struct Case {
    const char* partNumber;
    int bits;
    int mask;
  };
  // clang-format off
  const Case cases[] = {
      {"0313D01",      0, 1 | 4 | 8 | 16 | 32 | 128},
      {"1500V01",      0, 255},
      {"1500D1-",      0, 127},
      {"1500D02",      0, 64 | 128},
      {"1500D02",      1, 2 | 64 | 128},          // bumpers exclude Viton
      {"1500D02",      4, 2 | 64 | 128},          // so does the magnet
      {"1500D02",      2, 1 | 4 | 64 | 128},      // and Viton both of them
      {"1500DG4",      0, 16 | 64 | 128},         // cushioned: no rotated ports
      {"1500R01",      0, 8 | 16 | 64 | 128},     // rod out
      {"2000D02",      0, 8 | 64 | 128},
      {"0563D01-01A",  0, 8 | 16 | 32 | 128},
      {"0438D01",      0, 1 | 4 | 8 | 16 | 32 | 128},
      {"1500S01",      0, 8 | 16 | 128},          // nose mount: side ports allowed
      {"",             0, 8 | 16 | 64 | 128},
      {"1",            0, 8 | 16 | 64 | 128},     // too short for a bore code: no bore rule
      {"031",          2, 1 | 4 | 8 | 16 | 64 | 128},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(DisallowedOptions(c.partNumber, c.bits), c.mask) << c.partNumber << " " << c.bits;
  }
}

// A length below 0 is a missing one. The bits are compared as a whole: 1, 4 and 5 each have their
// own length, while 3 reports nothing missing although it contains bit 1.
TEST(OptionLengthMissing, OnlyTheBumperAndMagnetCombinations) {
  rlod r;
  r.OptionLength1 = -1;
  r.OptionLength4 = 0.5;
  r.OptionLength5 = -2;
  struct Case {
    int bits;
    bool missing;
  };
  const Case cases[] = {{1, true}, {4, false}, {5, true}, {3, false}, {0, false}, {-1, false}};
  for (const Case& c : cases)
    EXPECT_EQ(OptionLengthMissing(c.bits, r), c.missing) << c.bits;
  r.OptionLength4 = -0.1;
  EXPECT_TRUE(OptionLengthMissing(4, r));
}

// The order of the rules decides the answer. Bore 0313 allows 4 inches with mount D01 but 32 with
// V01, and S01 allows 6 at bore 1500 but 4 at 2000. An empty text still gets a limit, 6.
TEST(MaxStroke, LaterRulesReplaceEarlierOnes) {
  struct Case {
    const char* partNumber;
    int inches;
  };
  // clang-format off
  const Case cases[] = {
      {"1500D02", 32}, {"0313D01", 4},  {"2000S01", 4},  {"0750DG2", 12},
      {"0750DG2-04A", 12}, {"1500D1-", 16}, {"1500S01", 6}, {"1500D01", 12},
      {"0563D02", 12},      // not above 0563
      {"0750D04", 32},      {"2000D02", 32}, {"1500V01", 32}, {"1500DT1", 18},
      {"0313V01", 32},      {"", 6},
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(MaxStroke(c.partNumber), c.inches) << c.partNumber;
}

// In 1500D1-04A-02A the first dash belongs to the mount, and the stroke 04A follows it directly.
// The 02A after the second dash is the mid position and is not read here.
TEST(StrokeOf, TheLengthCodeAfterTheFirstDash) {
  struct Case {
    const char* partNumber;
    double stroke;
  };
  // clang-format off
  const Case cases[] = {
      {"1500D01-01A", 1}, {"1500D1-04A-02A", 4}, {"1500D01-02H-05", 2.4375},
      {"1500D01", -1},    {"1500D01-XYZ", -1},   {"1500D01-0", -1},
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(StrokeOf(c.partNumber), c.stroke) << c.partNumber;
}

// A rod extension may reach 12 inches and a thread extension 2, both included, so 1A12A passes and
// 1A12B, a sixteenth longer, gives 11. An unreadable length gives 10, a wrong start or size 4. The
// eighth character is looked at before the size: 1A01A0030 has nine characters and still gives 12.
TEST(CheckExtension, ErrorNumbersOfTheSuffix) {
  struct Case {
    const char* extension;
    int error;
  };
  // clang-format off
  const Case cases[] = {
      {"",          0},  {"1A01A",     0},  {"1A12A",     0},  {"2A02A",   0},
      {"1201A02A",  0},
      {"1A13A",     11}, {"1A12B",     11}, {"2A03A",     11}, {"2A02B",   11},
      {"1202A03A",  11}, {"1213A01A",  11},
      {"1AXYZ",     10}, {"1201AXYZ",  10},
      {"12A01A02A", 4},  {"1A01",      4},  {"3A01A",     4},  {"1A01A02A", 4},
      {"1201A0A3",  12},  // an eighth character "3" marks error 12
      {"1A01A0030", 12},
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(CheckExtension(c.extension), c.error) << c.extension;
}

// Ties round away from zero: 0.125 is exact in binary and becomes .13 with two decimals. Zero
// loses its only digit as a leading zero, so its text is empty.
TEST(FormatDecimals, NoLeadingZeroNoTrailingZeros) {
  struct Case {
    int count;
    double value;
    const char* text;
  };
  // clang-format off
  const Case cases[] = {
      {3, 0.375, ".375"}, {3, 1.25, "1.25"}, {3, 2, "2"}, {2, 0.125, ".13"},
      {0, 2.6, "3"},      {3, 0, ""},        {3, -0.5, "-.5"},
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(FormatDecimals(c.count, c.value), c.text) << c.value;
}

}  // namespace
}  // namespace pistra
