#include "drawing/dims.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "data/format.h"
#include "drawing/geometry.h"

namespace pistra {

namespace {

// What a dimension needs to know about its value text.
struct ValueText {
  std::string text;
  double width;  // estimated: characters x th x charWidth
};

ValueText MakeValueText(const itemlist& list, int precision, double m, const std::string& suffix) {
  std::string text = DimensionText(list, precision, m, suffix);
  double width = static_cast<double>(text.size()) * list.textHeight * list.charWidth;
  return {std::move(text), width};
}

}  // namespace

std::string DimensionText(const itemlist& list, int precision, double value,
                          const std::string& suffix) {
  // Builders pass 0, 1 or 2; anything else takes the nearest of those rather than reading
  // past the table.
  const int index = std::clamp(precision, 0, static_cast<int>(list.decimals.size()) - 1);
  std::string text = FormatFixed(value, list.decimals[static_cast<std::size_t>(index)]);
  // Drawing practice drops the leading zero: .500, and a whole-number value under a half
  // leaves no number at all.
  if (!text.empty() && text.front() == '0') text.erase(0, 1);
  return text + suffix;
}

void AddHDim(itemlist& list, int precision, const std::string& suffix, double x1, double y1,
             double x2, double y2, double yDim) {
  if (x1 == x2) return;  // exact: a zero-length dimension has nothing to show
  const double th = list.textHeight;
  const double d = (yDim >= y1) ? 1.0 : -1.0;

  // Extension lines: a text height clear of the outline, half a text height past the line.
  AddLine(list, kDimensionPen, x1, y1 + d * th, x1, yDim + d * th / 2);
  AddLine(list, kDimensionPen, x2, y2 + d * th, x2, yDim + d * th / 2);

  const double m = std::fabs(x2 - x1);
  const ValueText value = MakeValueText(list, precision, m, suffix);
  const double s = (x2 > x1) ? 1.0 : -1.0;
  const double mid = (x1 + x2) / 2;

  if (m < th + value.width) {
    AddText(list, value.text, kDimensionPen, x2 + 2.5 * th * s, yDim, s > 0 ? 16 : 18, th);
  } else {
    AddText(list, value.text, kDimensionPen, mid, yDim, 17, th);
  }

  if (m >= 5 * th + value.width) {
    AddArrow(list, x1, yDim, mid - s * (th + value.width / 2), yDim, th);
    AddArrow(list, x2, yDim, mid + s * (th + value.width / 2), yDim, th);
  } else {
    AddArrow(list, x1, yDim, x1 - 2 * th * s, yDim, th);
    AddArrow(list, x2, yDim, x2 + 2 * th * s, yDim, th);
  }
}

void AddVDim(itemlist& list, int precision, const std::string& suffix, double x1, double y1,
             double x2, double y2, double xDim) {
  if (y1 == y2) return;  // exact: a zero-length dimension has nothing to show
  const double th = list.textHeight;
  const double d = (xDim >= x1) ? 1.0 : -1.0;

  AddLine(list, kDimensionPen, x1 + d * th, y1, xDim + d * th / 2, y1);
  AddLine(list, kDimensionPen, x2 + d * th, y2, xDim + d * th / 2, y2);

  // The text stays horizontal; its width still decides where text and arrows go.
  const double m = std::fabs(y2 - y1);
  const ValueText value = MakeValueText(list, precision, m, suffix);
  const double s = (y2 > y1) ? 1.0 : -1.0;
  const double mid = (y1 + y2) / 2;

  if (m < th + value.width) {
    AddText(list, value.text, kDimensionPen, xDim, y2 + 2.5 * th * s, s > 0 ? 33 : 1, th);
  } else {
    AddText(list, value.text, kDimensionPen, xDim, mid, 17, th);
  }

  if (m >= 5 * th + value.width) {
    AddArrow(list, xDim, y1, xDim, mid - s * (th + value.width / 2), th);
    AddArrow(list, xDim, y2, xDim, mid + s * (th + value.width / 2), th);
  } else {
    AddArrow(list, xDim, y1, xDim, y1 - 2 * th * s, th);
    AddArrow(list, xDim, y2, xDim, y2 + 2 * th * s, th);
  }
}

void AddLeader(itemlist& list, int side, const std::string& note, double x0, double y0, double dia,
               double dx, double dy, bool catalogueNote) {
  const double th = list.textHeight;
  // The side is a signed byte; the note turns with the direction the leader leans to.
  const auto leanSide =
      static_cast<std::int8_t>(static_cast<std::int8_t>(side) * (dx < 0 ? -1 : 1));
  const double theta = PolarAngle(dx, dy);
  const double kneeX = x0 + dx;
  const double kneeY = y0 + dy;

  // The arrowhead touches the circle and points at its centre.
  AddArrow(list, x0 + std::cos(theta) * dia / 2, y0 + std::sin(theta) * dia / 2, kneeX, kneeY, th);
  AddLine(list, kDimensionPen, kneeX, kneeY, kneeX + leanSide * th, kneeY);
  pdwgitem* text =
      AddText(list, note, kDimensionPen, kneeX + 2 * leanSide * th, kneeY, leanSide > 0 ? 16 : 18, th);
  text->catalogueNote = catalogueNote;
  text->leader = {true, x0, y0, dia / 2};
}

void AddShaft(itemlist& list, int pen, double xs, double xe, double yc, double dia,
              double chamferLength, double chamferDepth) {
  if (xs == xe) return;  // exact: a bar of no length
  const int basePen = BasePen(pen);
  const double dir = (xe > xs) ? 1.0 : -1.0;
  const double c = (chamferLength >= 0) ? chamferLength * dir : 0.0;
  const double top = yc + dia / 2;
  const double bottom = yc - dia / 2;

  // Silhouette lines, stopping where the chamfer starts.
  AddLine(list, pen, xs, top, xe - c, top);
  AddLine(list, pen, xs, bottom, xe - c, bottom);

  if (chamferLength > 0) {
    const double xc = xe - chamferLength * dir;
    AddLine(list, basePen, xc, top, xc, bottom);
    AddLine(list, pen, xc, top, xe, top - chamferDepth);
    AddLine(list, pen, xc, bottom, xe, bottom + chamferDepth);
  }
  if (chamferLength >= 0) {
    AddLine(list, basePen, xe, top - chamferDepth, xe, bottom + chamferDepth);
  }
}

}  // namespace pistra
