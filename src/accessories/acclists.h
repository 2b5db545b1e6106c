#pragma once
// The two accessory lists the user picks from: "All Accessories", every entry of vacc.DAT,
// and "This Cylinder", the accessories sized for the cylinder loaded last, followed by an
// entry that draws that cylinder again. An entry reads "part number, blank, description".

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/cylinfo.h"
#include "data/datafolder.h"
#include "data/rlod.h"

namespace pistra {

// The entries of the records of vacc.DAT keyed `key`. The search for the first key line
// ignores letter case; the list then runs while the key lines equal `key` exactly.
std::vector<std::string> LoadAccessoryList(const DataFolder& data, std::string_view key);

// Accessory codes sized from inch values (each size test is strictly above its limit).
std::string RodClevisCode(double rodDiameter);
std::string NoseMountCode(std::string_view partNumber, double noseDiameter);
// Empty when the cylinder has no pivot hole.
std::string PivotMountCode(std::string_view partNumber, double holeDiameter, double pinLength);
// The codes of the accessories that fit a cylinder, in the order "This Cylinder" lists
// them: each only where the cylinder has what it mounts on (a rod end, a nose thread, a
// pivot hole). Every list of fitting accessories and the catalogue check go through here.
std::vector<std::string> FittingAccessoryCodes(std::string_view partNumber, const rlod& record);

class AccessoryLists : public CylinderListener {
 public:
  explicit AccessoryLists(std::vector<std::string> all);

  const std::vector<std::string>& all() const { return all_; }
  const std::vector<std::string>& thisCylinder() const { return thisCylinder_; }

  // Adds a copy of the first "All Accessories" entry that begins with `code`, if any.
  void AddMatching(const std::string& code);
  // Rebuilds "This Cylinder" from the cylinder's unscaled record, then calls `changed`.
  void RebuildCylinderList(const std::string& partNumber, const rlod& record) override;

  std::function<void()> changed;  // the dialog refreshes its list

 private:
  std::vector<std::string> all_;
  std::vector<std::string> thisCylinder_;
};

// The part number of a list entry: its characters before the first blank.
std::string SelectedPartNumber(const std::string& item);

}  // namespace pistra
