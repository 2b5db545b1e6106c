/*
 * Describes cylinders in two ways: one from a typed part number, or one for each bore and mount
 * the selection may run over. Both paths filter with Offered, load the drawing record and the
 * rated data, and hand them to DescribeCylinder. A lack of rated data refuses nothing: the
 * cylinder is still described and carries a text saying what is missing.
 */
#include "sizing/lookup.h"

#include "cylinder/check.h"
#include "data/cylinfo.h"
#include "data/errors.h"
#include "data/leaders.h"
#include "partnum/offered.h"
#include "partnum/refusal.h"

namespace pistra::sizing {

namespace {

std::string MissingRecord(const DataFolder& data, std::string_view key) {
  return HasRatedData(data) ? std::string(kSizingFile) + " has no record for " + std::string(key)
                            : "the catalogue has no " + std::string(kSizingFile);
}

}  // namespace

PartLookup LookUpCylinder(Context& ctx, const OptionCodes& optionList,
                          std::string_view partNumber) {
  PartLookup result;
  const TypedCheck checked = CheckTypedPartNumber(ctx, optionList, partNumber);
  if (checked.code != 0) {
    result.error = checked.code;
    std::string text;
    try {
      text = ErrorMessage(ctx.data, checked.code);
    } catch (const DataError&) {
      // The number alone still says why; erLEADER.DAT's fault is for the catalogue check.
    }
    // Error 5 without a catalogue text, for instance, reads "error 5: part number refused", and
    // any detail follows in parentheses.
    result.refused = "error " + std::to_string(checked.code) + ": " +
                     (text.empty() ? "part number refused" : text);
    const std::string detail =
        RefusalDetail(checked.code, partNumber, optionList, checked.optionFlags);
    if (!detail.empty()) result.refused += " (" + detail + ")";
    return result;
  }
  if (checked.drawMode != 'M') {
    result.refused = std::string(partNumber) + " is an accessory, not a cylinder";
    return result;
  }
  // Positions count from 1: "1500D01-04A" gives the bore "1500" and the mount "D01".
  if (!Offered(Chars(partNumber, 1, 4), Chars(partNumber, 5, 3))) {
    result.refused = "the catalogue does not offer the bore " + Chars(partNumber, 1, 4) +
                     " with the mount " + Chars(partNumber, 5, 3);
    return result;
  }
  rlod record;
  LoadCylinder(ctx.data, record, partNumber, checked.optionFlags, nullptr);
  // Must stand between the load and DescribeCylinder, which adds the record's extension fields to
  // the rod's projection.
  ParseExtensions(OptionBits(partNumber, optionList).extension, record);
  const std::string key = Chars(partNumber, 1, 7);
  std::optional<RatedData> rated = ReadRatedData(ctx.data, key);
  result.cylinder = DescribeCylinder(partNumber, record, checked.optionFlags, rated,
                                     rated ? std::string() : MissingRecord(ctx.data, key));
  return result;
}

std::vector<Combination> ReadCombinations(const DataFolder& data) {
  std::vector<Combination> all;
  // Asked once, ahead of the loops; MissingRecord would ask again for each combination without a
  // record.
  const bool hasFile = HasRatedData(data);
  for (std::size_t b = 1; b < kBoreItems.size(); ++b) {
    const std::string_view bore = kBoreItems[b].substr(0, 4);
    for (std::size_t m = 1; m < kMountItems.size(); ++m) {
      const std::string_view mount = kMountItems[m].substr(0, 3);
      if (!Offered(bore, mount) || mount[0] == 'V' || mount[2] == '-') continue;
      Combination c;
      c.key = std::string(bore) + std::string(mount);
      // A nonzero result leaves the pair out of the table, so the selection never sees a
      // combination whose record did not load.
      if (LoadCylinder(data, c.record, c.key, 0, nullptr) != 0) continue;
      c.mountLabel = std::string(ItemLabel(kMountItems[m]));
      c.maxStroke = MaxStroke(c.key);
      std::optional<RatedData> rated = ReadRatedData(data, c.key);
      std::string missing;
      if (!rated) {
        missing = hasFile ? std::string(kSizingFile) + " has no record for " + c.key
                          : "the catalogue has no " + std::string(kSizingFile);
      }
      // A bare key and no option bits: Select copies this cylinder and sets stroke, bumpers and
      // part number on the copy.
      c.cylinder = DescribeCylinder(c.key, c.record, 0, std::move(rated), std::move(missing));
      all.push_back(std::move(c));
    }
  }
  return all;
}

}  // namespace pistra::sizing
