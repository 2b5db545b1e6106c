/*
 * Turns a title block and a drawing into positions on one canvas. PlaceTitle runs first, because
 * DrawTitle and the two area functions work from the PlacedTitle it returns; an area then goes to
 * FitInArea or PlaceInArea, which yield the view for the drawing. Areas count y down from the
 * target's top, while block layouts and view offsets count it up from a bottom edge, so the target
 * height is needed to convert.
 */
#include "render/sheet.h"

#include <algorithm>
#include <cmath>

namespace pistra {

namespace {

int FontPixels(double pixels) {
  return std::max(1, static_cast<int>(std::lround(std::min(pixels, 1.0e5))));
}

int Round(double v) {
  return static_cast<int>(std::lround(v));
}

}  // namespace

PlacedTitle PlaceTitle(Canvas& canvas, const TitleBlock& block, double unit, double maxWidth,
                       double margin) {
  PlacedTitle placed;
  placed.unit = unit;
  // Widths are measured at the same whole-pixel font size DrawTitle later uses, then divided by
  // unit because the layout works in text heights.
  const TextWidth measure = [&canvas, unit](const std::string& text, double height) {
    canvas.SetFont(FontPixels(height * unit), true);
    return canvas.MeasureText(text).width / unit;
  };
  placed.layout = LayOutTitleBlock(block, measure, maxWidth / unit);
  placed.right = canvas.Width() - margin;
  placed.bottom = canvas.Height() - margin;
  return placed;
}

void DrawTitle(Canvas& canvas, const PlacedTitle& title, Rgb colour) {
  const double left = title.right - title.Width();
  const auto x = [&](double v) { return Round(left + v * title.unit); };
  const auto y = [&](double v) { return Round(title.bottom - v * title.unit); };
  canvas.SetPen(colour);
  for (const TitleLine& l : title.layout.lines)
    canvas.Line(x(l.x1), y(l.y1), x(l.x2), y(l.y2));
  for (const TitleText& t : title.layout.texts) {
    canvas.SetFont(FontPixels(t.height * title.unit), true);
    canvas.Text(x(t.x), y(t.top), t.text);
  }
}

TargetArea AreaLeftOf(const PlacedTitle& title, int height, double margin) {
  // The margin comes off again as a gap beside the block: with a right edge at 980, a width of 300
  // and a margin of 20, the area ends at 660.
  const double right = title.right - title.Width() - margin;
  return {margin, margin, std::max(1.0, right - margin), std::max(1.0, height - 2 * margin)};
}

TargetArea AreaAbove(const PlacedTitle& title, int width, double margin) {
  const double bottom = title.bottom - title.Height() - margin;
  return {margin, margin, std::max(1.0, width - 2 * margin), std::max(1.0, bottom - margin)};
}

View FitInArea(const itemlist& list, const TargetArea& area, int height) {
  View view = CurrentView(list);
  DrawingWindow box;
  if (!DrawingExtents(list, box)) return view;
  const int w = std::max(1, Round(area.width));
  const int h = std::max(1, Round(area.height));
  view = FitWindow(view, box, w, h, kExtentsFactor);
  // FitWindow places the drawing in a target of w x h at the origin, y flipped by h.
  view.xOff += Round(area.left);
  // Adds the space below the area: height 1000, top 20 and h 600 give 380.
  view.yOff += Round(height - (area.top + h));
  return view;
}

View PlaceInArea(const itemlist& list, const TargetArea& area, int height, double pixelsPerUnit) {
  View view = CurrentView(list);
  DrawingWindow box;
  if (!DrawingExtents(list, box)) return view;
  const double xa = std::min(box.xa, box.xb), xb = std::max(box.xa, box.xb);
  const double ya = std::min(box.ya, box.yb), yb = std::max(box.ya, box.yb);
  view.scale = pixelsPerUnit;
  // target x = x * scale + xOff; target y = height - (y * scale + yOff).
  const double centreX = area.left + area.width / 2;
  // With height 1000, top 20 and area height 600 this is 680; a box centred on y = 50 at 4 pixels
  // per unit then gets yOff 480.
  const double centreUp = height - (area.top + area.height / 2);
  view.xOff = Round(centreX - (xa + xb) / 2 * pixelsPerUnit);
  view.yOff = Round(centreUp - (ya + yb) / 2 * pixelsPerUnit);
  return view;
}

QPageSize PageSizeOf(Paper paper, int units) {
  // Resolved before the switch, whose default would give A4 even when units is 0.
  if (paper == Paper::Auto || paper == Paper::Fit) paper = units == 0 ? Paper::Letter : Paper::A4;
  switch (paper) {
    case Paper::A3:
      return QPageSize(QPageSize::A3);
    case Paper::Letter:
      return QPageSize(QPageSize::Letter);
    case Paper::Tabloid:
      return QPageSize(QPageSize::Tabloid);
    default:
      return QPageSize(QPageSize::A4);
  }
}

}  // namespace pistra
