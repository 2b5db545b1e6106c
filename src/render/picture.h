#pragma once
// Pictures of a drawing for people without the desktop program: the whole chain zoomed to
// its extents and drawn by the same renderer as the window. PNG and SVG look like the window
// (black background, white outlines, blue hidden lines, green dimensions); PDF looks like a
// printed page (black pens on white, blue dashes, green arrow fill).

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "drawing/itemlist.h"
#include "drawing/paper.h"
#include "drawing/textwidths.h"
#include "drawing/titleblock.h"

namespace pistra {

struct PngBuffers;

enum class PictureFormat { Png, Svg, Pdf };

// Size of pictures when the caller names none.
inline constexpr int kDefaultPictureWidth = 1600;
inline constexpr int kDefaultPictureHeight = 1000;

// Largest picture side in pixels.
inline constexpr int kMaxPictureSide = 20000;

// Whether both sides lie between 1 and kMaxPictureSide.
bool PictureSizeAllowed(int width, int height);

// The picture of the drawing as the bytes of a PNG, SVG or PDF file (width x height pixels;
// for PDF the page has that aspect and the drawing is fitted as the printer would fit it).
// The list's own view is left unchanged. Raises std::invalid_argument for a size that
// PictureSizeAllowed refuses; returns an empty string when the picture could not be drawn.
// On the main thread the first picture prepares the pictures itself (PreparePictures); on any
// other thread before that it raises std::logic_error and touches nothing of Qt's.
std::string RenderPicture(const itemlist& list, PictureFormat fmt, int width, int height,
                          bool showDimensions);

// How a picture is dressed as a document. The default is the plain picture: the drawing
// alone, PNG and SVG on black like the window, PDF on white like the printer, a PDF page the
// shape of the picture.
struct PictureStyle {
  std::optional<Background> background;  // unset: the window's or the printer's
  // Given: the title block in the lower right corner, the drawing fitted beside or above it.
  const TitleBlock* title = nullptr;
  // PDF only: on a sheet the drawing stands at the largest standard scale that fits, and the
  // title block says which ("NOT TO SCALE" when none does, and on a Fit page).
  Paper paper = Paper::Fit;
  // PDF on a sheet, and the datasheet: the same drawing built again with its texts `height`
  // drawing units high (dimension rows and notes spaced to match), kept alive by the caller
  // until the picture is made. Given, texts print with capitals at least kPrintedCapMm high
  // at the scale chosen; unset, the drawing is placed as it is.
  std::function<const itemlist*(double height)> rebuild;
  // Given: texts are measured once per font and string in this cache, the drawing
  // context's own (title block and dimension texts alike).
  TextWidths* widths = nullptr;
  // Given: a PNG paints into and encodes from these buffers, kept by the caller's thread.
  PngBuffers* pngBuffers = nullptr;
};

// The smallest capital height of a printed text (ISO 3098's nominal height h).
inline constexpr double kPrintedCapMm = 2.5;

// The font size, in millimetres, whose capitals print kPrintedCapMm high in the drawing font
// (a little more, for the sizes' rounding to whole pixels).
double LegibleFontMm();

// The same picture dressed as `style` says. On white the screen's white and green pens are
// drawn black and dark green; on black a PDF keeps the screen's colours.
std::string RenderPicture(const itemlist& list, PictureFormat fmt, int width, int height,
                          bool showDimensions, const PictureStyle& style);

// Fonts and painters need a GUI application object; a headless program gets one on the
// offscreen platform. Sets it up (when the program has none) with the font database and
// everything else the pictures share, completely, once. A program that draws pictures on
// several threads calls this on its main thread before it starts them; after that any thread
// may call RenderPicture. Called again, or from any thread once done, it does nothing; called
// first from another thread than the main one it raises std::logic_error.
void PreparePictures();

// Whether PreparePictures has finished.
bool PicturesPrepared();

// RenderPicture written to `file` through the one output-file writer (data/outfile.h). The
// target is checked before anything is drawn; any failure raises OutputError naming the path
// and the reason.
void WritePicture(const itemlist& list, const std::filesystem::path& file, PictureFormat fmt,
                  int width, int height, bool showDimensions);

}  // namespace pistra
