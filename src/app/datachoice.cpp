/*
 * Picks the catalogue folder: the caller's unchecked, else the working directory if it holds
 * CYLINFO1.DAT, else the built-in path.
 */
#include "app/datachoice.h"

#include "data/datafolder.h"

namespace pistra {

std::filesystem::path ChooseDataFolder(const std::optional<std::string>& asked) {
  if (asked) return *asked;
  const std::filesystem::path here = std::filesystem::current_path();
  if (DataFolder(here).Exists("CYLINFO1.DAT")) return here;
  return PISTRA_CATALOG_DIR;
}

}  // namespace pistra
