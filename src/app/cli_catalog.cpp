#include "app/cli_catalog.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "accessories/acclists.h"
#include "accessories/tacc.h"
#include "cylinder/build.h"
#include "cylinder/check.h"
#include "cylinder/context.h"
#include "cylinder/rout.h"
#include "data/cylinfo.h"
#include "data/errors.h"
#include "data/leaders.h"
#include "data/readers.h"
#include "data/revision.h"
#include "partnum/offered.h"
#include "sizing/sizing.h"
#include "partnum/partnum.h"

namespace pistra::cli {

namespace {

constexpr std::array<int, 10> kErrorNumbers{1, 2, 3, 4, 7, 9, 10, 11, 12, 14};

// The mid position scroll bar of a multiposition cylinder reaches 8 inches.
constexpr int kLongestMid = 128;

// The extensions a user can ask for: the longest rod extension, the longest thread extension,
// and both together.
constexpr std::array<std::string_view, 3> kExtensions{"1A12A", "2A02A", "1201A01A"};

// Length of the rolled tube end; the crimp ring sits this far inside the tube positions.
constexpr double kCrimpLip = 0.021;

// The option sets the Build page lets a user check for one bore and mount: boxes are checked
// one at a time, each only while it is enabled.
std::vector<int> ReachableOptionSets(const std::string& key) {
  std::set<int> seen{0};
  std::vector<int> todo{0};
  while (!todo.empty()) {
    const int bits = todo.back();
    todo.pop_back();
    for (int bit = 1; bit < 128; bit <<= 1) {
      if ((bits & bit) != 0 || (DisallowedOptions(key, bits) & bit) != 0) continue;
      const int next = bits | bit;
      if (seen.insert(next).second) todo.push_back(next);
    }
  }
  return {seen.begin(), seen.end()};
}

// The option code the Build page writes for an option set: the first line of optcdes.dat
// whose number equals the bits; empty when none does.
std::string OptionCodeFor(const OptionCodes& codes, int bits) {
  for (const std::string& line : codes.lines) {
    const std::string number = Chars(line, 4, 6);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) continue;
    if (std::stoi(number) == bits) return Chars(line, 1, 2);
  }
  return {};
}

std::string PartNumber(const std::string& key, const std::string& stroke, const std::string& mid,
                       const std::string& option, std::string_view extension) {
  std::string pn = key;
  pn += (PN(key, 7) == '-') ? stroke + "-" + mid : "-" + stroke;
  if (!option.empty()) pn += "-" + option;
  if (!extension.empty()) pn += "-" + std::string(extension);
  return pn;
}

std::string Inches(double value) {
  std::ostringstream s;
  s << value;
  return s.str();
}

// What the check found: lookups that found nothing (with the first part number that made
// them) and records whose numbers disagree.
class Findings {
 public:
  void Missing(const std::string& file, const std::string& key, const std::string& askedBy) {
    missing_.emplace(file + " has no " + key, askedBy);
  }
  void Problem(const std::string& text) { problems_.insert(text); }
  bool empty() const { return missing_.empty() && problems_.empty(); }

  void Print(std::ostream& out) const {
    for (const auto& [what, askedBy] : missing_) {
      out << "missing: " << what << " (asked for by " << askedBy << ")\n";
    }
    for (const std::string& p : problems_)
      out << "wrong: " << p << '\n';
  }

 private:
  std::map<std::string, std::string> missing_;
  std::set<std::string> problems_;
};

class CatalogCheck;

// Told about every cylinder load: the accessories its "This Cylinder" list asks for.
class AskedAccessories : public CylinderListener {
 public:
  explicit AskedAccessories(CatalogCheck& check) : check_(check) {}
  void RebuildCylinderList(const std::string& partNumber, const rlod& record) override;

 private:
  CatalogCheck& check_;
};

class CatalogCheck {
 public:
  // The whole check reads one catalogue, loaded once.
  explicit CatalogCheck(std::shared_ptr<const Catalog> catalog)
      : ctx_(std::move(catalog)),
        asked_(*this),
        options_(LoadOptionCodes(ctx_.data)),
        all_(LoadAccessoryList(ctx_.data, "ALL")) {
    ctx_.data.SetMissingObserver([this](const std::string& file, const std::string& key) {
      findings_.Missing(file, key, current_);
    });
    ctx_.listener = &asked_;
    SetUnits(ctx_.ItemList, 0);
    ctx_.ItemList.autoText = 1;
  }

