// The three views of the nose mount, the rod clevis and the pivot mount: "r", "t" and "l"
// shapes from the library, dimension rows G = three text heights apart, the hole and
// radius leaders, and the part number as a label.

#include <string>

#include "accessories/tacc.h"
#include "cylinder/context.h"
#include "drawing/dims.h"
#include "drawing/itemlist.h"
#include "partnum/partnum.h"

namespace pistra {

namespace {

const std::string kNoSuffix;

std::string HoleNote(double diameter) {
  return FormatDecimals(3, diameter) + kDiameterSign;
}
std::string RadiusNote(double radius) {
  return FormatDecimals(3, radius) + "R";
}

double RowGap(const Context& ctx) {
  return ctx.CylInfo.DimRowGap;
}

// ---- nose mount ----

// Front view: heights of the flange, the hole centre and the top on both sides, then the
// hole and the rounded top.
void NoseFront(const tnm& a, itemlist& list, double g, double x, double y) {
  const double left = x - a.dim5 / 2, right = x + a.dim5 / 2;
  AddVDim(list, 1, kNoSuffix, left, y + a.dim10, left, y, left - g);
  AddVDim(list, 1, kNoSuffix, x, y + a.dim14, left, y, left - 2 * g);
  AddVDim(list, 1, kNoSuffix, right, y + a.dim13, right, y, right + g);
  AddVDim(list, 1, kNoSuffix, x, y + a.dim12, right, y, right + 2 * g);
  AddLeader(list, 1, HoleNote(a.dim16), x, y + a.dim14, a.dim16, g / 8, a.dim15 + g);
  AddLeader(list, 1, RadiusNote(a.dim15), x, y + a.dim12 - a.dim15, 2 * a.dim15, -2 * g,
            a.dim15 + g);
}

// Top view, measured down from its top edge t.
void NoseTop(const tnm& a, itemlist& list, double g, double x, double y) {
  const double t = y + a.dim6;
  const double right = x + a.dim5 / 2, left = x - a.dim5 / 2;
  const double step = t - a.dim8;
  AddVDim(list, 1, kNoSuffix, right, t, right, t - a.dim10, right + g);
  AddVDim(list, 1, kNoSuffix, right, t, x + a.dim7 / 2, step, right + 2 * g);
  AddVDim(list, 1, kNoSuffix, right, t, right, y, right + 3 * g);
  AddHDim(list, 1, kNoSuffix, left, t, right, t, t + g);
  AddHDim(list, 1, kNoSuffix, x + a.dim7 / 2, step, x - a.dim7 / 2, step, y - g);
  AddHDim(list, 1, kNoSuffix, x + a.dim7 / 2, step, right, y, y - g);
}

// ---- rod clevis ----

void ClevisFront(const trc& a, itemlist& list, double g, double x, double y) {
  AddHDim(list, 2, kNoSuffix, x, y - a.dim6 / 2, x + a.dim5, y - a.dim6 / 2,
          y - 3 * a.dim6 / 4 - g);
  AddHDim(list, 2, kNoSuffix, x, y + a.dim6 / 2, x + a.dim9, y + a.dim4 / 2,
          y + 3 * a.dim6 / 4 + g);
  AddVDim(list, 1, kNoSuffix, x, y - a.dim4 / 2, x, y + a.dim4 / 2, x - g);
  AddVDim(list, 1, kNoSuffix, x, y - a.dim6 / 2, x, y + a.dim6 / 2, x - 2 * g);
}

// Side view: pin hole position and width, the pin hole, and the thread note read leftward
// from the shoulder at the threaded end.
void ClevisSide(const trc& a, Context& ctx, double g, double x, double y) {
  itemlist& list = ctx.ItemList;
  const double hole = x + a.dim5 - a.dim8;
  AddHDim(list, 2, kNoSuffix, x + a.dim5, y + a.dim6 / 2, hole, y, y + 3 * a.dim6 / 4 + g);
  AddVDim(list, 1, kNoSuffix, x, y - a.dim6 / 2, x, y + a.dim6 / 2, x - g);
  AddLeader(list, 1, HoleNote(a.dim16), hole, y, a.dim16, g, -a.dim6 / 2 - g);
  AddLeader(list, -1, ctx.CylInfo.NutText, x + a.dim5, y, 0, g, -a.dim6 / 2 - 2 * g, true);
}

// ---- pivot mount ----

void PivotTop(const tpm& a, itemlist& list, double g, double x, double y) {
  const double t = y + a.dim6;
  const double right = x + a.dim5 / 2, left = x - a.dim5 / 2;
  const double step = t - a.dim8;
  AddVDim(list, 2, kNoSuffix, right, step, right, t, right + g);
  AddVDim(list, 2, kNoSuffix, right, t, right, y, right + 2.5 * g);
  AddVDim(list, 2, kNoSuffix, left, step - a.dim9 / 2, left, step + a.dim9 / 2, left - g);
  AddHDim(list, 2, kNoSuffix, x - a.dim7 / 2, step, x + a.dim7 / 2, step, y - 1.75 * g);
  AddHDim(list, 2, kNoSuffix, x - a.dim7 / 2, step, left, y, y - g);
}

// Side view: width, heights of the pivot centre and the top, the pivot hole and its radius.
void PivotSide(const tpm& a, itemlist& list, double g, double x, double y) {
  const double right = x + a.dim5 / 2, left = x - a.dim5 / 2;
  const double cx = right - a.dim15, cy = y + a.dim14;
  AddHDim(list, 2, kNoSuffix, left, y, right, y, y - g);
  AddVDim(list, 2, kNoSuffix, right, y, cx, cy, right + g);
  AddVDim(list, 2, kNoSuffix, right, y, cx, y + a.dim12, right + 2.5 * g);
  AddVDim(list, 2, kNoSuffix, left, y + a.dim10, left, y, left - g);
  AddVDim(list, 2, kNoSuffix, left, y + a.dim13, left, y, left - 2.5 * g);
  const double rise = 2 * g / 3 + a.dim15;
  AddLeader(list, 1, HoleNote(a.dim16), cx, cy, a.dim16, g / 4 + a.dim15, rise);
  AddLeader(list, 1, RadiusNote(a.dim15), cx, cy, 2 * a.dim15, -a.dim15 - g / 4, rise);
}

}  // namespace

// ---- nose mount ----

void tnm::DrawViewDims(Context& ctx, char letter, double x, double y) {
  if (letter == 'F') NoseFront(*this, ctx.ItemList, RowGap(ctx), x, y);
  if (letter == 'T') NoseTop(*this, ctx.ItemList, RowGap(ctx), x, y);
}

void tnm::DrawViews(Context& ctx) {
  const double g = RowGap(ctx);
  const double up = 3 * g + upOffset;
  const double left = -leftOffset - 2 * g;
  DrawView(ctx, 'r', 0, 0, false);
  DrawView(ctx, 't', 0, up, false);
  DrawView(ctx, 'l', left, 0, false);
  DrawViewDims(ctx, 'F', 0, 0);
  DrawViewDims(ctx, 'T', 0, up);
  AddText(ctx.ItemList, partNumber, kPrimaryPen, left, up, 18, 2 * ctx.ItemList.textHeight);
}

// ---- rod clevis ----

void trc::DrawViewDims(Context& ctx, char letter, double x, double y) {
  if (letter == 'F') ClevisFront(*this, ctx.ItemList, RowGap(ctx), x, y);
  if (letter == 'S') ClevisSide(*this, ctx, RowGap(ctx), x, y);
}

// The jam nut stands beside the top view, with its thickness above it and the labels below.
void trc::DrawViews(Context& ctx) {
  itemlist& list = ctx.ItemList;
  const double g = RowGap(ctx);
  const double left = -leftOffset - 2 * g;
  const double up = 3 * g + upOffset;
  DrawView(ctx, 'r', 0, 0, false);
  DrawView(ctx, 't', 0, up, false);
  DrawNut(ctx, jamNutKey, kNutSideView, left, up);
  const double f = ctx.CylInfo.NutAcrossFlats, t = ctx.CylInfo.NutThickness;
  AddHDim(list, 1, kNoSuffix, left, up + f / 4, left + t, up + f / 4, up + f / 2 + g);
  AddText(list, "Includes Jam Nut", kDimensionPen, left, up - f / 2 - g, 17, list.textHeight);
  AddText(list, partNumber, kPrimaryPen, left, up - f / 2 - 3 * g, 17, 2 * list.textHeight);
  DrawView(ctx, 'l', left, 0, false);
  DrawViewDims(ctx, 'F', 0, 0);
  DrawViewDims(ctx, 'S', 0, up);
}

// ---- pivot mount ----

void tpm::DrawViewDims(Context& ctx, char letter, double x, double y) {
  if (letter == 'T') PivotTop(*this, ctx.ItemList, RowGap(ctx), x, y);
  if (letter == 'S') PivotSide(*this, ctx.ItemList, RowGap(ctx), x, y);
}

void tpm::DrawViews(Context& ctx) {
  const double g = RowGap(ctx);
  const double up = 3 * g + upOffset;
  const double left = -leftOffset - 3 * g;
  DrawView(ctx, 'r', left, 0, false);
  DrawView(ctx, 't', 0, up, true);
  DrawView(ctx, 'l', 0, 0, true);
  DrawViewDims(ctx, 'T', 0, up);
  DrawViewDims(ctx, 'S', 0, 0);
  AddText(ctx.ItemList, partNumber, kPrimaryPen, left, up, 16, 2 * ctx.ItemList.textHeight);
}

}  // namespace pistra
