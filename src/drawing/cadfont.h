#pragma once
// The widths of texts as a CAD program sets the CAD DXF's TEXT entities: in the text style's
// font (Arial, or its metric-compatible stand-in), scaled so that the entity's height is the
// height of a capital letter, times the style's width factor. The DXF writer sizes the title
// block's frame and the header's extents by these, so neither is overrun in the program.

#include <string_view>

namespace pistra {

// The text style's font file and width factor, as the CAD DXF's STYLE table names them.
inline constexpr const char* kCadFontFile = "arial.ttf";
inline constexpr double kCadWidthFactor = 1.0;

// The width of `text` (Windows-1252 bytes; the "%%C" control code counts as the diameter sign
// it shows) written as a TEXT `height` high.
double CadTextWidth(std::string_view text, double height);

// How far below its baseline a TEXT `height` high may reach (descenders of g, p, y, ...).
double CadTextDescent(double height);

}  // namespace pistra
