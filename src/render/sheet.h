#pragma once
// A drawing laid out as a document: the title block in the lower right corner of the target
// and the drawing fitted beside or above it, wherever it comes out larger; on paper the
// drawing is placed at a standard scale instead.

#include <optional>

#include <QPageSize>

#include "drawing/itemlist.h"
#include "drawing/paper.h"
#include "drawing/titleblock.h"
#include "drawing/view.h"
#include "render/canvas.h"

namespace pistra {

// Where the block goes on a target: its layout and size of one text height in pixels, its
// lower right corner.
struct PlacedTitle {
  TitleLayout layout;
  double unit = 0;
  double right = 0, bottom = 0;
  double Width() const { return layout.width * unit; }
  double Height() const { return layout.height * unit; }
};

// Lays the block out with the canvas's own text widths, `unit` pixels to a text height, at
// most `maxWidth` pixels wide, its lower right corner `margin` pixels in from the target's.
PlacedTitle PlaceTitle(Canvas& canvas, const TitleBlock& block, double unit, double maxWidth,
                       double margin);

// Draws the block in `colour`: lines and texts, fonts in target pixels.
void DrawTitle(Canvas& canvas, const PlacedTitle& title, Rgb colour);

// A rectangle of the target in pixels, y down.
struct TargetArea {
  double left = 0, top = 0, width = 0, height = 0;
};

// The two places the drawing may take beside a block at the lower right corner: the full
// height to its left, or the full width above it (each less `margin`).
TargetArea AreaLeftOf(const PlacedTitle& title, int height, double margin);
TargetArea AreaAbove(const PlacedTitle& title, int width, double margin);

// The view that shows the whole drawing in `area` of a target `height` pixels high, as Zoom
// Extents would fit it there.
View FitInArea(const itemlist& list, const TargetArea& area, int height);
// The same at `pixelsPerUnit`, centred in the area.
View PlaceInArea(const itemlist& list, const TargetArea& area, int height, double pixelsPerUnit);

// The sheet a paper names, in portrait (pages are turned to landscape by the caller); the
// automatic choice (and fit, where a sheet is needed all the same) is Letter for inches and A4
// for millimetres.
QPageSize PageSizeOf(Paper paper, int units);

// Of two views of the same drawing, the one that shows it larger.
inline const View& Larger(const View& a, const View& b) { return b.scale > a.scale ? b : a; }

}  // namespace pistra
