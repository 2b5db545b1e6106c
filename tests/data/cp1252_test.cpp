// Catalogue bytes as the UTF-8 that JSON answers and the batch manifest carry.

#include "data/cp1252.h"

#include <gtest/gtest.h>

#include <string>

namespace pistra {
namespace {

TEST(Cp1252, BytesBecomeTheirCharactersInUtf8) {
  // clang-format off
  struct Case { unsigned char byte; std::string utf8; bool undefined; };
  const Case cases[] = {
      {'A',  "A",            false},
      {0xD8, "\xC3\x98",     false},  // the diameter sign
      {0xB0, "\xC2\xB0",     false},  // degree sign, Latin-1 range
      {0x80, "\xE2\x82\xAC", false},  // euro sign, from the 0x80-0x9F table
      {0x96, "\xE2\x80\x93", false},  // en dash
      {0x81, "\xC2\x81",     true},   // undefined: the C1 control of the same value
      {0x9D, "\xC2\x9D",     true},
      {0xFF, "\xC3\xBF",     false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    const std::uint32_t cp = Cp1252CodePoint(c.byte);
    std::string out;
    AppendUtf8(out, cp);
    EXPECT_EQ(out, c.utf8);
    EXPECT_EQ(Cp1252Undefined(cp), c.undefined);
  }
}

}  // namespace
}  // namespace pistra
