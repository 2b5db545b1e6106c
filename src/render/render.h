#pragma once
// Rendering the chain of a drawing onto a canvas: pens to colours and line styles, the view
// transform to target pixels, and the pixel routines of dashed lines, arcs and circles.
//
// The pixel routines only ever compute the pixels that land inside the target. A plotted
// pixel is exactly the one the full, unclipped routine would set there, but a circle whose
// radius is millions of pixels costs no more than the part of it that can be seen.

#include <vector>

#include "drawing/itemlist.h"
#include "drawing/view.h"
#include "render/canvas.h"

namespace pistra {

// The colours of the pens. Default: black pens when printing, the screen's colours
// otherwise. Screen: the screen's colours even when printing (a page on a black ground).
// Paper: for a white ground, the screen's colours with white and green darkened to black and
// dark green.
enum class Palette { Default, Screen, Paper };

inline constexpr Rgb kDarkGreen{0, 128, 0};

struct RenderOptions {
  bool printing = false;       // black pens, font heights in target pixels
  bool showDimensions = true;  // when clear, entities of the dimension pen are left out
  Palette palette = Palette::Default;
  // Documents (pictures, PDF, datasheet) give the catalogue's notes in the drawing's units;
  // the screen and its printout show them as the catalogue writes them.
  bool notesInUnits = false;
};

// Screen lines with any coordinate this far from the target's origin are not drawn.
inline constexpr double kLineLimit = 32000;
// Texts and arrowheads whose anchor or tip is this far away are not drawn.
inline constexpr double kAnchorLimit = 20000;

// Colour of a base pen: black for every pen when printing; on screen the pens without a
// colour of their own give nothing (they keep the colour set before them).
bool PenColour(int basePen, bool printing, Rgb& colour);

// Pixels per dash of hidden lines, less one: round(scale * textHeight / 14), at least 1.
int DashLength(double scale, double textHeight);

void Render(const itemlist& list, const View& view, Canvas& canvas, const RenderOptions& options);

// The pixel routines, clipped to a target of width x height pixels. Each appends the pixels
// it sets to `out`.
//
// A dashed line steps one pixel at a time along its major axis from its lower end; dashes and
// gaps are both dashLength + 1 pixels long.
void DashedLinePixels(double x1, double y1, double x2, double y2, int dashLength, int width,
                      int height, std::vector<PixelPoint>& out);
// An arc from angle `start` counter-clockwise to `end` (radians, y up), one pixel of arc
// length per step: t = start + k / radius for k = 0, 1, ... while t <= end.
void ArcPixels(double cx, double cy, double radius, double start, double end, int width, int height,
               std::vector<PixelPoint>& out);
// A circle as four mirrored quarters, t = k / radius for k = 0, 1, ... while t <= 1.570796327;
// a dashed circle leaves out steps 3 and 4 of every five.
void CirclePixels(double cx, double cy, double radius, bool dashed, int width, int height,
                  std::vector<PixelPoint>& out);

}  // namespace pistra
