/*
 * Takes part numbers apart by character position, converts between inches and length codes, and
 * holds the rules on which options, strokes and extensions a bore and mount allow. PN and Chars do
 * the range checks, so the functions built on them can read any position of any text. DecodeLength
 * reports failure as -1, which callers test as a negative length. OptionBits splits off the
 * extension in the form that ParseExtensions and CheckExtension read. The option list is loaded
 * once by LoadOptionCodes and passed in by the caller.
 */
#include "partnum/partnum.h"

#include <array>
#include <cmath>
#include <utility>

#include "data/errors.h"
#include "data/format.h"
#include "data/textfile.h"

namespace pistra {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

std::string_view TrimBlanks(std::string_view s) {
  // The cast keeps bytes above 127 from being trimmed: where char is signed they are negative and
  // would compare below a blank.
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
    s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
    s.remove_suffix(1);
  return s;
}

std::string LengthCode(double whole, int sixteenths) {
  // `sixteenths` must be 0 to 15, giving 'A' to 'P'. Two digits are a minimum, so 100 inches or
  // more yields a code that DecodeLength does not accept.
  std::string digits = FormatFixed(whole, 0);
  if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
  return digits + static_cast<char>('A' + sixteenths);
}

// The option code of an optcdes.dat line, compared exactly; its bits are the (at most three)
// characters after the '-'. A matching line whose bits are not a whole number is a fault of
// the file.
int LineBits(const std::string& line, std::size_t dash, const OptionCodes& codes, int lineNo) {
  // `dash` counts from 0 and Chars from 1, so the character after the dash is dash + 2.
  std::string number =
      dash == std::string::npos ? std::string() : Chars(line, static_cast<int>(dash) + 2, 3);
  long value = 0;
  if (!ParseInteger(TrimBlanks(number), value)) {
    throw DataError(codes.source, lineNo,
                    "the option bits '" + number + "' are not a whole number");
  }
  return static_cast<int>(value);
}

}  // namespace

char PN(std::string_view partNumber, int n) {
  if (n < 1 || static_cast<std::size_t>(n) > partNumber.size()) return '\0';
  return partNumber[static_cast<std::size_t>(n) - 1];
}

std::string Chars(std::string_view text, int from, int count) {
  // A start below 1 is moved to 1 and a negative count means up to the end. The test on `start` is
  // needed because substr throws when it begins past the end.
  if (from < 1) from = 1;
  auto start = static_cast<std::size_t>(from) - 1;
  if (start >= text.size()) return {};
  std::size_t n = count < 0 ? std::string_view::npos : static_cast<std::size_t>(count);
  return std::string(text.substr(start, n));
}

double DecodeLength(std::string_view code) {
  // Only the first three characters are looked at, so callers cut the code out first. Valid
  // results run from 0 to 99.9375; "12P" is 12 + 15/16 = 12.9375.
  if (code.size() < 3 || !IsDigit(code[0]) || !IsDigit(code[1]) || code[2] < 'A' || code[2] > 'P') {
    return -1;
  }
  return (code[0] - '0') * 10 + (code[1] - '0') + (code[2] - 'A') / 16.0;
}

// A value whose fraction rounds up to a whole sixteenth more than 15 carries into the
// inches (1.99 is "02A", not a letter past "P"). Lengths below zero are not lengths: they
// come out as "00A".
std::string EncodeLength(double value) {
  if (!std::isfinite(value) || value < 0) return "00A";
  double inches = std::trunc(value);
  // Rounds to the nearest sixteenth, halves upwards: 1.03125 is half a sixteenth over 1 and
  // becomes "01B".
  long sixteenths = std::lround((value - inches) * 16);
  if (sixteenths >= 16) {
    inches += 1;
    sixteenths -= 16;
  }
  return LengthCode(inches, static_cast<int>(sixteenths));
}

std::string ScrollCode(int position) {
  if (position < 0) position = 0;
  return LengthCode(position / 16, position % 16);
}

