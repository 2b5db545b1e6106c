/*
 * Walks a drawing's entities in chain order and describes the first number that is out of range.
 * Each entity's seven numbers are tested against kDrawingBound, then a Text's height against
 * kSmallestTextHeight; an empty result means that nothing failed.
 */
#include "drawing/plausible.h"

#include <cmath>
#include <cstdio>
#include <string_view>

namespace pistra {

namespace {

const char* KindName(char kind) {
  switch (kind) {
    case kLine:
      return "Line";
    case kArc:
      return "Arc";
    case kCircle:
      return "Circle";
    case kText:
      return "Text";
    case kArrowhead:
      return "Arrowhead";
    default:
      return "entity";
  }
}

std::string Number(double v) {
  char text[32];
  // %g keeps six significant digits, so even -1.79769e+308 takes 13 characters and fits.
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

bool WithinBound(double v) {
  return std::isfinite(v) && std::fabs(v) <= kDrawingBound;
}

}  // namespace

std::string ImplausibleValue(const itemlist& list) {
  for (const pdwgitem& e : list) {
    // Every slot, used or not (unused slots hold 0), and what each one means for the kind.
    const bool arc = e.kind == kArc || e.kind == kCircle;
    const struct {
      double value;
      std::string_view what;
    } slots[] = {
        {e.x1, arc               ? "centre at x"
               : e.kind == kText ? "anchor at x"
                                 : "first point at x"},
        {e.y1, arc               ? "centre at y"
               : e.kind == kText ? "anchor at y"
                                 : "first point at y"},
        {e.x2, "second point at x"},
        {e.y2, "second point at y"},
        {e.r, e.kind == kText ? "height" : "radius"},
        {e.a1, e.kind == kArrowhead ? "third point at x" : "start angle or alignment"},
        {e.a2, e.kind == kArrowhead ? "third point at y" : "end angle"},
    };
    // Slot order decides which fault is named: a Line with both x1 and y2 infinite gives "a Line
    // first point at x = inf".
    for (const auto& s : slots) {
      if (!WithinBound(s.value)) {
        return std::string("a ") + KindName(e.kind) + " " + std::string(s.what) + " = " +
               Number(s.value);
      }
    }
    // The sign is dropped here: a height of -2 passes, while 0 and 0.0000004 are reported.
    if (e.kind == kText && std::fabs(e.r) < kSmallestTextHeight) {
      return std::string("a Text height = ") + Number(e.r) + ", which a DXF file writes as 0";
    }
  }
  return {};
}

}  // namespace pistra
