#pragma once
// Pictures of a drawing for people without the desktop program: the whole chain zoomed to
// its extents and drawn by the same renderer as the window. PNG and SVG look like the window
// (black background, white outlines, blue hidden lines, green dimensions); PDF looks like a
// printed page (black pens on white, blue dashes, green arrow fill).

#include <filesystem>
#include <string>

#include "drawing/itemlist.h"

namespace pistra {

enum class PictureFormat { Png, Svg, Pdf };

// Size of pictures when the caller names none.
inline constexpr int kDefaultPictureWidth = 1600;
inline constexpr int kDefaultPictureHeight = 1000;

// The picture's bytes (width x height pixels; for PDF the page has that aspect and the
// drawing is fitted as the printer would fit it). The list is only read, so several threads
// may draw pictures at once once PreparePictures has run. A size outside 1 to 20000 pixels
// raises OutputError naming `what`.
std::string RenderPicture(const itemlist& list, PictureFormat fmt, int width, int height,
                          bool showDimensions, const std::string& what = "picture");

// Fonts and painters need a GUI application object; a headless program gets one on the
// offscreen platform. Call it on the main thread before any other thread draws a picture
// (WritePicture and RenderPicture call it themselves for single-threaded callers).
void PreparePictures();

// Writes the drawing to `file` (width x height pixels; for PDF the page has that aspect and
// the drawing is fitted as the printer would fit it). The list's own view is left unchanged.
// The picture goes to a temporary file beside `file` that is renamed into place; any failure
// raises OutputError naming the path and the reason, leaving an existing file as it was.
void WritePicture(const itemlist& list, const std::filesystem::path& file, PictureFormat fmt,
                  int width, int height, bool showDimensions);

}  // namespace pistra