  int Run(std::ostream& out) {
    CheckErrorTexts();
    if (const auto fault = RevisionLineFault(*ctx_.data.Catalogue()))
      findings_.Problem(fault->what());
    for (std::size_t b = 1; b < kBoreItems.size(); ++b) {
      for (std::size_t m = 1; m < kMountItems.size(); ++m) {
        const std::string_view bore = kBoreItems[b].substr(0, 4);
        const std::string_view mount = kMountItems[m].substr(0, 3);
        if (Offered(bore, mount)) CheckCombination(std::string(bore) + std::string(mount));
      }
    }
    CheckAllAccessories();
    const bool sizing = CheckSizingData();
    findings_.Print(out);
    if (!sizing) out << "note: no " << sizing::kSizingFile << ": sizing gives the geometry's values only\n";
    out << checked_ << " part numbers checked, " << drawn_ << " cylinder drawings and "
        << accessories_ << " accessory drawings built: "
        << (findings_.empty() ? "nothing missing" : "the catalogue is incomplete") << '\n';
    return findings_.empty() ? 0 : 1;
  }

  // The first "All Accessories" entry that begins with the code must be that accessory.
  void Asked(const std::string& code, const std::string& partNumber) {
    if (code.empty() || !askedCodes_.insert(code).second) return;
    const auto entry = std::find_if(all_.begin(), all_.end(), [&](const std::string& e) {
      return e.compare(0, code.size(), code) == 0;
    });
    if (entry == all_.end()) {
      findings_.Missing("vacc.DAT", "ALL entry for the accessory " + code, partNumber);
    } else if (SelectedPartNumber(*entry) != code) {
      findings_.Problem("vacc.DAT: the accessory " + code + " asked for by " + partNumber +
                        " picks the entry \"" + *entry + "\"");
    }
  }

 private:
  void CheckErrorTexts() {
    current_ = "the part-number check";
    for (int n : kErrorNumbers) {
      std::string line = ErrorText(ctx_.data, "ERR" + std::to_string(n));
      std::string text;
      if (!line.empty() && (CountedText(line, text) <= 0 || text.empty())) {
        findings_.Problem("erLEADER.DAT: the text of ERR" + std::to_string(n) +
                          " is not a counted text");
      }
    }
  }

  void CheckCombination(const std::string& key) {
    std::vector<int> sets = ReachableOptionSets(key);
    if (PN(key, 7) == '-') sets.push_back(kEighthOption);
    const std::string longest = ScrollCode(MaxStroke(key) * 16);
    const std::string longestMid = ScrollCode(std::min(MaxStroke(key) * 16, kLongestMid));
    std::set<int> drawnClasses;
    for (int bits : sets) {
      const std::string code = bits == 0 ? "" : OptionCodeFor(options_, bits);
      if (bits != 0 && code.empty()) {
        findings_.Missing("optcdes.dat", "option code for the options " + std::to_string(bits),
                          key);
        continue;
      }
      const std::string pn = PartNumber(key, longest, longestMid, code, "");
      if (!Accepted(pn, bits)) continue;
      // Viton and the wiper change nothing in the drawing.
      if (drawnClasses.insert(bits & ~(kViton | kWiper)).second) Draw(pn, bits, 0, 0);
      if (bits == 0 || bits == kSidePorts) CheckStrokesAndExtensions(key, code, bits);
    }
  }

  void CheckStrokesAndExtensions(const std::string& key, const std::string& code, int bits) {
    const std::string longest = ScrollCode(MaxStroke(key) * 16);
    const std::string longestMid = ScrollCode(std::min(MaxStroke(key) * 16, kLongestMid));
    const std::string shortest = PartNumber(key, "00A", "00A", code, "");
    if (Accepted(shortest, bits)) {
      Draw(shortest, bits, 0, 0);
      Draw(shortest, bits, 1, 0);
      if (drawCylinders) CheckAgreement(shortest, bits);
    }
    const std::string pn = PartNumber(key, longest, longestMid, code, "");
    Draw(pn, bits, 1, 0);
    if (PN(key, 7) == '-') Draw(pn, bits, 1, 1);
    if (PN(key, 7) == '3') return;  // the dialog offers no extension on a through rod
    for (std::string_view extension : kExtensions) {
      const std::string extended = PartNumber(key, longest, longestMid, code, extension);
      if (Accepted(extended, bits)) Draw(extended, bits, 0, 0);
    }
  }

