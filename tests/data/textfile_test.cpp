/*
 * Checks the layer under the readers: text read by number or by line, the quoting of bad text in
 * messages, the folder that opens files by name and caches them, and the printing of numbers.
 * Numbers and lines move one shared position in the file, so the order of mixed calls matters. A
 * token that is no number throws a DataError with the file's name and line, while reading past the
 * end gives 0 or an empty line.
 */
#include "data/textfile.h"

#include <gtest/gtest.h>

#include "data/datafolder.h"
#include "data/errors.h"
#include "data/format.h"
#include "support/tempdir.h"

namespace pistra {
namespace {

TextFile Text(const std::string& s) {
  return TextFile("T.DAT", std::make_shared<const std::string>(s));
}

TEST(TextFile, NumbersRunAcrossLineEndsAndReadZeroAtTheEnd) {
  TextFile f = Text("1.5 -2\r\n.25 3e2\r\n+4\r\n");
  EXPECT_EQ(f.ReadNumber(), 1.5);
  EXPECT_EQ(f.ReadNumber(), -2);
  EXPECT_EQ(f.ReadNumber(), 0.25);
  EXPECT_EQ(f.ReadNumber(), 300);
  EXPECT_EQ(f.Line(), 2);
  EXPECT_EQ(f.ReadNumber(), 4);
  EXPECT_EQ(f.ReadNumber(), 0);
  // Zero comes back however often the end is read, so only Eof can tell it from a 0 in the file.
  EXPECT_EQ(f.ReadNumber(), 0);
  EXPECT_TRUE(f.Eof());
}

TEST(TextFile, ANonNumberNamesFileLineAndToken) {
  TextFile f = Text("1 2\r\n3 abc 4\r\n");
  f.ReadNumber();
  f.ReadNumber();
  f.ReadNumber();
  try {
    f.ReadNumber();
    FAIL() << "no error raised";
  } catch (const DataError& e) {
    EXPECT_EQ(e.file(), "T.DAT");
    EXPECT_EQ(e.line(), 2);
    EXPECT_NE(std::string(e.what()).find("'abc'"), std::string::npos);
  }
}

// A token of more than 64 characters is no number: reading on from its middle would shift
// every later value of the record by one. It is refused at its line, quoted short.
TEST(TextFile, ATokenLongerThanSixtyFourCharactersIsADataError) {
  const std::string zeros64(64, '0');
  // 63 zeros and a 3 make 64 characters, the longest token accepted. Reading 2 next shows that it
  // was consumed whole.
  TextFile ok = Text("1\r\n" + std::string(63, '0') + "3 2\r\n");
  EXPECT_EQ(ok.ReadNumber(), 1);
  EXPECT_EQ(ok.ReadNumber(), 3);
  EXPECT_EQ(ok.ReadNumber(), 2);
  // A reader that stopped after 64 characters would take the zeros as 0 and then 3.75 as the next
  // value.
  for (const std::string& token : {zeros64 + "3.75", std::string(100000, '7')}) {
    SCOPED_TRACE(token.size());
    TextFile f = Text("1\r\n2 " + token + " 5\r\n");
    f.ReadNumber();
    f.ReadNumber();
    try {
      f.ReadNumber();
      ADD_FAILURE() << "no error raised";
    } catch (const DataError& e) {
      EXPECT_EQ(e.file(), "T.DAT");
      EXPECT_EQ(e.line(), 2);
      EXPECT_LT(std::string(e.what()).size(), 200u) << "the token is quoted short";
    }
  }
}

// At most 32 characters are quoted, and the dots that mark a cut stand outside the quotes. Bytes
// above 0x7F, such as 0xD8, pass unchanged.
TEST(Excerpt, QuotesAShortPieceWithControlBytesEscaped) {
  struct Case {
    std::string text;
    std::string quoted;
  };
  // clang-format off
  const Case cases[] = {
      {"abc",                         "'abc'"},
      {"",                            "''"},
      {std::string("a\0b\r\n\x1B[2J", 9), "'a\\x00b\\x0D\\x0A\\x1B[2J'"},
      {"\xD8 12.5\x7F",               "'\xD8 12.5\\x7F'"},
      {std::string(1000000, 'x'),     "'" + std::string(32, 'x') + "'..."},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(Excerpt(c.text), c.quoted);
  }
  // A message never carries a raw control byte, wherever it came from.
  const DataError e("F.DAT", 3, std::string("bad \0 value\r\n", 13));
  EXPECT_EQ(std::string(e.what()), "F.DAT, line 3: bad \\x00 value\\x0D\\x0A");
}

TEST(TextFile, LinesAfterANumberGiveTheRestOfTheLine) {
  TextFile f = Text("KEY one\r\n5 tail\r\nlast");
  EXPECT_EQ(f.ReadLine(), "KEY one");
  EXPECT_EQ(f.ReadNumber(), 5);
  // The blank after the 5 is still there, because a number takes nothing beyond its own token.
  EXPECT_EQ(f.ReadLine(), " tail");
  // The last line needs no line end to be read whole.
  EXPECT_EQ(f.ReadLine(), "last");
  EXPECT_TRUE(f.Eof());
  EXPECT_EQ(f.ReadLine(), "");
  f.Reset();
  EXPECT_EQ(f.ReadLine(), "KEY one");
}

TEST(TextFile, RefusesWhatIsNotANumber) {
  // The C library's strtod would take "0x10", "nan" and "inf", and 1e999 overflows a double; all
  // of them must be refused here.
  for (const char* bad : {"-", "+-1", "1.2.3", "1,5", "0x10", "nan", "inf", "1e999"}) {
    double v = 0;
    EXPECT_FALSE(ParseNumber(bad, v)) << bad;
  }
  long n = 0;
  EXPECT_FALSE(ParseInteger("2.5", n));
  EXPECT_TRUE(ParseInteger("-12", n));
  EXPECT_EQ(n, -12);
}

TEST(DataFolder, MissingFileNamesFileAndFolder) {
  test::TempDir dir;
  DataFolder data(dir.path());
  try {
    data.Open("CYLINFO1.DAT");
    FAIL() << "no error raised";
  } catch (const DataError& e) {
    EXPECT_EQ(e.file(), "CYLINFO1.DAT");
    EXPECT_NE(std::string(e.what()).find(dir.path().string()), std::string::npos);
  }
}

TEST(DataFolder, FindsAFileWhoseNameDiffersInCaseAndSeesItChange) {
  test::TempDir dir;
  dir.WriteLines("Vacc.dat", {"1"});
  DataFolder data(dir.path());
  EXPECT_EQ(data.Open("vacc.DAT").ReadNumber(), 1);
  dir.WriteLines("Vacc.dat", {"22"});  // a different size: the cached copy is dropped
  EXPECT_EQ(data.Open("vacc.DAT").ReadNumber(), 22);
}

TEST(DataFolder, SeesAFileReplacedByOneOfTheSameSizeAndTime) {
  test::TempDir dir;
  dir.WriteLines("NUT.DAT", {"11"});
  DataFolder data(dir.path());
  EXPECT_EQ(data.Open("NUT.DAT").ReadNumber(), 11);
  // Same length, same modification time: only the renamed-in file's identity differs.
  const auto stamp = std::filesystem::last_write_time(dir / "NUT.DAT");
  // Written under another name and renamed over the old file, since rewriting the old one in place
  // could keep its identity.
  dir.WriteLines("NUT.new", {"22"});
  std::filesystem::last_write_time(dir / "NUT.new", stamp);
  std::filesystem::rename(dir / "NUT.new", dir / "NUT.DAT");
  EXPECT_EQ(data.Open("NUT.DAT").ReadNumber(), 22);
}

struct PictureCase {
  double value;
  bool leadingZero;
  int minDecimals, maxDecimals;
  const char* text;
};

TEST(Format, Pictures) {
  // clang-format off
  const PictureCase cases[] = {
    {1.5, true, 0, 6, "1.5"},         {2.0, true, 0, 6, "2"},
    {0.1234567, true, 0, 6, "0.123457"}, {-0.25, true, 0, 6, "-0.25"},
    {-0.0000001, true, 0, 6, "0"},    {89.9999996, true, 0, 6, "90"},
    {0.375, false, 0, 3, ".375"},     {1.25, false, 0, 3, "1.25"},
    {0.0, false, 0, 3, ""},           {0.5, false, 3, 3, ".500"},
    {0.0625, true, 3, 3, "0.063"},    {12.0, false, 3, 3, "12.000"},
  };
  // clang-format on
  for (const auto& c : cases) {
    // A value that rounds to zero loses its sign, and zero without a leading zero or fixed
    // decimals prints as nothing. 0.0625 is an exact tie and goes up to 0.063, where printf would
    // normally round to the even 0.062.
    EXPECT_EQ(FormatPicture(c.value, c.leadingZero, c.minDecimals, c.maxDecimals), c.text)
        << c.value;
  }
  // The width counts the whole text, sign and point included, and blanks fill the left: "-1.50"
  // has 5 characters and gets one blank for a width of 6.
  EXPECT_EQ(FormatWidth(0, 7, 3), "  0.000");
  EXPECT_EQ(FormatWidth(-1.5, 6, 2), " -1.50");
}

}  // namespace
}  // namespace pistra
