#include "accessories/acclists.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "data/readers.h"
#include "partnum/partnum.h"

namespace pistra {

// The first matching key line is found without regard to letter case, but the list only
// runs on while the key lines are spelled exactly as asked: the records must be consecutive.
std::vector<std::string> LoadAccessoryList(const DataFolder& data, std::string_view key) {
  TextFile file = data.Open("vacc.DAT");
  std::vector<std::string> entries;
  std::string keyLine;
  bool found = false;
  while (!found && !file.Eof()) {
    keyLine = file.ReadLine();
    found = EqualNoCase(keyLine, key);
    if (!found) file.SkipLine();
  }
  if (!found) return entries;
  while (keyLine == key && !file.Eof()) {
    entries.push_back(file.ReadLine());
    keyLine = file.ReadLine();
  }
  return entries;
}

// Each rule replaces the size when the rod is strictly thicker than its limit.
std::string RodClevisCode(double rodDiameter) {
  int n = 1;
  if (rodDiameter > 0.15) n = 2;
  if (rodDiameter > 0.2) n = 3;
  if (rodDiameter > 0.28) n = 4;
  if (rodDiameter > 0.35) n = 5;
  if (rodDiameter > 0.45) n = 6;
  if (rodDiameter > 0.55) n = 7;
  return "M12700" + std::to_string(n);
}

// The catalogue's nose-mount numbers do not run in size order: 3 lies between 4 and 6, and
// 6 comes before 5. The 0313 bore has its own mount 2.
std::string NoseMountCode(std::string_view partNumber, double noseDiameter) {
  int n = 1;
  if (noseDiameter > 0.28) n = PN(partNumber, 2) == '3' ? 2 : 4;
  if (noseDiameter > 0.4) n = 3;
  if (noseDiameter > 0.45) n = 6;
  if (noseDiameter > 0.55) n = 5;
  if (noseDiameter > 0.7) n = 7;
  if (noseDiameter > 0.8) n = 8;
  if (noseDiameter > 1.25) n = 9;
  if (noseDiameter > 1.5) n = 10;
  if (noseDiameter > 1.6) n = 11;
  return "M11700" + std::to_string(n);
}

// The code's first character tells pin (0) from plain hole (1), or a large bore (2); the
// second is the size.
std::string PivotMountCode(std::string_view partNumber, double holeDiameter, double pinLength) {
  if (!(holeDiameter > 0)) return {};
  std::string c = pinLength > 0 ? "01" : "11";
  if (holeDiameter > 0.14) c[1] = '2';
  if (holeDiameter > 0.2) {
    c[1] = '3';
    if (Chars(partNumber, 1, 4) == "1250") c[0] = '2';
  }
  if (holeDiameter > 0.3) {
    c[1] = c[0] == '0' ? '4' : '5';
    if (PN(partNumber, 1) == '2') c[0] = '2';
  }
  if (holeDiameter > 0.42) c = "26";
  return std::string("M") + c[0] + "2900" + c[1];
}

AccessoryLists::AccessoryLists(std::vector<std::string> all) : all_(std::move(all)) {}

// Prefix match in list order: the catalogue's order of entries decides which one a short
// code picks.
void AccessoryLists::AddMatching(const std::string& code) {
  if (code.empty()) return;
  auto match = std::find_if(all_.begin(), all_.end(), [&](const std::string& item) {
    return item.compare(0, code.size(), code) == 0;
  });
  if (match != all_.end()) thisCylinder_.push_back(*match);
}

std::vector<std::string> FittingAccessoryCodes(std::string_view partNumber, const rlod& record) {
  // The size rules pick a size for any diameter, 0 included: an accessory is listed only
  // where the cylinder has the interface it mounts on. A volume chamber has no rod and no
  // nose thread; a front block or trunnion head has no nose.
  std::vector<std::string> codes;
  if (record.RodDiameter > 0) codes.push_back(RodClevisCode(record.RodDiameter));
  if (record.NoseDiameter > 0 && record.NoseLength > 0) {
    codes.push_back(NoseMountCode(partNumber, record.NoseDiameter));
  }
  // A rear pilot of its own size takes a second nose mount, unless the cap carries a pin.
  const bool ownRearPilot = record.RearPilotDiameter > 0 &&
                            std::fabs(record.RearPilotDiameter - record.NoseDiameter) > 0.05 &&
                            !(record.PivotPin > 0);
  if (ownRearPilot) codes.push_back(NoseMountCode(partNumber, record.RearPilotDiameter));
  const std::string pivot = PivotMountCode(partNumber, record.PivotHoleDiameter, record.PivotPin);
  if (!pivot.empty()) codes.push_back(pivot);
  return codes;
}

void AccessoryLists::RebuildCylinderList(const std::string& partNumber, const rlod& record) {
  thisCylinder_.clear();
  for (const std::string& code : FittingAccessoryCodes(partNumber, record))
    AddMatching(code);
  thisCylinder_.push_back(partNumber + " - Reload Cylinder");
  if (changed) changed();
}

std::string SelectedPartNumber(const std::string& item) {
  return item.substr(0, item.find(' '));
}

}  // namespace pistra