std::string BoreLetter(std::string_view boreCode) {
  static constexpr std::array<std::pair<std::string_view, const char*>, 12> kLetters{{
      {"0313", "H"},
      {"0438", "J"},
      {"0563", "B"},
      {"0750", "C"},
      {"0875", "D"},
      {"1062", "E"},
      {"1250", "F"},
      {"1500", "K"},
      {"1750", "I"},
      {"2000", "L"},
      {"2500", "M"},
      {"3000", "N"},
  }};
  // The whole code must match. The letters do not follow the bore sizes (1500 is K, 1750 is I), so
  // they cannot be computed.
  for (const auto& [code, letter] : kLetters) {
    if (code == boreCode) return letter;
  }
  return "?";
}

OptionCodes LoadOptionCodes(const DataFolder& data) {
  OptionCodes codes;
  // `source` first holds the name to open and then the opened file's own name, which LineBits puts
  // into its errors. Lines are kept unfiltered so that index + 1 stays the line number.
  TextFile file = data.Open(codes.source);
  codes.source = file.name();
  while (!file.Eof())
    codes.lines.push_back(file.ReadLine());
  return codes;
}

OptionResult OptionBits(std::string_view partNumber, const OptionCodes& optionList) {
  OptionResult result;
  // The tail starts after the last length and its '-': at 13 in "1500D01-02A-01", at 16 in
  // "1500D1-02A-01A-01". A further '-' splits "01-1A02A" into code "01" and extension "1A02A".
  std::string code = Chars(partNumber, PN(partNumber, 7) == '-' ? 16 : 13);
  std::size_t dash = code.find('-');
  if (dash != std::string::npos) {
    result.extension = code.substr(dash + 1);
    code.resize(dash);
  }
  if (result.extension.empty() && code.size() > 3) {
    // An extension suffix with no option code before it.
    result.extension = std::move(code);
    code = "00";
  }
  result.code = code;
  if (code.empty() || code == "00") return result;
  for (std::size_t i = 0; i < optionList.lines.size(); ++i) {
    const std::string& line = optionList.lines[i];
    std::size_t lineDash = line.find('-');
    // Compares the text before the line's dash, or the whole line if it has none. A matching line
    // with bits 0 does not count; the search goes on and may end in -1.
    if (line.compare(0, lineDash, code) != 0) continue;
    int bits = LineBits(line, lineDash, optionList, static_cast<int>(i) + 1);
    if (bits != 0) {
      result.bits = bits;
      return result;
    }
  }
  result.bits = -1;
  return result;
}

void ParseExtensions(std::string_view extension, rlod& record) {
  // Cleared first, so an empty or unrecognised suffix leaves both at zero and not at values from
  // an earlier part number.
  record.Extension1A = 0;
  record.Extension2A = 0;
  std::string kind = Chars(extension, 1, 2);
  if (kind == "1A") record.Extension1A = DecodeLength(Chars(extension, 3, 3));
  if (kind == "2A") record.Extension2A = DecodeLength(Chars(extension, 3, 3));
  if (kind == "12") {
    record.Extension1A = DecodeLength(Chars(extension, 3, 3));
    record.Extension2A = DecodeLength(Chars(extension, 6, 3));
  }
  // UnitFactor must be set before the call. An undecodable length arrives here as -1 and is scaled
  // as well.
  record.Extension1A *= record.UnitFactor;
  record.Extension2A *= record.UnitFactor;
}

std::string OptionCode(int bits, const OptionCodes& optionList) {
  for (const std::string& line : optionList.lines) {
    long value = 0;
    const std::string number = Chars(line, 4, 6);
    const std::size_t start = number.find_first_not_of(' ');
    if (start == std::string::npos || !ParseInteger(number.substr(start), value)) continue;
    if (value == bits) return Chars(line, 1, 2);
  }
  return {};
}

bool IsOneOf(std::string_view list, std::string_view code) {
  // An empty code would make the step below zero and the loop endless.
  if (code.empty()) return false;
  // Moves in whole codes, so "1304" is not found in "03130438" although the characters are there.
  // All codes in `list` must be as long as `code`.
  for (std::size_t at = 0; at + code.size() <= list.size(); at += code.size()) {
    if (list.substr(at, code.size()) == code) return true;
  }
  return false;
}

