#pragma once
// The dimension values of a drawing, for a lettered table beside it: each text of the
// dimension pen that is a length and nothing else (4.750, .63, 1.000Ø, R.25), with the point
// its text hangs from, in the order the drawing was built. Leader notes ("1/4 NPT",
// ".375 Wrench Flats", ".500Ø Rod") are words, not values, and are left out.

#include <string>
#include <vector>

#include "drawing/itemlist.h"

namespace pistra {

struct DimensionValue {
  enum class Kind { Length, Diameter, Radius };
  std::string value;  // the number as drawn, without Ø or R: "4.750", ".63", "120.7"
  Kind kind = Kind::Length;
  double x = 0, y = 0;  // the text's anchor, drawing units
};

std::vector<DimensionValue> DimensionValues(const itemlist& list);

// "A", "B", ... "Z", "AA", "AB", ...: the letter of the value at `index` (from 0).
std::string DimensionLetter(std::size_t index);

}  // namespace pistra
