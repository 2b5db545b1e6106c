// The values a lettered dimension table lists: numbers of the dimension pen, not notes.

#include "drawing/dimvalues.h"

#include <gtest/gtest.h>

namespace pistra {
namespace {

TEST(DimensionValues, NumbersOfTheDimensionPenOnly) {
  itemlist list;
  AddText(list, "4.750", kDimensionPen, 1, 2, 17, 0.1);
  AddText(list, "1.000\xD8", kDimensionPen + 10, 3, 4, 17, 0.1);  // a pen of 10 more is pen 2
  AddText(list, "R.25", kDimensionPen, 5, 6, 17, 0.1);
  AddText(list, ".500\xD8 Rod", kDimensionPen, 0, 0, 16, 0.1);     // words: a note
  AddText(list, ".375 Wrench Flats", kDimensionPen, 0, 0, 16, 0.1);
  AddText(list, "1500D01-01A", kPrimaryPen, 0, 0, 17, 0.1);         // the title
  AddText(list, "25", kPrimaryPen, 0, 0, 17, 0.1);                  // not the dimension pen
  AddText(list, "1.2.3", kDimensionPen, 0, 0, 17, 0.1);
  AddText(list, ".", kDimensionPen, 0, 0, 17, 0.1);
  AddText(list, ".100", kDimensionPen, 0, 0, 16, 0.1)->catalogueNote = true;
  const std::vector<DimensionValue> values = DimensionValues(list);
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0].value, "4.750");
  EXPECT_EQ(values[0].kind, DimensionValue::Kind::Length);
  EXPECT_EQ(values[0].x, 1);
  EXPECT_EQ(values[0].y, 2);
  EXPECT_EQ(values[1].value, "1.000");
  EXPECT_EQ(values[1].kind, DimensionValue::Kind::Diameter);
  EXPECT_EQ(values[2].value, ".25");
  EXPECT_EQ(values[2].kind, DimensionValue::Kind::Radius);
}

TEST(DimensionValues, LettersRunOnPastZ) {
  const std::pair<std::size_t, const char*> cases[] = {
      {0, "A"}, {1, "B"}, {25, "Z"}, {26, "AA"}, {27, "AB"}, {51, "AZ"}, {52, "BA"}, {701, "ZZ"},
      {702, "AAA"}};
  for (const auto& [index, letter] : cases) EXPECT_EQ(DimensionLetter(index), letter) << index;
}

}  // namespace
}  // namespace pistra
