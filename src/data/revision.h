#pragma once
// The revision of a catalogue: the day its author states for it and a short hash of the bytes
// of every file it is read from. Both come from the files' contents alone, never from where
// they lie or when they were copied: a copy by cp, a fresh clone, a ConfigMap or a container
// image has the revision of its original, and one changed byte gives another. Every output
// that leaves the program (PDF, CAD DXF, STEP, title blocks, the server's answers) names the
// revision it was drawn from, and a document that records a time records this day.
//
// The author states the day in REVISION.DAT, an optional file of the catalogue whose first
// line is the date, YYYY-MM-DD (the lines after it are the author's own notes). A catalogue
// without one, or with a first line that is no such date, is dated kUnstatedDate.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "data/catalog.h"
#include "data/errors.h"

namespace pistra {

inline constexpr const char* kRevisionFile = "REVISION.DAT";
// The date of a catalogue that states none: visibly no day of any calendar.
inline constexpr const char* kUnstatedDate = "0000-00-00";

struct CatalogRevision {
  std::string date;  // "2026-12-15" as the catalogue states it; kUnstatedDate when it does not
  std::string hash;  // 8 hex digits over the names and bytes of the data files
  // "2026-12-15.3fa2c1d0"
  std::string text() const { return date + '.' + hash; }
  // Midnight UTC of the date, in seconds since 1970, for a document that records a time;
  // 0 (1970-01-01) for an unstated date.
  long long seconds() const;
};

CatalogRevision RevisionOf(const Catalog& catalog);
// The revision of the catalogue in `folder` as it is on disk now.
CatalogRevision RevisionOfFolder(const std::filesystem::path& folder);

// What is wrong with the catalogue's revision line, at its file and line; nothing when the
// catalogue states a date correctly or has no REVISION.DAT at all.
std::optional<DataError> RevisionLineFault(const Catalog& catalog);

// A PDF records when it was made (/CreationDate, the time of writing): the date becomes the
// revision's, so the same drawing of the same catalogue is the same bytes on any day. The
// date keeps its length, so the file's offsets stay right; a PDF without one is left alone.
void DatePdfByRevision(std::string& pdf, const CatalogRevision& revision);

}  // namespace pistra
