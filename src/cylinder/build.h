#pragma once
// The entry points of a drawing build: making the cylinder drawing state, turning a request
// into a drawing, and carrying the user's settings into the drawing list.

#include <cstdint>
#include <string_view>

#include "cylinder/context.h"
#include "cylinder/tcyl.h"

namespace pistra {

struct Settings;

// Makes ctx.CylRout with the option codes of optcdes.dat (DataError when it is missing).
rout& CreateCylRout(Context& ctx);

// Builds the drawing of `request` into ctx.ItemList, which the caller has emptied: the part
// number "0" empties it and draws nothing, an accessory request draws ctx.Accessory, anything
// else draws the cylinder. Makes CylRout first when the context has none. A data file that
// is missing or does not hold what the drawing needs raises DataError.
void Build(Context& ctx, const tcyl& request);

// Units, automatic text size, DXF dimensions and layer names of the settings into the list;
// with manual text size the list's text height becomes the manual size.
void ApplySettings(const Settings& settings, itemlist& list);

// The stroke position a new part number is first drawn in: rod out for a reverse-acting
// cylinder (mount letter 'R'), else retracted.
std::uint8_t InitialStrokePos(std::string_view partNumber);

}  // namespace pistra
