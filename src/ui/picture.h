#pragma once
// Pictures of a drawing for people without the desktop program: the whole chain zoomed to
// its extents and drawn by the same renderer as the window. PNG and SVG look like the window
// (black background, white outlines, blue hidden lines, green dimensions); PDF looks like a
// printed page (black pens on white, blue dashes, green arrow fill).

#include <filesystem>

#include "drawing/itemlist.h"

namespace pistra {

enum class PictureFormat { Png, Svg, Pdf };

// Size of pictures when the caller names none.
inline constexpr int kDefaultPictureWidth = 1600;
inline constexpr int kDefaultPictureHeight = 1000;

// Writes the drawing to `file` (width x height pixels; for PDF the page has that aspect and
// the drawing is fitted as the printer would fit it). The list's own view is left unchanged.
// The picture goes to a temporary file beside `file` that is renamed into place; any failure
// raises OutputError naming the path and the reason, leaving an existing file as it was.
void WritePicture(const itemlist& list, const std::filesystem::path& file, PictureFormat fmt,
                  int width, int height, bool showDimensions);

}  // namespace pistra
