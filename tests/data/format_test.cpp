// The binary-rounding formatter against the digit-by-digit one it replaces on the hot path:
// every picture the drawings use, over values chosen to sit on and beside rounding halves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "data/format.h"

namespace pistra {
namespace {

struct Picture {
  bool leadingZero;
  int minDecimals;
  int maxDecimals;
};

const Picture kPictures[] = {
    {true, 0, 6},   // "0.######", every DXF coordinate
    {false, 0, 2},  // "#.##"
    {false, 0, 4},  // "#.####"
    {false, 3, 3},  // "#.000"
    {true, 3, 3},   // "0.000"
    {true, 0, 0},   // whole numbers
    {true, 1, 9},   // widest the binary path takes
    {true, 0, 12},  // beyond it: the digit-by-digit path alone
};

std::vector<double> Values() {
  std::vector<double> v = {
      0.0,
      -0.0,
      0.5,
      -0.5,
      1.5,
      2.5,
      -2.5,
      0.0625,
      -0.0625,
      0.125,
      0.0005,
      0.0015,
      0.00005,
      0.0000005,
      -0.0000005,
      0.0000015,
      0.00000049,
      0.00000051,
      1e-7,
      -1e-7,
      1e-12,
      -1e-300,
      5e-324,
      0.1,
      0.2,
      0.3,
      1.0 / 3,
      2.0 / 3,
      0.999999,
      0.9999995,
      0.99999949,
      9.9999995,
      123.4565,
      123.4575,
      1.0005,
      2.675,
      1.005,
      1.015,
      1.025,
      12.3456785,
      99.5,
      999999.5,
      1e6,
      123456789.123456,
      999999999.9999995,
      1e9,
      -1e9,
      4e15,
      1e16,
      1e22,
      -1.7e308,
      std::numeric_limits<double>::max(),
      std::numeric_limits<double>::infinity(),
      -std::numeric_limits<double>::infinity(),
      57.29577951,
      25.4,
      0.03937007874,
  };
  // Halves of every last decimal place, both signs, and the doubles on either side of them.
  for (int places = 0; places <= 9; ++places) {
    const double unit = std::pow(10.0, -places);
    for (int k : {0, 1, 2, 3, 7, 12, 99, 1234, 99999}) {
      const double half = (k + 0.5) * unit;
      for (double x : {half, std::nextafter(half, 0.0), std::nextafter(half, 1e300)}) {
        v.push_back(x);
        v.push_back(-x);
      }
    }
  }
  // Coordinates as drawings hold them: millimetres and inches with up to ten decimals, the same
  // numbers on every run.
  std::mt19937_64 random(20261215);
  std::uniform_real_distribution<double> size(-2000.0, 2000.0);
  std::uniform_int_distribution<int> digits(0, 10);
  for (int i = 0; i < 20000; ++i) {
    const double x = size(random);
    const double step = std::pow(10.0, digits(random));
    v.push_back(x);
    v.push_back(std::round(x * step) / step);  // a short decimal, often on a half
  }
  return v;
}

TEST(Format, BinaryRoundingWritesTheDigitByDigitText) {
  const std::vector<double> values = Values();
  for (const Picture& p : kPictures) {
    for (double x : values) {
      SCOPED_TRACE(testing::Message()
                   << "value " << std::hexfloat << x << " picture " << p.leadingZero << ","
                   << p.minDecimals << "," << p.maxDecimals);
      const std::string expected =
          detail::FormatPictureByDigits(x, p.leadingZero, p.minDecimals, p.maxDecimals);
      ASSERT_EQ(FormatPicture(x, p.leadingZero, p.minDecimals, p.maxDecimals), expected);
      std::string appended = "x";
      AppendPicture(appended, x, p.leadingZero, p.minDecimals, p.maxDecimals);
      ASSERT_EQ(appended, "x" + expected);
      if (p.minDecimals == p.maxDecimals && p.leadingZero) {
        ASSERT_EQ(FormatFixed(x, p.maxDecimals), detail::FormatFixedByDigits(x, p.maxDecimals));
      }
    }
  }
}

TEST(Format, RoundsHalvesOfTheWrittenDecimalAwayFromZero) {
  struct Case {
    double value;
    int decimals;
    const char* fixed;
    const char* dxf;
  };
  const Case cases[] = {
      {0.0625, 3, "0.063", "0.0625"},
      {-0.0625, 3, "-0.063", "-0.0625"},
      {2.5, 0, "3", "2.5"},
      {-0.0000005, 6, "-0.000001", "-0.000001"},
      {0.00000049, 6, "0.000000", "0"},
      {-0.00000049, 2, "0.00", "0"},
      {0.9999995, 6, "1.000000", "1"},
      {123456.1234565, 6, "123456.123457", "123456.123457"},
      {1e-300, 6, "0.000000", "0"},
      {-1e22, 1, "-10000000000000000000000.0", "-10000000000000000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(FormatFixed(c.value, c.decimals), c.fixed);
    std::string dxf;
    AppendDxf(dxf, c.value);
    EXPECT_EQ(dxf, c.dxf);
  }
}

}  // namespace
}  // namespace pistra

namespace pistra {
namespace {

// Millimetres shown to people: two decimals, a half rounded away from zero, from the exact
// length, not from a binary product with 25.4 (5.875 * 25.4 is 149.22499... in binary).
TEST(Format, MillimetresFromTheExactLength) {
  struct Case {
    double inches;
    const char* mm;
  };
  for (const Case& c : {Case{5.875, "149.23"}, Case{-5.875, "-149.23"}, Case{1, "25.40"},
                        Case{0, "0.00"}, Case{2.125, "53.98"}, Case{0.0625, "1.59"},
                        Case{2.4375, "61.91"}, Case{0.09375, "2.38"}, Case{12, "304.80"}}) {
    SCOPED_TRACE(c.inches);
    EXPECT_EQ(MillimetresText(c.inches), c.mm);
  }
  struct Text {
    const char* inches;
    const char* mm;  // nullptr: no decimal length
  };
  for (const Text& t : {Text{".175", "4.45"}, Text{".100", "2.54"}, Text{".150", "3.81"},
                        Text{"1.5", "38.10"}, Text{"0.0005", "0.01"}, Text{"5.875", "149.23"},
                        Text{"10.", "254.00"}, Text{"1/4", nullptr}, Text{".", nullptr},
                        Text{"1.2.3", nullptr}, Text{"-.5", nullptr}, Text{"UNF", nullptr},
                        Text{"", nullptr}, Text{"1", nullptr}}) {
    SCOPED_TRACE(t.inches);
    const std::optional<std::string> mm = MillimetresFromDecimalInches(t.inches);
    if (t.mm == nullptr) {
      EXPECT_FALSE(mm.has_value()) << *mm;
    } else {
      ASSERT_TRUE(mm.has_value());
      EXPECT_EQ(*mm, t.mm);
    }
  }
}

}  // namespace
}  // namespace pistra
