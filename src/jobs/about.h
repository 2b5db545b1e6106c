#pragma once
// What a program says about itself: its version, the commit it was built from and the
// revision of the catalogue it would draw from.

#include <filesystem>
#include <string>
#include <string_view>

#include "data/revision.h"

namespace pistra::jobs {

// Whether any data file of the catalogue could be read: without one, there is no revision to
// speak of.
bool HasDataFiles(const Catalog& catalog);

// The program's version ("2.0") and the commit it was built from ("unknown" outside git).
const char* ProgramVersion();
const char* ProgramCommit();

// Three lines, each ended by a newline:
//   pistra-cli 2.0
//   commit 0123456789ab
//   catalogue 2026-12-15.3fa2c1d0 /usr/share/pistra/catalog
// "catalogue none" when the folder holds no readable data file.
std::string VersionText(std::string_view program, const std::filesystem::path& dataFolder);

}  // namespace pistra::jobs
