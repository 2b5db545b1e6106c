/*
 * Fills a cylinder record from the catalogue, or checks that a part number has one. The main
 * record is found by a key cut from the part number; its text gives the end codes, which in turn
 * key the cap and head records, while the part number keys the coupling. All of them are read
 * through one reader that each lookup repositions, so values must be read right after their
 * lookup. Loading shows the listener the unscaled values and converts lengths to drawing units
 * last.
 */
#include "data/cylinfo.h"

#include "data/readers.h"

namespace pistra {

namespace {

constexpr const char* kCylinderFile = "CYLINFO1.DAT";
constexpr int kSidePortsBit = 64;
constexpr int kPivotBushingBit = 8;

// -1 has every bit set and would otherwise switch on every option, so it counts as none. A value
// of 72 (64 + 8) has both options.
bool HasOption(int optionBits, int bit) {
  return optionBits != -1 && (optionBits & bit) != 0;
}

// Bore and mount, characters 1 to 7, with "50" for the side-ports variant. A part number
// too short to hold a mount code has no key: it must not match a record by prefix.
std::string MainKey(std::string_view partNumber, int optionBits) {
  // "0123D1-9" gives "0123D1-", or "0123D1-50" with the side-ports bit set.
  if (partNumber.size() < 7) return {};
  std::string key(partNumber.substr(0, 7));
  if (HasOption(optionBits, kSidePortsBit)) key += "50";
  return key;
}

// The code after the first '-' of an end code keys its H or C record.
std::string AfterDash(const std::string& code) {
  // "AB-12" gives "12", and "A-B-C" gives "B-C" as only the first dash counts. A code without a
  // dash is used whole.
  std::size_t dash = code.find('-');
  return dash == std::string::npos ? code : code.substr(dash + 1);
}

std::string MainRecord(const CatalogFile& index, TextFile& file, std::string_view partNumber,
                       int optionBits) {
  // The empty key must stop here: as a prefix it would match every record and return the first. On
  // success the reader stands at the record's data line.
  std::string key = MainKey(partNumber, optionBits);
  if (key.empty()) return {};
  return std::string(index.FindRecord(key, file));
}

// The list order is the order of the numbers in the file, so it must not be rearranged. MainLine
// is taken before the first read, while the reader is still at the start of the data.
void ReadMainValues(TextFile& f, rlod& r) {
  r.MainLine = f.Line();
  for (double* v :
       {&r.TubeDiameter,  &r.TubeInset,   &r.ThreadLength, &r.RodExtension,  &r.WrenchFlats,
        &r.RodDiameter,   &r.VentOffset,  &r.VentDiameter, &r.PivotPin,      &r.MainValue10,
        &r.PitchLength,   &r.StrokePitch, &r.MainValue13,  &r.OptionLength1, &r.OptionLength4,
        &r.OptionLength5, &r.MainValue17, &r.MainValue18,  &r.BaseLength,    &r.RodShapeLength}) {
    *v = ReadNumber(f);
  }
}

// Needs RearEndCode already split from the main record. If there is no such record, the twelve
// fields are set to zero, so a reused record keeps nothing of an earlier cylinder, and the key is
// reported.
void LoadCapRecord(const DataFolder& data, const CatalogFile& index, TextFile& f, rlod& r) {
  std::string key = "C" + AfterDash(r.RearEndCode);
  if (index.FindKeyLine(key, f)) {
    for (double* v : {&r.CapHeight, &r.RearPilotDiameter, &r.CapValue3, &r.CapLength,
                      &r.ClevisWidth, &r.CapPilotDiameter, &r.PivotToCapFace, &r.PivotHoleDiameter,
                      &r.PivotBoss, &r.RearTubeEnd, &r.RearPortX, &r.RearExtent}) {
      *v = ReadNumber(f);
    }
    return;
  }
  ZeroValues({&r.CapHeight, &r.RearPilotDiameter, &r.CapValue3, &r.CapLength, &r.ClevisWidth,
              &r.CapPilotDiameter, &r.PivotToCapFace, &r.PivotHoleDiameter, &r.PivotBoss,
              &r.RearTubeEnd, &r.RearPortX, &r.RearExtent});
  data.ReportMissing(kCylinderFile, key);
}

// Works as the cap does, keyed by FrontEndCode with eight values. Both lists must name the same
// fields, or a missing record would leave one unset.
void LoadHeadRecord(const DataFolder& data, const CatalogFile& index, TextFile& f, rlod& r) {
  std::string key = "H" + AfterDash(r.FrontEndCode);
  if (index.FindKeyLine(key, f)) {
    for (double* v : {&r.HeadHeight, &r.NoseDiameter, &r.NoseLength, &r.HeadFace,
                      &r.HeadMountOffset, &r.HeadMountSize, &r.FrontTubeStart, &r.FrontPortX}) {
      *v = ReadNumber(f);
    }
    return;
  }
  ZeroValues({&r.HeadHeight, &r.NoseDiameter, &r.NoseLength, &r.HeadFace, &r.HeadMountOffset,
              &r.HeadMountSize, &r.FrontTubeStart, &r.FrontPortX});
  data.ReportMissing(kCylinderFile, key);
}

// Only the multiposition mount ("D1-") has a coupling between its two bodies.
void LoadCouplingRecord(const DataFolder& data, const CatalogFile& index, TextFile& f, rlod& r,
                        std::string_view partNumber) {
  // The test looks only at the seventh character. "0123D1-" passes and is looked up as "D-0123",
  // from its first four characters.
  if (partNumber.size() >= 7 && partNumber[6] == '-') {
    std::string key = "D-" + std::string(partNumber.substr(0, 4));
    if (index.FindKeyLine(key, f)) {
      for (double* v : {&r.CouplingX, &r.CouplingBack, &r.CouplingLength})
        *v = ReadNumber(f);
      return;
    }
    data.ReportMissing(kCylinderFile, key);
  }
  // Reached both by mounts without a coupling and by a coupling record that was not found; only
  // the second is reported.
  ZeroValues({&r.CouplingX, &r.CouplingBack, &r.CouplingLength});
}

// Every length of the main, H, C and D records into drawing units. A pivot bushing's -1 is
// a marker, not a length.
void ScaleToDrawingUnits(rlod& r) {
  // Saved before scaling, which would turn -1 into -2 at a factor of 2 and lose the marker.
  double pivotPin = r.PivotPin;
  ScaleValues({&r.FrontTubeStart, &r.RearTubeEnd,       &r.TubeDiameter,   &r.TubeInset,
               &r.ThreadLength,   &r.RodExtension,      &r.WrenchFlats,    &r.RodDiameter,
               &r.VentOffset,     &r.VentDiameter,      &r.PivotPin,       &r.MainValue10,
               &r.PitchLength,    &r.StrokePitch,       &r.MainValue13,    &r.OptionLength1,
               &r.OptionLength4,  &r.OptionLength5,     &r.MainValue17,    &r.MainValue18,
               &r.BaseLength,     &r.HeadHeight,        &r.NoseDiameter,   &r.NoseLength,
               &r.HeadFace,       &r.HeadMountOffset,   &r.HeadMountSize,  &r.FrontPortX,
               &r.RodShapeLength, &r.CouplingX,         &r.CouplingBack,   &r.CouplingLength,
               &r.CapHeight,      &r.RearPilotDiameter, &r.CapValue3,      &r.CapLength,
               &r.ClevisWidth,    &r.CapPilotDiameter,  &r.PivotToCapFace, &r.PivotHoleDiameter,
               &r.PivotBoss,      &r.RearPortX,         &r.RearExtent},
              r.UnitFactor);
  if (pivotPin == -1) r.PivotPin = -1;
}

}  // namespace

// Returns 0 when the main record was found and 1 when it was not; missing cap, head or coupling
// records do not change that.
int LoadCylinder(const DataFolder& data, rlod& record, std::string_view partNumber, int optionBits,
                 CylinderListener* listener) {
  // This pointer must stay alive for the whole function, because Reader gives a reader that does
  // not hold the file's text itself.
  const auto index = data.File(kCylinderFile);
  TextFile file = index->Reader();
  std::string rest = MainRecord(*index, file, partNumber, optionBits);
  int code = 1;
  if (!rest.empty()) {
    // The codes stand in this order and must be split before the cap and head are loaded. The main
    // values come next, because the later lookups move the reader away from them.
    SplitField(' ', rest, record.FrontEndCode);
    SplitField(' ', rest, record.RearEndCode);
    SplitField(' ', rest, record.RodEndCode);
    ReadMainValues(file, record);
    LoadCapRecord(data, *index, file, record);
    LoadHeadRecord(data, *index, file, record);
    LoadCouplingRecord(data, *index, file, record, partNumber);
    code = 0;
  }
  // Set after the main values, which would overwrite it, and before the listener, which thus sees
  // the marker. It applies even when no record was found.
  if (HasOption(optionBits, kPivotBushingBit)) record.PivotPin = -1;
  if (listener != nullptr) listener->RebuildCylinderList(std::string(partNumber), record);
  // Skipped on failure, since the record then holds no newly read lengths and scaling would
  // multiply whatever was there before.
  if (code == 0) ScaleToDrawingUnits(record);
  return code;
}

// On 0 the main values are left in catalogue units, and the end codes are not set.
int CheckCylinder(const DataFolder& data, rlod& record, std::string_view partNumber,
                  int optionBits) {
  const auto index = data.File(kCylinderFile);
  TextFile file = index->Reader();
  if (!MainRecord(*index, file, partNumber, optionBits).empty()) {
    ReadMainValues(file, record);
    return 0;
  }
  // Is the bore in the catalogue with any mount? A part number without a whole bore code
  // names no bore.
  if (partNumber.size() < 4) return 1;
  // The first four characters alone are searched as a prefix. 2 means that the bore exists but not
  // with this mount or side-ports variant; 1 means that the bore is unknown.
  return index->FindRecord(partNumber.substr(0, 4), file).empty() ? 1 : 2;
}

}  // namespace pistra
