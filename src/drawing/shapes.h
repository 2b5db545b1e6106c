#pragma once
// Named outline shapes from the shape library FINAL.QZW.

#include <string_view>

#include "data/datafolder.h"
#include "drawing/itemlist.h"

namespace pistra {

// Appends the named shape: stretched (points left of -stretchFrom move left by stretchBy,
// both in the shape's own inches), scaled by list.unitFactor, rotated by angleDeg, mirrored
// about the vertical through the insertion point, rounded and moved to (x, y).
// An unknown name adds nothing.
void InsertShape(const DataFolder& data, itemlist& list, std::string_view name, double x,
                 double y, double angleDeg, bool mirrored, double stretchFrom, double stretchBy);

}  // namespace pistra
