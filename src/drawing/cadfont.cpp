/*
 * Adds up each byte's advance in whole font units, then scales the sum so that the font's capital
 * height becomes the requested height.
 */
#include "drawing/cadfont.h"

namespace pistra {

namespace {

#include "drawing/cadfont_widths.inc"

constexpr unsigned char kDiameterByte = 0xD8;

}  // namespace

double CadTextWidth(std::string_view text, double height) {
  long units = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The three bytes of "%%C" count as one advance; a cut-off "%%" at the end is measured as
    // plain percent signs.
    if (c == '%' && i + 2 < text.size() && text[i + 1] == '%' &&
        (text[i + 2] == 'C' || text[i + 2] == 'c')) {
      c = kDiameterByte;
      i += 2;
    }
    units += kCadFontAdvance[c];
  }
  return static_cast<double>(units) / kCadFontCapHeight * height * kCadWidthFactor;
}

double CadTextDescent(double height) {
  return static_cast<double>(kCadFontDescent) / kCadFontCapHeight * height;
}

}  // namespace pistra
