#pragma once
// The view transform of a drawing: a uniform scale and an integer pixel offset kept in the
// itemlist, with y up in the drawing and down on the target. Every output that draws the
// chain (window, printer, pictures) maps points through these helpers, and every view
// command (zoom to a window, zoom extents, zoom previous, refit on resize) changes them here.

#include <cstdint>

#include "drawing/itemlist.h"

namespace pistra {

struct DrawingPoint {
  double x = 0, y = 0;
};
struct ScreenPoint {
  double x = 0, y = 0;
};

// A rectangle of the drawing in drawing units; the corners may come in either order.
struct DrawingWindow {
  double xa = 0, xb = 0, ya = 0, yb = 0;
};

// The transform itself: target = drawing * scale + offset, y flipped by the target height.
struct View {
  double scale = 1.0;
  std::int32_t xOff = 0, yOff = 0;
};
View CurrentView(const itemlist& list);
void SetView(itemlist& list, const View& view);

// Targets of this many pixels or fewer in either direction leave the view as it is.
inline constexpr int kSmallestTarget = 5;
// A drawing window narrower than this (in drawing units) is widened to it before fitting.
inline constexpr double kSmallestWindow = 0.2;
// Zoom Extents leaves a margin: the drawing fills this share of the tighter direction.
inline constexpr double kExtentsFactor = 0.9;

// The view that fits the drawing window into a target of width x height pixels, centred,
// filling it in its tighter direction, times `factor`; `current` itself when the target is
// too small, or when the offsets of the new view would not fit in 32 bits (a zoom that deep
// is refused instead of wrapping round to a wrong view).
View FitWindow(const View& current, const DrawingWindow& window, int width, int height,
               double factor);

// Scale 1, offsets 0, zoom-previous slot empty.
void ResetView(itemlist& list);

// FitWindow applied to the list's view.
void ZoomWindow(itemlist& list, double xa, double xb, double ya, double yb, int width, int height,
                double factor);
inline void ZoomWindow(itemlist& list, const DrawingWindow& w, int width, int height,
                       double factor) {
  ZoomWindow(list, w.xa, w.xb, w.ya, w.yb, width, height, factor);
}

// The box ZoomExtents fits: the first entity's point, every Line's ends, every Circle's box
// and every Text's anchor widened by its height. Arcs and arrowheads do not count.
// Returns false for an empty chain.
bool DrawingExtents(const itemlist& list, DrawingWindow& box);

// Zooms to the drawing's extents with a 10 % margin. An empty chain has no extents: the view
// is left exactly as it was (an accessory request that draws nothing must not jump the view).
void ZoomExtents(itemlist& list, int width, int height);

// The one-level zoom previous: SaveView overwrites the slot, RestoreView brings it back and
// empties it (false, and nothing changed, when the slot is empty).
void SaveView(itemlist& list);
bool RestoreView(itemlist& list);

// Drawing <-> target pixels for a target `height` pixels high.
ScreenPoint ToScreen(const View& view, double x, double y, int height);
DrawingPoint ToDrawing(const View& view, double sx, double sy, int height);

// The drawing window a target of width x height pixels shows with the view.
DrawingWindow VisibleWindow(const View& view, int width, int height);

// After a resize from old to new target size: the area that was visible, centred, fills the
// new target in its tighter direction. The zoom-previous slot is not touched.
void RefitView(itemlist& list, int oldWidth, int oldHeight, int newWidth, int newHeight);

}  // namespace pistra
