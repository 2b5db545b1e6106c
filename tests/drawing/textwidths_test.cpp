// Text extents measured once per font and string, in a cache of bounded size.

#include "drawing/textwidths.h"

#include <gtest/gtest.h>

#include <string>

namespace pistra {
namespace {

TEST(TextWidths, MeasuresEachFontAndStringOnce) {
  TextWidths cache;
  int measured = 0;
  const auto measure = [&](int width) {
    return [&measured, width] {
      ++measured;
      return MeasuredText{width, 10, 8};
    };
  };
  EXPECT_EQ(cache.Get("svg 16", "4.750", measure(40)).width, 40);
  EXPECT_EQ(cache.Get("svg 16", "4.750", measure(99)).width, 40);  // the first measure holds
  EXPECT_EQ(cache.Get("svg 17", "4.750", measure(43)).width, 43);  // another size, another text
  EXPECT_EQ(cache.Get("svg 16", "4.75", measure(35)).width, 35);
  // A font name that ends where a text begins is not the same key.
  EXPECT_EQ(cache.Get("svg 1", "64.750", measure(50)).width, 50);
  EXPECT_EQ(measured, 4);
  EXPECT_EQ(cache.misses(), 4u);
  EXPECT_EQ(cache.size(), 4u);
}

TEST(TextWidths, StartsAgainOnceFull) {
  TextWidths cache;
  for (std::size_t i = 0; i < TextWidths::kLimit + 10; ++i) {
    cache.Get("svg 16", std::to_string(i), [] { return MeasuredText{1, 1, 1}; });
  }
  EXPECT_LE(cache.size(), TextWidths::kLimit);
  EXPECT_EQ(cache.misses(), TextWidths::kLimit + 10);
}

}  // namespace
}  // namespace pistra
