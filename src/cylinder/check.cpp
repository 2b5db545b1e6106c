// The check of a part number before it is drawn: its main record, option codes and rules,
// lengths and extension suffix; what is not a cylinder may still be an accessory.

#include "cylinder/check.h"

#include <string>

#include "accessories/tacc.h"
#include "data/cylinfo.h"

namespace pistra {

namespace {

// Stroke (and mid position) must be length codes, or the build could not place the rod.
bool LengthsAreCodes(std::string_view partNumber) {
  const bool multiposition = PN(partNumber, 7) == '-';
  if (StrokeOf(partNumber) < 0) return false;
  if (DecodeLength(Chars(partNumber, multiposition ? 8 : 9, 3)) < 0) return false;
  return !multiposition || DecodeLength(Chars(partNumber, 12, 3)) >= 0;
}

int CheckCylinderPartNumber(Context& ctx, const OptionCodes& optionList,
                            std::string_view partNumber, int optionFlags) {
  int code = CheckCylinder(ctx.data, ctx.CylInfo, partNumber, optionFlags);
  if (code != 0) return code;
  const OptionResult options = OptionBits(partNumber, optionList);
  if (options.bits < 0 || (options.bits & DisallowedOptions(partNumber, options.bits)) != 0) {
    return kBadOption;
  }
  if (OptionLengthMissing(options.bits, ctx.CylInfo)) return kOptionLengthMissing;
  if (!LengthsAreCodes(partNumber)) return kNotALengthCode;
  if (StrokeOf(partNumber) > MaxStroke(partNumber)) return kStrokeTooLong;
  if (PN(partNumber, 7) == '-' &&
      DecodeLength(Chars(partNumber, 12, 3)) > DecodeLength(Chars(partNumber, 8, 3))) {
    return kMidBeyondStroke;
  }
  return CheckExtension(options.extension);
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

}  // namespace pistra
