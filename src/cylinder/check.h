#pragma once
// The check of a typed or assembled part number before it is drawn.

#include <string_view>

#include "cylinder/context.h"
#include "partnum/partnum.h"
#include "partnum/refusal.h"  // the error numbers

namespace pistra {

// 0 when `partNumber` is a cylinder that can be drawn (drawMode := 'M') or an accessory whose
// record was found (drawMode := 'X', ctx.Accessory holds it); otherwise the error number of
// the cylinder check, with drawMode unchanged. Overwrites ctx.CylInfo.
int CheckPartNumber(Context& ctx, const OptionCodes& optionList, std::string_view partNumber,
                    int optionFlags, char& drawMode);

// The option bits a typed part number is checked with. The part-number dialog shows a typed
// number on its Build page first, where the boxes of the options that the bore and mount do
// not allow are disabled and lose their ticks: so these are the bits of the option code less
// DisallowedOptions of that code (an unknown option code ticks every box first). When the
// bore or the mount is not an item of the page, or the two are not offered together, the page
// cannot show the number and the bits are those of the option code as they are.
int TypedOptionFlags(std::string_view partNumber, const OptionCodes& optionList);

struct TypedCheck {
  int code = 0;         // 0 accepted, else the error number
  char drawMode = 'M';  // 'M' cylinder, 'X' accessory (ctx.Accessory holds it)
  int optionFlags = 0;  // the bits the number was checked with, for the build
};

// The check of a part number typed by a user, exactly as the part-number dialog runs it when
// OK is pressed: TypedOptionFlags, then CheckPartNumber. Every caller that takes a typed part
// number (the dialog, the command line) goes through here, so all answer alike.
TypedCheck CheckTypedPartNumber(Context& ctx, const OptionCodes& optionList,
                                std::string_view partNumber);

}  // namespace pistra
