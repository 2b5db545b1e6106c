#include "data/shipped.h"

#include <system_error>

#include "data/datafolder.h"

// The install layout's path from the programs' folder to the catalogue's, relative so that
// it holds for every prefix (set by the build from the install directories).
#ifndef PISTRA_CATALOG_FROM_PROGRAM
#error "PISTRA_CATALOG_FROM_PROGRAM must name the catalogue relative to the programs' folder"
#endif

namespace pistra {

namespace fs = std::filesystem;

fs::path ProgramFolder() {
  std::error_code ec;
  // The kernel's link names the executable itself, with any symbolic links on the way to it
  // already followed, so a program linked into another folder still finds its own catalogue.
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return {};
  return exe.parent_path();
}

fs::path ShippedCatalog(const fs::path& programFolder) {
  return (programFolder / PISTRA_CATALOG_FROM_PROGRAM).lexically_normal();
}

fs::path ChooseDataFolder(const std::optional<fs::path>& asked, const fs::path& workingDir,
                          const fs::path& programFolder) {
  if (asked) return *asked;
  // Only a cylinder file makes the working directory a catalogue, not a folder of that name.
  std::error_code ec;
  if (std::filesystem::is_regular_file(DataFolder(workingDir).Resolve("CYLINFO1.DAT"), ec)) {
    return workingDir;
  }
  return ShippedCatalog(programFolder);
}

fs::path ChooseDataFolder(const std::optional<fs::path>& asked) {
  if (asked) return *asked;
  std::error_code ec;
  const fs::path here = fs::current_path(ec);
  return ChooseDataFolder(asked, ec ? fs::path(".") : here, ProgramFolder());
}

}  // namespace pistra
