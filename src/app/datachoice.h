#pragma once
// Where the programs read the catalogue from.

#include <filesystem>
#include <optional>
#include <string>

namespace pistra {

// The data folder: the one asked for, else the working directory when it holds the cylinder
// file, else the catalogue that ships with the program.
std::filesystem::path ChooseDataFolder(const std::optional<std::string>& asked);

}  // namespace pistra
