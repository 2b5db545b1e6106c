#pragma once
// The check of a typed or assembled part number before it is drawn.

#include <string_view>

#include "cylinder/context.h"
#include "partnum/partnum.h"

namespace pistra {

// Error numbers of a refused part number; their texts are "ERR" + number in erLEADER.DAT.
inline constexpr int kBoreUnknown = 1;
inline constexpr int kMountNotWithBore = 2;
inline constexpr int kNotALengthCode = 3;  // stroke or mid position is not a length code
inline constexpr int kBadOption = 4;
inline constexpr int kOptionLengthMissing = 7;
inline constexpr int kStrokeTooLong = 9;
inline constexpr int kMidBeyondStroke = 14;

// 0 when `partNumber` is a cylinder that can be drawn (drawMode := 'M') or an accessory whose
// record was found (drawMode := 'X', ctx.Accessory holds it); otherwise the error number of
// the cylinder check, with drawMode unchanged. Overwrites ctx.CylInfo.
int CheckPartNumber(Context& ctx, const OptionCodes& optionList, std::string_view partNumber,
                    int optionFlags, char& drawMode);

}  // namespace pistra
