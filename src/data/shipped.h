#pragma once
// Choosing the folder the catalogue is read from, the same way in every program: the folder
// asked for, else the working directory when it holds the cylinder file, else the catalogue
// that ships with the program. The shipped catalogue is found from the program's own
// location, so an installed copy works from any folder and for any install prefix; the build
// tree lays out the same relative path to the source catalogue.

#include <filesystem>
#include <optional>

namespace pistra {

// The folder holding the running program's executable; empty when the system cannot say.
std::filesystem::path ProgramFolder();

// The shipped catalogue of a program whose executable lies in `programFolder`.
std::filesystem::path ShippedCatalog(const std::filesystem::path& programFolder);

// The data folder: `asked` when given, else `workingDir` when it holds CYLINFO1.DAT (in any
// letter case), else the shipped catalogue of the program in `programFolder`.
std::filesystem::path ChooseDataFolder(const std::optional<std::filesystem::path>& asked,
                                       const std::filesystem::path& workingDir,
                                       const std::filesystem::path& programFolder);

// The same for the running program in its working directory.
std::filesystem::path ChooseDataFolder(const std::optional<std::filesystem::path>& asked);

}  // namespace pistra
