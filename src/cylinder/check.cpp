// The check of a part number before it is drawn: its main record, option codes and rules,
// lengths and extension suffix; what is not a cylinder may still be an accessory.

#include "cylinder/check.h"

#include <cstdint>
#include <string>

#include "accessories/tacc.h"
#include "data/cylinfo.h"
#include "partnum/offered.h"

namespace pistra {

namespace {

int CheckCylinderPartNumber(Context& ctx, const OptionCodes& optionList,
                            std::string_view partNumber, int optionFlags) {
  int code = CheckCylinder(ctx.data, ctx.CylInfo, partNumber, optionFlags);
  if (code != 0) return code;
  if (HasLowerCase(Chars(partNumber, 1, 7))) return kMountNotWithBore;
  const OptionResult options = OptionBits(partNumber, optionList);
  if (options.bits < 0 || (options.bits & DisallowedOptions(partNumber, options.bits)) != 0) {
    return kBadOption;
  }
  if (OptionLengthMissing(options.bits, ctx.CylInfo)) return kOptionLengthMissing;
  if (!LengthsAreCodes(partNumber)) return kNotALengthCode;
  if (!SuffixIsIntroduced(partNumber)) return kBadOption;
  if (StrokeOf(partNumber) > MaxStroke(partNumber)) return kStrokeTooLong;
  if (PN(partNumber, 7) == '-' &&
      DecodeLength(Chars(partNumber, 12, 3)) > DecodeLength(Chars(partNumber, 8, 3))) {
    return kMidBeyondStroke;
  }
  code = CheckExtension(options.extension);
  // A through rod takes no extension: its rear head is placed by the rod extension, so one
  // would shorten the body, and its rear rod end has no thread to lengthen. The part-number
  // builder offers neither for these mounts.
  if (code == 0 && !options.extension.empty() && PN(partNumber, 7) == '3') return kBadOption;
  return code;
}

}  // namespace

int CheckPartNumber(Context& ctx, const OptionCodes& optionList, std::string_view partNumber,
                    int optionFlags, char& drawMode) {
  const int code = CheckCylinderPartNumber(ctx, optionList, partNumber, optionFlags);
  if (code == 0) {
    drawMode = 'M';
    return 0;
  }
  if (SelectAccessory(ctx, std::string(partNumber))) {
    drawMode = 'X';
    return 0;
  }
  return code;
}

int TypedOptionFlags(std::string_view partNumber, const OptionCodes& optionList) {
  const int bits = OptionBits(partNumber, optionList).bits;
  const int bore = FindItem(kBoreItems, Chars(partNumber, 1, 4));
  const int mount = FindItem(kMountItems, Chars(partNumber, 5, 3));
  const auto disables = [](std::uint32_t row, int item) { return ((row >> item) & 1U) != 0; };
  if (bore <= 0 || mount <= 0 || disables(BoreRows().at(static_cast<std::size_t>(bore)), mount) ||
      disables(MountRows().at(static_cast<std::size_t>(mount)), bore)) {
    return bits;
  }
  // The page has a box for each of the seven options 1 to 64; the eighth has none.
  constexpr int kAllBoxes = 127;
  const int ticked = bits < 0 ? kAllBoxes : bits & kAllBoxes;
  return ticked & ~DisallowedOptions(partNumber, ticked);
}

TypedCheck CheckTypedPartNumber(Context& ctx, const OptionCodes& optionList,
                                std::string_view partNumber) {
  TypedCheck result;
  result.optionFlags = TypedOptionFlags(partNumber, optionList);
  result.code = CheckPartNumber(ctx, optionList, partNumber, result.optionFlags, result.drawMode);
  return result;
}

}  // namespace pistra
