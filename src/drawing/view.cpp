/*
 * Computes and changes the scale and offsets through which a drawing is shown. FitWindow does the
 * arithmetic without touching a list; ZoomWindow stores its result, and ZoomExtents and RefitView
 * go through ZoomWindow with a box they work out first. SaveView and RestoreView use the list's
 * prev fields as a single slot, where a prevScale of 0 means empty. ToScreen and ToDrawing are
 * inverses of each other for the same view and height.
 */
#include "drawing/view.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pistra {

namespace {

// Must be checked before the cast to int32_t, which is undefined for values out of range. NaN
// fails both comparisons and so does not fit.
bool FitsOffset(double v) {
  return v >= std::numeric_limits<std::int32_t>::min() &&
         v <= std::numeric_limits<std::int32_t>::max();
}

void Widen(DrawingWindow& box, double x, double y) {
  box.xa = std::min(box.xa, x);
  box.xb = std::max(box.xb, x);
  box.ya = std::min(box.ya, y);
  box.yb = std::max(box.yb, y);
}

}  // namespace

View CurrentView(const itemlist& list) {
  return View{list.scale, list.xOff, list.yOff};
}

void SetView(itemlist& list, const View& view) {
  list.scale = view.scale;
  list.xOff = view.xOff;
  list.yOff = view.yOff;
}

View FitWindow(const View& current, const DrawingWindow& window, int width, int height,
               double factor) {
  if (width <= kSmallestTarget || height <= kSmallestTarget) return current;
  const double w = std::max(std::abs(window.xa - window.xb), kSmallestWindow);
  const double h = std::max(std::abs(window.ya - window.yb), kSmallestWindow);
  // For an 800 x 600 target, a window of 0..100 by 0..50 and factor 0.9, the scale is min(8, 12) *
  // 0.9 = 7.2. The centre (50, 25) then gives offsets 400 - 360 = 40 and 300 - 180 = 120.
  const double scale = std::min(width / w, height / h) * factor;
  const double cx = (window.xa + window.xb) / 2;
  const double cy = (window.ya + window.yb) / 2;
  const double xOff = std::round(width / 2.0 - cx * scale);
  const double yOff = std::round(height / 2.0 - cy * scale);
  // Offsets are whole pixels in 32 bits. A zoom so deep, or so far from the drawing's
  // origin, that they would not fit is refused rather than wrapped into a wrong view.
  if (!(scale > 0) || !std::isfinite(scale) || !FitsOffset(xOff) || !FitsOffset(yOff)) {
    return current;
  }
  return View{scale, static_cast<std::int32_t>(xOff), static_cast<std::int32_t>(yOff)};
}

void ResetView(itemlist& list) {
  list.prevScale = 0;
  SetView(list, View{});
}

void ZoomWindow(itemlist& list, double xa, double xb, double ya, double yb, int width, int height,
                double factor) {
  SetView(list, FitWindow(CurrentView(list), DrawingWindow{xa, xb, ya, yb}, width, height, factor));
}

bool DrawingExtents(const itemlist& list, DrawingWindow& box) {
  if (list.empty()) return false;
  const pdwgitem& first = *list.head();
  // The first entity seeds the box whatever its kind. A chain of arcs alone thus yields a box of
  // zero size, which FitWindow widens to kSmallestWindow.
  box = DrawingWindow{first.x1, first.x1, first.y1, first.y1};
  for (const pdwgitem& e : list) {
    switch (e.kind) {
      case kLine:
        Widen(box, e.x1, e.y1);
        Widen(box, e.x2, e.y2);
        break;
      case kCircle:
      case kText:
        // A circle's box, and a text's anchor give or take its height.
        Widen(box, e.x1 - e.r, e.y1 - e.r);
        Widen(box, e.x1 + e.r, e.y1 + e.r);
        break;
      default:
        break;
    }
  }
  return true;
}

void ZoomExtents(itemlist& list, int width, int height) {
  DrawingWindow box;
  if (!DrawingExtents(list, box)) return;
  ZoomWindow(list, box, width, height, kExtentsFactor);
}

void SaveView(itemlist& list) {
  list.prevScale = list.scale;
  list.prevXOff = list.xOff;
  list.prevYOff = list.yOff;
}

bool RestoreView(itemlist& list) {
  // Written as a negation so that a NaN scale counts as an empty slot too.
  if (!(list.prevScale > 0)) return false;
  SetView(list, View{list.prevScale, list.prevXOff, list.prevYOff});
  list.prevScale = 0;
  return true;
}

ScreenPoint ToScreen(const View& view, double x, double y, int height) {
  // With scale 2, yOff 10 and height 100, y = 20 lands at 100 - 50 = 50; ToDrawing returns (100 -
  // 50 - 10) / 2 = 20.
  return ScreenPoint{x * view.scale + view.xOff, height - (y * view.scale + view.yOff)};
}

DrawingPoint ToDrawing(const View& view, double sx, double sy, int height) {
  return DrawingPoint{(sx - view.xOff) / view.scale, (height - sy - view.yOff) / view.scale};
}

DrawingWindow VisibleWindow(const View& view, int width, int height) {
  return DrawingWindow{-view.xOff / view.scale, (width - view.xOff) / view.scale,
                       -view.yOff / view.scale, (height - view.yOff) / view.scale};
}

void RefitView(itemlist& list, int oldWidth, int oldHeight, int newWidth, int newHeight) {
  // The visible area must be taken with the old size and the old view, before ZoomWindow replaces
  // that view.
  ZoomWindow(list, VisibleWindow(CurrentView(list), oldWidth, oldHeight), newWidth, newHeight, 1.0);
}

}  // namespace pistra
