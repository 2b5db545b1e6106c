#pragma once
// File names for part numbers, for commands that write one file per part number into a
// folder chosen by the user.

#include <string>

namespace pistra::jobs {

// The file name (without extension) of a part number's files: the part number itself when
// it is a safe file name (1 to 100 letters, digits, '-', '.', '+', beginning with a letter or
// digit), else "_" + its first safe characters + "_" + 16 hex digits of a hash of all its
// bytes. A safe name never begins with "_", so the two kinds never meet; neither holds a '/'
// or is "." or "..", so no name leaves the folder.
std::string SafeName(const std::string& partNumber);

}  // namespace pistra::jobs
