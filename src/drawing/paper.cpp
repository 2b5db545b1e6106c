/*
 * Turns option names into backgrounds and papers, papers into landscape sheet sizes, and a
 * drawing's size into the first standard scale that fits.
 */
#include "drawing/paper.h"

namespace pistra {

std::optional<Background> BackgroundByName(std::string_view name) {
  if (name == "white") return Background::White;
  if (name == "black") return Background::Black;
  return std::nullopt;
}

// Matching is exact and case-sensitive; "auto" is not accepted and gives nullopt like an unknown
// name.
std::optional<Paper> PaperByName(std::string_view name) {
  if (name == "a4") return Paper::A4;
  if (name == "a3") return Paper::A3;
  if (name == "letter") return Paper::Letter;
  if (name == "tabloid") return Paper::Tabloid;
  if (name == "fit") return Paper::Fit;
  return std::nullopt;
}

SheetSize SheetOf(Paper paper, int units) {
  // Auto is replaced before the switch, so only Fit reaches the empty 0 x 0 size.
  if (paper == Paper::Auto) paper = units == 0 ? Paper::Letter : Paper::A4;
  switch (paper) {
    case Paper::A4:
      return {297, 210};
    case Paper::A3:
      return {420, 297};
    case Paper::Letter:
      return {279.4, 215.9};
    case Paper::Tabloid:
      return {431.8, 279.4};
    case Paper::Auto:
    case Paper::Fit:
      break;
  }
  return {};
}

std::string DrawingScale::text() const {
  return "SCALE " + std::to_string(paper) + ":" + std::to_string(drawing);
}

namespace {
// Must stay in descending order, since ChooseScale returns the first entry that fits.
constexpr DrawingScale kScales[] = {{10, 1}, {5, 1}, {2, 1},  {1, 1},  {1, 2},
                                    {1, 5},  {1, 10}, {1, 20}, {1, 50}, {1, 100}};
}  // namespace

std::span<const DrawingScale> StandardScales() {
  return kScales;
}

std::optional<DrawingScale> ChooseScale(double width, double height, double areaWidth,
                                        double areaHeight) {
  // Negated so that NaN is refused along with negative sizes.
  if (!(width >= 0) || !(height >= 0)) return std::nullopt;
  for (const DrawingScale& s : kScales) {
    // For 300 x 100 in an area of 277 x 190, 1:1 is too wide and 1:2 gives 150 x 50, so 1:2 is
    // returned.
    if (width * s.factor() <= areaWidth && height * s.factor() <= areaHeight) return s;
  }
  return std::nullopt;
}

}  // namespace pistra
