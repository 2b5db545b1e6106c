#pragma once
// The part's files in one download: /api/model.zip holds the STEP and STL models, the CAD DXF
// drawing and the PDF page of a part number, each the bytes and the name its own download
// gives, with the same stroke, units, dimensions and paper.

#include <functional>
#include <optional>
#include <string>

#include "server/jobs.h"

namespace pistra::server {

struct ZipAnswer {
  std::optional<Refusal> refusal;  // the part number refused: no archive
  std::string bytes;               // the zip archive
  std::string fileName;            // "1500D01-01A.zip", "1500D01-01A_mm.zip"
};

// The name a single download of `format` gives the file, for a drawing made in `units`.
using DownloadNamer = std::function<std::string(Format format, int units)>;

// The archive of `params` (its format is not read) from `catalogue`; entries dated by the
// catalogue's latest change, so the same request to the same catalogue gives the same bytes.
// Raises OutputError when a file or the archive cannot be made.
ZipAnswer ModelZip(const Jobs& jobs, const Snapshot& catalogue, const DrawingParams& params,
                   const DownloadNamer& nameOf);

}  // namespace pistra::server
