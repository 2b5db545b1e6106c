#pragma once
// The picture formats of a drawing job (PNG, SVG, PDF), drawn by the window's renderer.

#include <vector>

#include "jobs/drawjob.h"

namespace pistra::jobs {

// "png", "svg" and "pdf", each fitted to the drawing at the size asked for.
std::vector<OutputFormat> PictureFormats();

// CoreFormats() followed by PictureFormats().
std::vector<OutputFormat> AllFormats();

}  // namespace pistra::jobs