  // The dialog's check; a cylinder for which the chosen bumpers or magnet are not made is
  // refused with error 7 by design.
  bool Accepted(const std::string& pn, int bits) {
    current_ = pn;
    ++checked_;
    char mode = 'M';
    const int found = OptionBits(pn, options_).bits;
    if (found != bits) {
      findings_.Problem(pn + ": its option code reads back as " + std::to_string(found) +
                        " instead of " + std::to_string(bits));
      return false;
    }
    int error = 0;
    try {
      error = CheckPartNumber(ctx_, options_, pn, bits, mode);
    } catch (const DataError& e) {
      findings_.Problem(pn + ": " + e.what());
      return false;
    }
    if (error == kOptionLengthMissing && OptionLengthMissing(bits, ctx_.CylInfo)) return false;
    if (error != 0 || mode != 'M') {
      findings_.Problem(pn + ": refused with error " + std::to_string(error) + " (" +
                        ErrorMessage(ctx_.data, error) + ")");
      return false;
    }
    Covered(pn);
    return true;
  }

  void Draw(const std::string& pn, int bits, std::uint8_t strokePos, std::uint8_t mid) {
    if (!drawCylinders) return;
    current_ =
        pn + (strokePos == 0 ? " at 0 stroke" : (mid ? " at mid stroke" : " at full stroke"));
    tcyl request;
    request.partNumber = pn;
    request.title = pn;
    request.partKind = 'M';
    request.strokePos = strokePos;
    request.midStroke = mid;
    request.optionFlags = bits;
    ClearDrawing(ctx_.ItemList);
    try {
      Build(ctx_, request);
    } catch (const DataError& e) {
      findings_.Problem(current_ + ": " + e.what());
      return;
    }
    ++drawn_;
    if (ctx_.ItemList.empty()) findings_.Problem(current_ + ": nothing drawn");
  }

  void CheckAllAccessories() {
    for (const std::string& entry : all_) {
      const std::string pn = SelectedPartNumber(entry);
      current_ = pn + " (All Accessories)";
      if (!SelectAccessory(ctx_, pn)) {
        findings_.Missing("PACCESS.DAT", "record for " + pn, current_);
        continue;
      }
      tcyl request;
      request.partNumber = pn;
      request.title = pn;
      request.partKind = 'X';
      ClearDrawing(ctx_.ItemList);
      try {
        Build(ctx_, request);
      } catch (const DataError& e) {
        findings_.Problem(current_ + ": " + e.what());
        continue;
      }
      ++accessories_;
      Covered(pn);
      if (ctx_.ItemList.empty()) findings_.Problem(current_ + ": nothing drawn");
    }
  }

  // Rules that keep outlines and dimensions of a record in agreement, on its inch values.
  void CheckAgreement(const std::string& pn, int bits) {
    rlod r;
    LoadCylinder(ctx_.data, r, pn, bits, nullptr);
    const std::string key = Chars(pn, 1, 7) + ((bits & kSidePorts) ? "50" : "");
    CheckRodEnd(key, r);
    CheckBody(key, r);
    CheckNotes(key, r, LeaderNotes(ctx_.data, Chars(pn, 1, 7)));
  }

  void CheckRodEnd(const std::string& key, const rlod& r) {
    if (PN(key, 5) == 'V') return;
    // Outline points beyond three quarters of the thread length move with a thread
    // extension: that point must lie inside the thread, so the thread grows and the shoulder
    // and wrench flats stay where the dimensions put them.
    const double threshold = 0.75 * r.ThreadLength;
    if (!(r.RodExtension < threshold && threshold < r.RodExtension + r.ThreadLength)) {
      findings_.Problem(key + ": the rod end stretches at " + Inches(threshold) +
                        ", outside its thread from " + Inches(r.RodExtension) + " to " +
                        Inches(r.RodExtension + r.ThreadLength));
    }
    if (r.NoseLength == 0) {  // exact: 0 is how a record says "no nose"
      findings_.Problem(key + ": nose length 0 leaves the front port dimension without a start");
    }
  }