int DisallowedOptions(std::string_view partNumber, int bits) {
  // A bore code has four characters; a shorter text would match single characters of the
  // lists and take options away from a bore that does not exist.
  std::string bore = Chars(partNumber, 1, 4);
  if (bore.size() < 4) bore.clear();
  char first = PN(partNumber, 5);
  char second = PN(partNumber, 6);
  char third = PN(partNumber, 7);
  bool pivotMount = third == '2' || third == '4';
  // With bits 0 only the limits of bore and mount count: 1500D02 gives 64 + 128 = 192, side ports
  // and the eighth option.
  int mask = 0;
  if (IsOneOf("03130438", bore)) mask |= kBumpers | kMagnet;
  if (IsOneOf("03130563200025003000", bore) || !pivotMount) mask |= kPivotBushing;
  if (second == 'G' || !pivotMount || first == 'R') mask |= kPortsRotated;
  if (third != '1' || first == 'R') mask |= kSidePorts;
  // Viton and bumpers or magnet shut each other out, so what is already chosen decides which side
  // is taken away.
  if ((bits & (kBumpers | kMagnet)) != 0) mask |= kViton;
  if ((bits & kViton) != 0) mask |= kBumpers | kMagnet;
  if (first == 'V') mask = 127;
  if (first == 'D' && third == '-') {
    // 127 covers the seven low bits, which leaves the multiposition mount only the eighth option;
    // other mounts lose that one below.
    mask = 127;
  } else {
    mask |= kEighthOption;
  }
  if (IsOneOf("031304380563", bore)) mask |= kWiper;
  return mask;
}

bool OptionLengthMissing(int bits, const rlod& record) {
  switch (bits) {
    case kBumpers:
      return record.OptionLength1 < 0;
    case kMagnet:
      return record.OptionLength4 < 0;
    case kBumpers | kMagnet:
      return record.OptionLength5 < 0;
    default:
      return false;
  }
}

int MaxStroke(std::string_view partNumber) {
  std::string bore = Chars(partNumber, 1, 4);
  char first = PN(partNumber, 5);
  char second = PN(partNumber, 6);
  char third = PN(partNumber, 7);
  // Later rules overwrite earlier ones, so their order counts: 0750DG2 goes from 12 to 32 as a
  // pivot mount and back to 12 by its own rule.
  int longest = first == 'D' ? 12 : 6;
  if (bore == "0313") longest = 4;
  // Text order equals size order here because bore codes are four digits with leading zeros.
  if (bore > "0563" && first == 'D' && (third == '2' || third == '4')) longest = 32;
  if (bore == "2000" && first != 'D') longest = 4;
  if (Chars(partNumber, 1, 7) == "0750DG2") longest = 12;
  if (first == 'V') longest = 32;
  if (second == 'T') longest = 18;
  if (third == '-') longest = 16;
  return longest;
}

double StrokeOf(std::string_view partNumber) {
  // The first dash precedes the stroke in both forms: it is character 8 in "1500D01-02A" and the
  // end of the mount code in "1500D1-02A-01A".
  std::size_t dash = partNumber.find('-');
  if (dash == std::string_view::npos) return -1;
  return DecodeLength(partNumber.substr(dash + 1, 3));
}

int CheckExtension(std::string_view extension) {
  if (extension.empty()) return 0;
  // The last failing check decides the result, so reordering them changes which error is reported.
  // A rod length of 12A passes and 12B (12.0625) gives 11; the limit for threads is 2 inches.
  int error = 0;
  double a = DecodeLength(Chars(extension, 3, 3));
  if (a < 0) error = 10;
  if (a > 12) error = 11;
  std::string kind = Chars(extension, 1, 2);
  if (extension.size() == 5) {
    if (kind != "1A" && kind != "2A") error = 4;
    if (kind[0] == '2' && a > 2) error = 11;
  } else if (extension.size() == 8) {
    if (kind != "12") error = 4;
    double b = DecodeLength(Chars(extension, 6, 3));
    if (b < 0) error = 10;
    if (b > 2) error = 11;
  } else {
    error = 4;
  }
  if (PN(extension, 8) == '3') error = 12;
  return error;
}

std::string FormatDecimals(int count, double value) {
  return FormatPicture(value, false, 0, count);
}

}  // namespace pistra
