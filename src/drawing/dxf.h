#pragma once
// ASCII DXF output: an ENTITIES section only, one LINE, ARC, CIRCLE, TEXT or SOLID per
// entity in chain order, layers by base pen, CR LF line ends.

#include <filesystem>
#include <ostream>
#include <string>

#include "drawing/itemlist.h"

namespace pistra {

// Layer of an entity by its base pen: the list's three names for pens 0 to 2, "PEN" + the
// number for any other pen (only shape records carry them, pen 4 among them).
std::string LayerFor(const itemlist& list, int basePen);

void WriteDxf(const itemlist& list, std::ostream& out);
// The whole file as bytes, for callers that send or store it themselves.
std::string DxfText(const itemlist& list);
// Writes the file through the one output-file writer (data/outfile.h); raises OutputError
// naming the path and the reason.
void Export(const itemlist& list, const std::filesystem::path& file);

}  // namespace pistra
