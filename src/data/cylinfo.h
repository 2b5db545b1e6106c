#pragma once
// Loading the cylinder record of a part number from CYLINFO1.DAT.

#include <string>
#include <string_view>

#include "data/datafolder.h"
#include "data/rlod.h"

namespace pistra {

// Told about every full cylinder load, found or not, with the record before it is scaled to
// drawing units (the "This Cylinder" accessory list is rebuilt from it).
class CylinderListener {
 public:
  virtual ~CylinderListener() = default;
  virtual void RebuildCylinderList(const std::string& partNumber, const rlod& record) = 0;
};

// Full load for a drawing: main record (key = part-number characters 1 to 7, plus "50" for
// side ports), its H and C records, the D record of a multiposition cylinder, the pivot-
// bushing rule, the listener, then scaling by record.UnitFactor. Returns 0 when the main
// record was found.
int LoadCylinder(const DataFolder& data, rlod& record, std::string_view partNumber,
                 int optionBits, CylinderListener* listener);

// Short check of the part-number dialog: 0 main record found (its 20 values read unscaled),
// 1 the bore is unknown, 2 the bore is known but not with this mount.
int CheckCylinder(const DataFolder& data, rlod& record, std::string_view partNumber,
                  int optionBits);

}  // namespace pistra
