#pragma once
// The grammar of part numbers: bore code (characters 1-4), mount code (5-7), stroke as a
// length code, then an option code and a rod or thread extension suffix. The multiposition
// form (mount "D1-") carries a mid position after the stroke.
// Every function accepts any text: positions past the end read as no character.

#include <string>
#include <string_view>
#include <vector>

#include "data/datafolder.h"
#include "data/rlod.h"

namespace pistra {

// Option bits.
inline constexpr int kBumpers = 1;
inline constexpr int kViton = 2;
inline constexpr int kMagnet = 4;
inline constexpr int kPivotBushing = 8;
inline constexpr int kPortsRotated = 16;
inline constexpr int kWiper = 32;
inline constexpr int kSidePorts = 64;
inline constexpr int kEighthOption = 128;

// PN(n): the n-th character counting from 1, or '\0' past the end (or for n < 1).
char PN(std::string_view partNumber, int n);
// Characters `from` (1-based) onward, at most `count` of them; empty past the end.
std::string Chars(std::string_view text, int from, int count = -1);

// "01A" -> 1.0, "02H" -> 2.4375; -1 when the text is not a length code.
double DecodeLength(std::string_view code);
std::string EncodeLength(double value);
// Position in sixteenths -> length code (34 -> "02C").
std::string ScrollCode(int position);
std::string BoreLetter(std::string_view boreCode);

struct OptionResult {
  int bits = 0;      // -1: the option code is not in optcdes.dat
  std::string code;  // the option code as the part number gives it; empty or "00": none
  std::string extension;
};
// Lines of optcdes.dat, kept by their owner; `source` names the file for errors.
struct OptionCodes {
  std::vector<std::string> lines;
  std::string source = "optcdes.dat";
};
OptionCodes LoadOptionCodes(const DataFolder& data);
OptionResult OptionBits(std::string_view partNumber, const OptionCodes& optionList);
// The two-character option code whose line in optcdes.dat carries exactly `bits` (characters
// 4 to 9 read as an integer); empty when no line does. Lines whose number part is not an
// integer are passed over.
std::string OptionCode(int bits, const OptionCodes& optionList);

// Sets record.Extension1A and Extension2A (scaled by record.UnitFactor) from the suffix.
void ParseExtensions(std::string_view extension, rlod& record);
bool IsOneOf(std::string_view list, std::string_view code);
int DisallowedOptions(std::string_view partNumber, int bits);
bool OptionLengthMissing(int bits, const rlod& record);
int MaxStroke(std::string_view partNumber);
double StrokeOf(std::string_view partNumber);
int CheckExtension(std::string_view extension);
// Picture "#." + count times '#': 0.375 -> ".375", 1.25 -> "1.25".
std::string FormatDecimals(int count, double value);

}  // namespace pistra
