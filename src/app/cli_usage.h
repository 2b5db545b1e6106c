#pragma once
// What pistra-cli checks of its command line before it does anything: a mistyped command's
// nearest name, and output names that lead to one file.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pistra::cli {

// The command of `commands` a mistyped one most likely meant: the nearest within two edits
// (a letter added, left out, changed, or two neighbours swapped), the first of equals; empty
// when none is that near.
std::string NearestCommand(std::string_view typed, const std::vector<std::string>& commands);

// True when the two names lead to one file as the writer follows them: through symbolic links
// (also to a file not made yet), "." and "..", or as hard links of one existing file.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// True when `file` would be written into `folder` (links followed as for SameFile).
bool InFolder(const std::filesystem::path& file, const std::filesystem::path& folder);

}  // namespace pistra::cli
