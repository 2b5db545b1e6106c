#pragma once
// The datasheet of a part: one landscape page on paper with the drawing to scale beside its
// title block, and under it the part in words (in inches and millimetres), the accessories
// that fit it and the catalogue's ordering text.

#include <string>
#include <vector>

#include "drawing/itemlist.h"
#include <functional>

#include "drawing/paper.h"
#include "drawing/titleblock.h"

namespace pistra {

struct Datasheet {
  TitleBlock title;
  std::vector<std::string> words;        // the explanation, a line each
  std::vector<std::string> accessories;  // "part number, blank, description"
  std::vector<std::string> ordering;     // the lines of order.dat
  // A cylinder's forces at three pressures, its air a cycle and its longest stroke safe
  // against buckling (sizing/answer.h); none for an accessory.
  std::vector<std::string> sizing;
};

// The page as the bytes of a PDF file; its document title names the part and the catalogue's
// revision. Empty when the page could not be drawn.
// Every text prints with capitals at least kPrintedCapMm high: the column's and the title
// block's, and the drawing's, which `rebuild` (given) builds again with texts of the height
// asked for (in drawing units) as the drawing's scale needs. On the automatic paper a column
// too long for the usual sheet takes the larger one (A3, Tabloid).
std::string RenderDatasheet(const itemlist& list, const Datasheet& sheet, Paper paper,
                            bool showDimensions,
                            const std::function<const itemlist*(double height)>& rebuild = {});

}  // namespace pistra
