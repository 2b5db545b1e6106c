#pragma once
// Why a part number was refused, in more words than the catalogue's own text of the error:
// which characters are wrong and what would be right there. The command line, the server
// and the web page all show this one explanation after the catalogue's text.

#include <string>
#include <string_view>

#include "partnum/partnum.h"

namespace pistra {

// Error numbers of a refused part number; their texts are "ERR" + number in erLEADER.DAT.
inline constexpr int kBoreUnknown = 1;
inline constexpr int kMountNotWithBore = 2;
inline constexpr int kNotALengthCode = 3;  // stroke or mid position is not a length code
inline constexpr int kBadOption = 4;
inline constexpr int kOptionLengthMissing = 7;
inline constexpr int kStrokeTooLong = 9;
inline constexpr int kExtensionNotALengthCode = 10;
inline constexpr int kExtensionTooLong = 11;
inline constexpr int kExtensionUnknown = 12;
inline constexpr int kMidBeyondStroke = 14;

// Stroke (and mid position) are length codes in their places, each after its '-'.
bool LengthsAreCodes(std::string_view partNumber);
// Whatever follows the lengths (options, extensions) is introduced by a '-'.
bool SuffixIsIntroduced(std::string_view partNumber);
// One of the catalogue's mount codes ("D01", "D1-").
bool IsMountCode(std::string_view code);
// Catalogue codes are written in capitals.
bool HasLowerCase(std::string_view text);

// For a part number the check refused with `error`, checked with `optionFlags` against the
// option codes of `optionList`: which characters are at fault, for a person, for example
// "77 is not an option code of this catalogue". Empty when there is nothing to add to the
// catalogue's text. Windows-1252 bytes; any text of the part number that is not printable is
// shown escaped and cut short.
std::string RefusalDetail(int error, std::string_view partNumber, const OptionCodes& optionList,
                          int optionFlags);

}  // namespace pistra
