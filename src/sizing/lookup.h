#pragma once
// From a typed part number to the cylinder the sizing works on, through the same check as
// `check`, and from the whole catalogue to the table the selection runs over.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cylinder/context.h"
#include "data/rlod.h"
#include "partnum/partnum.h"
#include "sizing/sizing.h"

namespace pistra::sizing {

struct PartLookup {
  std::optional<Cylinder> cylinder;
  int error = 0;        // the check's error number, 0 when it accepted the part number
  std::string refused;  // why the catalogue refuses the part number; empty when it does not
};

// Checks `partNumber` as `check` does and describes its cylinder. An accessory, a refused
// part number (the catalogue's text of the error and which characters are wrong) and a bore
// and mount the catalogue does not offer are refusals.
PartLookup LookUpCylinder(Context& ctx, const OptionCodes& optionList, std::string_view partNumber);

// One bore and mount that catalog-check covers, read once: the selection builds part numbers
// of it without reading a file again.
struct Combination {
  std::string key;         // "1500D01"
  std::string mountLabel;  // the builder's name for the mount
  int maxStroke = 0;       // inches
  rlod record;             // main, H and C records, unscaled
  Cylinder cylinder;       // at zero stroke, without options
};

// Every offered bore and mount with a main record, in the builder's order (bores from the
// smallest, then mounts). Multiposition cylinders, which need a mid position, and volume
// chambers, which push nothing, are left out.
std::vector<Combination> ReadCombinations(const DataFolder& data);

}  // namespace pistra::sizing
