#pragma once
// The revision of a catalogue: the day its newest data file was last changed and a short hash
// of the bytes of all of them. Two copies of the same files give the same hash wherever they
// lie; one changed byte gives another. Every output that leaves the program (PDF, CAD DXF,
// title blocks, the server's answers) names the revision it was drawn from.

#include <filesystem>
#include <string>

#include "data/catalog.h"

namespace pistra {

struct CatalogRevision {
  std::string date;  // "2026-12-15" (UTC) of the newest file; "0000-00-00" when none is there
  std::string hash;  // 8 hex digits over the names and bytes of the data files
  // "2026-12-15.3fa2c1d0"
  std::string text() const { return date + '.' + hash; }
};

CatalogRevision RevisionOf(const Catalog& catalog);
// The revision of the catalogue in `folder` as it is on disk now.
CatalogRevision RevisionOfFolder(const std::filesystem::path& folder);

}  // namespace pistra
