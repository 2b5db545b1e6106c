#pragma once
// pistra-cli catalog-check: proves that a catalogue holds everything the program offers.
// Every part number the part-number dialog can assemble (each offered bore and mount, each
// option set its boxes allow, the shortest and the longest stroke, the mid and full positions,
// rod and thread extensions) is checked and drawn, and so is every accessory of every "This
// Cylinder" list and of the "All Accessories" list. Whatever a drawing looked up and did not
// find (records, leader lists, shapes, nut keys, error texts, accessory entries) is listed,
// together with records whose numbers would make an outline disagree with its dimensions.

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace pistra {
class Catalog;
}

namespace pistra::cli {

// Prints the findings to `out`; returns 0 when nothing is missing or wrong, 1 otherwise.
int RunCatalogCheck(const std::filesystem::path& dataFolder, std::ostream& out);

// Every part number the check covers (cylinders it accepts, accessories it can draw), each
// once, in the order the check meets them. A cylinder's drawings decide nothing here, so they
// are left out unless asked for; the list is the same either way.
std::vector<std::string> OfferedPartNumbers(const std::filesystem::path& dataFolder,
                                            bool withCylinderDrawings = false);
// The same from a catalogue already loaded.
std::vector<std::string> OfferedPartNumbers(std::shared_ptr<const Catalog> catalog,
                                            bool withCylinderDrawings = false);

}  // namespace pistra::cli
