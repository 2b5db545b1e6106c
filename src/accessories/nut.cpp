// Hexagon nuts are computed, not taken from the shape library: the end view across the
// corners with its bore and thread circles, and the side view across two flats with curved
// chamfers at both ends.

#include <cmath>

#include "accessories/tacc.h"
#include "cylinder/context.h"
#include "data/leaders.h"
#include "drawing/dims.h"
#include "drawing/itemlist.h"

namespace pistra {

namespace {

// 30 degrees with pi taken as 3.14159, as the nut outlines have always been drawn.
const double kThirtyDegrees = 30 * 3.14159 / 180;

struct NutSizes {
  double f;  // across flats
  double t;  // thickness
  double r;  // side of the hexagon
  double d;  // across corners
  double c;  // axial length of a chamfer in the side view
};

NutSizes SizesOf(const rlod& nut) {
  NutSizes s{};
  s.f = nut.NutAcrossFlats;
  s.t = nut.NutThickness;
  s.r = s.f / (2 * std::cos(kThirtyDegrees));
  s.d = s.f * std::tan(kThirtyDegrees) + s.r;
  s.c = 0.2 * s.t;
  return s;
}

// Two flats horizontal, corners on the x axis; chamfer circle, thread (hidden) and bore.
void NutEndView(itemlist& list, const rlod& nut, const NutSizes& s, double x, double y) {
  const double f = s.f, r = s.r, d = s.d;
  AddLine(list, kPrimaryPen, x + r / 2, y + f / 2, x - r / 2, y + f / 2);
  AddLine(list, kPrimaryPen, x + r / 2, y + f / 2, x + d / 2, y);
  AddLine(list, kPrimaryPen, x + d / 2, y, x + r / 2, y - f / 2);
  AddLine(list, kPrimaryPen, x + r / 2, y - f / 2, x - r / 2, y - f / 2);
  AddLine(list, kPrimaryPen, x - r / 2, y - f / 2, x - d / 2, y);
  AddLine(list, kPrimaryPen, x - d / 2, y, x - r / 2, y + f / 2);
  AddCircle(list, kPrimaryPen, x, y, f / 2);
  AddCircle(list, kHiddenPen, x, y, nut.NutThreadDiameter / 2);
  AddCircle(list, kPrimaryPen, x, y, nut.NutBoreDiameter / 2);
}

// The nut along the x axis from x to x + T. The chamfer arcs run counter-clockwise from
// their first point to their third, so the left pair bulges left and the right pair right.
void NutSideView(itemlist& list, const NutSizes& s, double x, double y) {
  const double f = s.f, t = s.t, c = s.c;
  AddArc3(list, kPrimaryPen, x + c, y, x, y - f / 4, x + c, y - f / 2);
  AddArc3(list, kPrimaryPen, x + c, y + f / 2, x, y + f / 4, x + c, y);
  AddArc3(list, kPrimaryPen, x + t - c, y, x + t, y + f / 4, x + t - c, y + f / 2);
  AddArc3(list, kPrimaryPen, x + t - c, y - f / 2, x + t, y - f / 4, x + t - c, y);
  AddLine(list, kPrimaryPen, x + t, y + f / 4, x + t, y - f / 4);
  AddShaft(list, kPrimaryPen, x + c, x + t - c, y, f, -1, 0);
  AddLine(list, kPrimaryPen, x + c, y, x + t - c, y);  // edge between the two visible flats
  AddLine(list, kPrimaryPen, x, y - f / 4, x, y + f / 4);
}

}  // namespace

void DrawNut(Context& ctx, std::string_view key, int kind, double x, double y) {
  if (!LoadNut(ctx.data, ctx.CylInfo, key)) return;
  const NutSizes sizes = SizesOf(ctx.CylInfo);
  if (kind == kNutEndView) NutEndView(ctx.ItemList, ctx.CylInfo, sizes, x, y);
  if (kind == kNutSideView) NutSideView(ctx.ItemList, sizes, x, y);
}

// The end view carries the thread note above and to the left; the side view its thickness
// below.
double tnut::DrawView(Context& ctx, char letter, double x, double y, bool) {
  const rlod& nut = ctx.CylInfo;
  const double g = nut.DimRowGap;
  if (letter == 'r') {
    DrawNut(ctx, drawKey, kNutEndView, x, y);
    const double f = nut.NutAcrossFlats;
    AddLeader(ctx.ItemList, -1, nut.NutText, x, y, nut.NutThreadDiameter, -f / 4 - 2 * g,
              f / 2 + g, true);
  } else {
    DrawNut(ctx, drawKey, kNutSideView, x, y);
    const double f = nut.NutAcrossFlats, t = nut.NutThickness;
    AddHDim(ctx.ItemList, 1, "", x, y - f / 4, x + t, y - f / 4, y - f / 2 - g);
  }
  return x;
}

void tnut::DrawViews(Context& ctx) {
  DrawView(ctx, 'r', 0, 0, false);
  const double f = ctx.CylInfo.NutAcrossFlats, t = ctx.CylInfo.NutThickness;
  DrawView(ctx, 'l', -(f + t), 0, false);
  const double g = ctx.CylInfo.DimRowGap;
  AddText(ctx.ItemList, partNumber, kPrimaryPen, -(f + t) / 2, -f / 2 - 3 * g, 17,
          2 * ctx.ItemList.textHeight);
}

}  // namespace pistra
