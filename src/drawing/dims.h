#pragma once
// Composite annotation: linear dimensions, leaders and shaft outlines. All sizes derive
// from the list's textHeight (th) and charWidth; everything goes on the dimension pen
// except the shaft outline.

#include <string>

#include "drawing/itemlist.h"

namespace pistra {

// The dimension value text: `decimals[precision]` decimals, a leading '0' dropped, suffix added.
std::string DimensionText(const itemlist& list, int precision, double value,
                          const std::string& suffix);

void AddHDim(itemlist& list, int precision, const std::string& suffix, double x1, double y1,
             double x2, double y2, double yDim);
void AddVDim(itemlist& list, int precision, const std::string& suffix, double x1, double y1,
             double x2, double y2, double xDim);
// `catalogueNote`: the note is the catalogue's text, its lengths in inches (see NoteText).
void AddLeader(itemlist& list, int side, const std::string& note, double x0, double y0,
               double dia, double dx, double dy, bool catalogueNote = false);
void AddShaft(itemlist& list, int pen, double xs, double xe, double yc, double dia,
              double chamferLength, double chamferDepth);

}  // namespace pistra
