#pragma once
// The picture formats of a drawing job (PNG, SVG, PDF, the datasheet), drawn by the window's
// renderer, each with the drawing's title block.

#include <vector>

#include "jobs/drawjob.h"

namespace pistra::jobs {

// "png", "svg" and "pdf", each fitted to the drawing at the size asked for (a PDF on the
// paper asked for), and "datasheet" (NAME.datasheet.pdf).
std::vector<OutputFormat> PictureFormats();

// CoreFormats() followed by PictureFormats().
std::vector<OutputFormat> AllFormats();

}  // namespace pistra::jobs
