/*
 * Filters a drawing's dimension texts down to bare numbers, taking off one diameter or radius mark
 * before the check, and letters positions in that list.
 */
#include "drawing/dimvalues.h"

namespace pistra {

namespace {

bool IsNumber(std::string_view text) {
  bool digit = false, point = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      digit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  // At least one digit is required, so an empty text or a lone point is no number.
  return digit;
}

}  // namespace

std::vector<DimensionValue> DimensionValues(const itemlist& list) {
  std::vector<DimensionValue> values;
  for (const pdwgitem& e : list) {
    if (e.kind != kText || BasePen(e.pen) != kDimensionPen || e.catalogueNote) continue;
    std::string_view text = e.text;
    DimensionValue v;
    if (!text.empty() && text.back() == kDiameterSign[0]) {
      v.kind = DimensionValue::Kind::Diameter;
      text.remove_suffix(1);
    } else if (!text.empty() && text.front() == 'R') {
      v.kind = DimensionValue::Kind::Radius;
      text.remove_prefix(1);
    }
    if (!IsNumber(text)) continue;
    v.value = std::string(text);
    v.x = e.x1;
    v.y = e.y1;
    values.push_back(v);
  }
  return values;
}

std::string DimensionLetter(std::size_t index) {
  std::string letters;
  std::size_t n = index + 1;
  while (n > 0) {
    // Letters have no zero digit, hence the decrement each round: index 26 gives n = 27, then 'A',
    // n = 1, 'A' again: "AA".
    --n;
    letters.insert(letters.begin(), static_cast<char>('A' + n % 26));
    n /= 26;
  }
  return letters;
}

}  // namespace pistra