  // The tube between the crimps must be there at zero stroke, with the vent hole on it.
  void CheckBody(const std::string& key, const rlod& r) {
    const bool volume = PN(key, 5) == 'V';
    const bool through = PN(key, 7) == '3';
    const double frontCrimp = volume ? r.RearTubeEnd : r.FrontTubeStart;
    const double rearX = r.BaseLength - r.RodExtension * (through ? 2 : 1);
    const double rearCrimp = through ? r.FrontTubeStart : r.RearTubeEnd;
    const double start = frontCrimp - kCrimpLip + r.TubeInset;
    const double end = rearX - rearCrimp + kCrimpLip - r.TubeInset;
    if (PN(key, 7) == '-') {
      TubeBetween(key, start, r.CouplingX - r.CouplingBack - r.TubeInset, "first tube");
      TubeBetween(key, r.CouplingX + r.CouplingLength + r.TubeInset, end, "second tube");
      return;
    }
    TubeBetween(key, start, end, "tube");
    if (r.VentDiameter > 0) {
      const double vent =
          r.VentOffset > 0 ? r.FrontTubeStart + r.VentOffset : rearX - r.RearTubeEnd + r.VentOffset;
      if (vent - r.VentDiameter / 2 < start || vent + r.VentDiameter / 2 > end) {
        findings_.Problem(key + ": the vent hole at " + Inches(vent) + " is off the tube from " +
                          Inches(start) + " to " + Inches(end));
      }
    }
  }

  void TubeBetween(const std::string& key, double start, double end, const std::string& what) {
    if (!(end > start)) {
      findings_.Problem(key + ": at zero stroke the " + what + " runs from " + Inches(start) +
                        " back to " + Inches(end));
    }
  }

  // Every note must point at a feature the record has, with a port size the drawing knows.
  void CheckNotes(const std::string& key, const rlod& r, std::string notes) {
    for (;;) {
      int number = 99;
      std::string text;
      NextNote(notes, number, text);
      if (number == 99) break;
      if (text.find('\xD8') != std::string::npos) {
        findings_.Problem(key + ": note " + std::to_string(number) + " carries a diameter sign");
      }
      const std::string why = NoteTargetMissing(key, r, number, text);
      if (!why.empty()) {
        findings_.Problem(key + ": note " + std::to_string(number) + " \"" + text + "\" " + why);
      }
    }
  }

  static std::string NoteTargetMissing(const std::string& key, const rlod& r, int number,
                                       const std::string& text) {
    const bool port = number == 0 || number == 1 || number == 7;
    if (port && !(PortSize(text) > 0)) return "does not begin with a port thread";
    switch (number) {
      case 0:
        return FrontPortMisplaced(r, PortSize(text));
      case 1:
        return RearPortMisplaced(r, PortSize(text));
      case 2:
        return r.NoseLength > 0 ? "" : "points at a nose the head lacks";
      case 4:
        return r.PivotHoleDiameter > 0 ? "" : "points at a pivot the cap lacks";
      case 5:
        return r.RearPilotDiameter > 0 ? "" : "points at a rear pilot the cap lacks";
      case 6:
        return r.WrenchFlats > 0 ? "" : "points at wrench flats the rod lacks";
      case 8:
        return r.HeadMountSize > 0 && PN(key, 7) == '5' ? "" : "has no mounting holes";
      case 9:
        return PN(key, 5) == 'N' ? "" : "names a hex rod on a round rod";
      case 11:
        return PN(key, 6) == 'G' ? "" : "points below a head without a cushion needle";
      case 12:
        return PN(key, 7) == '-' && r.VentDiameter > 0 ? "" : "points at a vent the body lacks";
      case 3:
      case 7:
      case 10:
        return "";
      default:
        return "draws nothing";
    }
  }

  // The optional sizing file: a record for every offered bore and mount, each one sensible
  // for its kind of cylinder. False when the catalogue has none.
  bool CheckSizingData() {
    current_ = "the sizing data";
    std::map<std::string, sizing::RatedData> records;
    try {
      if (!sizing::HasRatedData(ctx_.data)) return false;
      for (auto& [key, r] : sizing::ReadAllRatedData(ctx_.data)) records.emplace(key, r);
    } catch (const DataError& e) {
      findings_.Problem(e.what());
      return true;
    }
    for (std::size_t b = 1; b < kBoreItems.size(); ++b) {
      for (std::size_t m = 1; m < kMountItems.size(); ++m) {
        const std::string key =
            std::string(kBoreItems[b].substr(0, 4)) + std::string(kMountItems[m].substr(0, 3));
        if (!Offered(key.substr(0, 4), key.substr(4, 3))) continue;
        const auto found = records.find(key);
        if (found == records.end()) {
          findings_.Missing(sizing::kSizingFile, "record for " + key, key);
          continue;
        }
        const sizing::RatedData& r = found->second;
        const std::string at = std::string(sizing::kSizingFile) + ", line " +
                               std::to_string(r.line) + ": " + key + ": ";
        const sizing::Action action = sizing::ActionOf(key);
        const bool spring = action == sizing::Action::SpringReturn ||
                            action == sizing::Action::NonRotatingSpringReturn ||
                            action == sizing::Action::ReverseActing;
        if (spring != (r.springEnd > 0)) {
          findings_.Problem(at + (spring ? "a spring cylinder without spring forces"
                                         : "spring forces for a cylinder without a spring"));
        }
        rlod record;
        LoadCylinder(ctx_.data, record, key, 0, nullptr);
        const sizing::Cylinder c = sizing::DescribeCylinder(key, record, 0, r, {});
        if ((r.energyBumpers > 0) != c.bumpersOffered && action != sizing::Action::VolumeChamber) {
          findings_.Problem(at + (c.bumpersOffered ? "no energy for the bumpers it is made with"
                                                   : "an energy for bumpers it is not made with"));
        }
        if (action == sizing::Action::VolumeChamber) continue;
        const sizing::Forces f = sizing::TheoreticalForces(c, r.pressureMin);
        if (!(f.Extend().value_or(0) > 0) || !(f.Retract().value_or(0) > 0)) {
          findings_.Problem(at + "its rated minimum pressure cannot move it both ways");
        }
      }
    }
    return true;
  }

