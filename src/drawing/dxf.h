#pragma once
// ASCII DXF output: one LINE, ARC, CIRCLE, TEXT or SOLID per entity in chain order, layers by
// base pen, CR LF line ends. Two formats:
//   minimal  an ENTITIES section only: the desktop program's own file, which every DXF reader
//            opens and which other programs and stored drawings rely on byte for byte.
//   cad      R12 (AC1009) with a HEADER (code page, units, extents, the sheet's limits)
//            and TABLES (CONTINUOUS and HIDDEN2 linetypes, coloured layers, a STANDARD text
//            style), so the drawing drops into a CAD drawing at the right scale with dashed
//            hidden lines and every diameter sign shown. The entities are the minimal file's,
//            point for point, but texts are aligned the way the renderer places them (the
//            minimal file's vertical codes are its own).

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "drawing/itemlist.h"
#include "drawing/paper.h"
#include "drawing/titleblock.h"

namespace pistra {

// Layer of an entity by its base pen: the list's three names for pens 0 to 2, "PEN" + the
// number for any other pen (only shape records carry them, pen 4 among them).
std::string LayerFor(const itemlist& list, int basePen);

enum class DxfFormat { Minimal, Cad };

// "minimal" or "cad" (the words of the command line and the server), nothing else.
std::optional<DxfFormat> DxfFormatByName(std::string_view name);
const char* DxfFormatName(DxfFormat format);

// Colour (AutoCAD colour index) and linetype of a layer in the CAD format, by base pen: the
// screen's colours, white 7 for pens the screen gives no colour of its own.
int CadLayerColour(int basePen);
const char* CadLayerLinetype(int basePen);
// The dash (and gap) of the CAD format's hidden pattern in drawing units, written at a
// linetype scale of 1: as long, measured in text heights, as the screen's dashes.
double CadHiddenDash(const itemlist& list);

// A title block, given, goes into the CAD format only: a 999 comment with the part number and
// the catalogue's revision opens the HEADER, and the block as lines and texts on a layer TITLE of its
// own, under the drawing's lower right corner. The minimal format never carries one.
// The CAD format's header gives the sheet the file prints on: `paper` (Auto: Letter for
// inches, A4 for millimetres) as paper space's limits, and as model space's the sheet at the
// largest standard scale at which the drawing fits it, around the drawing; Fit gives the
// drawing's own extents.
void WriteDxf(const itemlist& list, std::ostream& out, DxfFormat format = DxfFormat::Minimal,
              const TitleBlock* title = nullptr, Paper paper = Paper::Auto);
// The whole file as bytes, for callers that send or store it themselves.
std::string DxfFile(const itemlist& list, DxfFormat format = DxfFormat::Minimal,
                    const TitleBlock* title = nullptr, Paper paper = Paper::Auto);
// Writes the file through the one output-file writer (data/outfile.h); raises OutputError
// naming the path and the reason.
void Export(const itemlist& list, const std::filesystem::path& file,
            DxfFormat format = DxfFormat::Minimal, const TitleBlock* title = nullptr,
            Paper paper = Paper::Auto);

}  // namespace pistra
