// Carrying the user's settings into the drawing list.

#include "cylinder/build.h"
#include "data/settings.h"
#include "drawing/itemlist.h"

namespace pistra {

void ApplySettings(const Settings& settings, itemlist& list) {
  SetUnits(list, settings.units);
  list.autoText = settings.autoText ? 1 : 0;
  list.dxfDims = settings.dxfDims ? 1 : 0;
  list.layerName = settings.layerName;
  if (list.autoText == 0) list.textHeight = settings.manualTextSize;
}

}  // namespace pistra