  // The front port's spot face must lie on the head body, between its front face (or the
  // front of a block) and the tube.
  static std::string FrontPortMisplaced(const rlod& r, double size) {
    if (!(r.FrontPortX > 0)) return "points at a front port the head lacks";
    const double front = r.NoseLength > 0 ? r.HeadFace : -r.NoseLength;
    const double back = r.FrontTubeStart - kCrimpLip;
    if (r.FrontPortX - size / 2 < front || r.FrontPortX + size / 2 > back) {
      return "points at a port at " + Inches(r.FrontPortX) + " that overhangs the head body from " +
             Inches(front) + " to " + Inches(back);
    }
    return "";
  }

  // A side port of the cap must lie on the cap body, between the tube and the pivot tongue or
  // rear nose; 0 is an end port in the rear face.
  static std::string RearPortMisplaced(const rlod& r, double size) {
    if (r.RearPortX == 0) return "";  // exact: the record's way of saying "end port"
    const double back = std::max(r.PivotToCapFace, r.CapLength);
    const double front = r.RearTubeEnd - kCrimpLip;
    if (r.RearPortX - size / 2 < back || r.RearPortX + size / 2 > front) {
      return "points at a port " + Inches(r.RearPortX) +
             " from the rear that overhangs the cap "
             "body from " +
             Inches(back) + " to " + Inches(front);
    }
    return "";
  }

  Context ctx_;
  AskedAccessories asked_;
  OptionCodes options_;
  std::vector<std::string> all_;
  Findings findings_;
  std::string current_;
  std::set<std::string> askedCodes_;
  int checked_ = 0;
  int drawn_ = 0;
  int accessories_ = 0;

 public:
  // Told each part number the check accepts or draws as an accessory, once.
  std::function<void(const std::string&)> covered;
  // A cylinder is covered once its part number is accepted, so its drawings decide no
  // coverage: a caller that wants only the covered part numbers leaves them out. Accessories
  // are still built, since one is covered only when its drawing can be built.
  bool drawCylinders = true;

 private:
  std::set<std::string> covered_;
  void Covered(const std::string& pn) {
    if (covered && covered_.insert(pn).second) covered(pn);
  }
};

// The accessory codes of the "This Cylinder" list, worked out as the list does.
void AskedAccessories::RebuildCylinderList(const std::string& partNumber, const rlod& record) {
  for (const std::string& code : FittingAccessoryCodes(partNumber, record))
    check_.Asked(code, partNumber);
}

}  // namespace

int RunCatalogCheck(const std::filesystem::path& dataFolder, std::ostream& out) {
  CatalogCheck check(Catalog::Load(dataFolder));
  return check.Run(out);
}

std::vector<std::string> OfferedPartNumbers(const std::filesystem::path& dataFolder,
                                            bool withCylinderDrawings) {
  return OfferedPartNumbers(Catalog::Load(dataFolder), withCylinderDrawings);
}

std::vector<std::string> OfferedPartNumbers(std::shared_ptr<const Catalog> catalog,
                                            bool withCylinderDrawings) {
  std::vector<std::string> parts;
  CatalogCheck check(std::move(catalog));
  check.covered = [&parts](const std::string& pn) { parts.push_back(pn); };
  check.drawCylinders = withCylinderDrawings;
  std::ostringstream findings;
  check.Run(findings);
  return parts;
}

}  // namespace pistra::cli
