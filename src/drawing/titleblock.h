#pragma once
// The title block of a drawing that leaves the program as a document (PNG, SVG, PDF, CAD
// DXF): what the part is, in which units its numbers are, where the rod stands, which
// catalogue it was drawn from and at what scale. The block is described and laid out here,
// free of any canvas, so the renderer and the DXF writer draw the same boxes and lines.

#include <functional>
#include <string>
#include <vector>

namespace pistra {

inline constexpr const char* kInchesNote = "DIMENSIONS IN INCHES";
inline constexpr const char* kMillimetresNote = "DIMENSIONS IN MILLIMETRES";
inline constexpr const char* kNotToScale = "NOT TO SCALE";

struct TitleBlock {
  std::string partNumber;
  std::vector<std::string> description;  // the part in words, a line each
  std::string units;                     // kInchesNote or kMillimetresNote
  std::string rodPosition;               // "ROD RETRACTED", ...; empty for an accessory
  std::string maker;                     // "Brevik Actuator"
  std::string catalogue;                 // the catalogue's name
  std::string revision;                  // the catalogue's revision
  std::string scale;                     // "SCALE 1:2", kNotToScale; empty off paper
  std::string language = "en";           // of the revision and scale words (titlewords.h)
};

// The block laid out in units of the normal text height, the origin at its lower left corner,
// y up. Texts are placed by their top left corner.
struct TitleText {
  double x = 0, top = 0, height = 1;
  std::string text;
};
struct TitleLine {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
struct TitleLayout {
  double width = 0, height = 0;
  std::vector<TitleLine> lines;  // the frame and the rules between its groups
  std::vector<TitleText> texts;
};

// The width of a text `height` units high, in the same units, as the target will draw it.
using TextWidth = std::function<double(const std::string& text, double height)>;

// The rows from top to bottom: the part number (larger), the description, units and rod
// position, maker and catalogue, revision, scale. A box as wide as the widest row needs and
// no wider than `maxWidth` (rows that would be wider are cut short with "...").
TitleLayout LayOutTitleBlock(const TitleBlock& block, const TextWidth& textWidth,
                             double maxWidth);

// An estimate of a text's width for targets that cannot measure (DXF): `charWidth` text
// heights per character.
TextWidth EstimatedWidth(double charWidth);

}  // namespace pistra
