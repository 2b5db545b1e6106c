/*
 * Turns an error number and a refused part number into one sentence that points at the wrong
 * characters. RefusalDetail picks the case and parses the text again with the grammar functions,
 * so it needs the option list and flags that the check was given. The helpers for lengths, options
 * and extensions stop at the first kind of fault they find, and an empty string means there is
 * nothing to add. Character positions count from 1, and nothing is kept between calls.
 */
#include "partnum/refusal.h"

#include "data/errors.h"
#include "data/format.h"
#include "partnum/offered.h"

namespace pistra {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// A piece of the part number as typed when it reads as a code (letters, digits, '-'), else
// quoted, with control bytes escaped, and cut short.
std::string Shown(std::string_view text) {
  if (text.empty() || text.size() > 16) return Excerpt(text, 16);
  for (const char c : text) {
    const bool plain = IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
    if (!plain) return Excerpt(text, 16);
  }
  return std::string(text);
}

// The range includes both ends: from 5 with count 3 gives "characters 5 to 7". A count of 1 or
// less names the single character.
std::string Position(int from, int count) {
  if (count <= 1) return "character " + std::to_string(from);
  return "characters " + std::to_string(from) + " to " + std::to_string(from + count - 1);
}

std::string Inches(double value) {
  return FormatPicture(value, true, 0, 4) + " in";
}

// What is wrong with the length code that should stand at `from` (three characters).
std::string LengthFault(std::string_view partNumber, const char* what, int from) {
  // Chars gives fewer than three characters when the part number ends early, so the code may be
  // empty or cut short; both cases have their own sentence below.
  const std::string code = Chars(partNumber, from, 3);
  const std::string where = std::string(what) + " " + Shown(code) + " (" + Position(from, 3) + ")";
  if (code.empty()) {
    return std::string("no ") + what + " at " + Position(from, 3) +
           ": a length code is two digits of inches and a letter A to P, for example 02H";
  }
  // Names the first character that does not fit its place. For "0X" at 9, i = 1 fails the digit
  // test and character 10 is reported, although the code is also too short.
  for (int i = 0; i < static_cast<int>(code.size()); ++i) {
    const char c = code[static_cast<std::size_t>(i)];
    const bool letter = i == 2;
    if (letter ? (c < 'A' || c > 'P') : !IsDigit(c)) {
      return where + " is not a length code: " + Position(from + i, 1) + ", " +
             Excerpt(std::string_view(&c, 1)) + ", is not " +
             (letter ? "a letter A to P" : "a digit");
    }
  }
  // Each character present fits its place here, so the sentence holds only for a code of one or
  // two characters such as "02". Callers must come here only with a code that does not decode.
  return where + " is not a length code: it is cut short, a length code has three characters";
}

std::string BoreAndMount(std::string_view partNumber) {
  return "bore " + Shown(Chars(partNumber, 1, 4)) + " with mount " + Shown(Chars(partNumber, 5, 3));
}

// "Bumpers, Side Ports": the options of `bits` by the labels of the builder's boxes.
std::string OptionNames(int bits, int& count) {
  // Bit i takes label i, so bits 65 (1 + 64) give "Bumpers, Side Ports" and a count of 2. The
  // count starts from zero here, whatever the caller passed in.
  std::string names;
  count = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    if ((bits & (1 << i)) == 0) continue;
    // There are seven labels for eight bits; the size test keeps index 7 from reading past the end
    // of kOptionLabels.
    const std::string name = i < kOptionLabels.size() ? std::string(ItemLabel(kOptionLabels[i]))
                                                      : std::string("the eighth option");
    names += (count++ == 0 ? "" : ", ") + name;
  }
  return names;
}

// Returns an empty string when the option code is not the cause, which lets RefusalDetail go on to
// the suffix.
std::string OptionFault(std::string_view partNumber, const OptionResult& options) {
  const std::string code = Shown(options.code);
  // Must come before the bit tests: -1 has all its bits set and would pass for Viton with bumpers.
  if (options.bits < 0) return code + " is not an option code of this catalogue";
  if ((options.bits & kViton) != 0 && (options.bits & (kBumpers | kMagnet)) != 0) {
    return "option code " + code + ": Viton (02) is not made together with bumpers (01) or " +
           "a magnet (03)";
  }
  // Keeps the disallowed options that this code really asks for. With options 5 (bumpers, magnet)
  // and a disallowed mask of 4, bad is 4 and the sentence blames the magnet alone.
  const int bad = options.bits & DisallowedOptions(partNumber, 0);
  if (bad == 0) return {};
  int all = 0, wrong = 0;
  const std::string allNames = OptionNames(options.bits, all);
  const std::string badNames = OptionNames(bad, wrong);
  const std::string made =
      std::string(wrong > 1 ? " are" : " is") + " not made for " + BoreAndMount(partNumber);
  // The bits in bad are a subset of options.bits, so equal counts mean that each named option is
  // at fault and need not be listed twice.
  if (all == wrong) return "option code " + code + " (" + allNames + ")" + made;
  return "option code " + code + " (" + allNames + "): " + badNames + made;
}

// The extension must be the tail of the part number, without its '-'. In "1500D01-02A-1A02A" (17
// characters) the extension "1A02A" has 5, so it starts at 17 - 5 + 1 = 13.
std::string ExtensionFault(std::string_view partNumber, const std::string& extension, int error) {
  const int at = static_cast<int>(partNumber.size() - extension.size()) + 1;
  const std::string kind = Chars(extension, 1, 2);
  const std::string suffix =
      Shown(extension) + " (" + Position(at, static_cast<int>(extension.size())) + ")";
  const bool eight = extension.size() == 8;
  if (error == kBadOption) {
    if (PN(partNumber, 7) == '3') {
      return "mount " + Shown(Chars(partNumber, 5, 3)) + " is a through rod and takes no " +
             "extension, but the part number ends in the extension " + suffix;
    }
    // A length of 5 goes with 1A or 2A and a length of 8 with 12. When the length itself is wrong,
    // the sentence after this one applies.
    if ((extension.size() == 5 && kind != "1A" && kind != "2A") || (eight && kind != "12")) {
      return "the extension " + suffix + " begins with " + Shown(kind) + ", where " +
             (eight ? "12" : "1A or 2A") + " goes";
    }
    return "the extension " + suffix + " has " + std::to_string(extension.size()) +
           " characters: -1A or -2A with a length code has 5, -12 with two length codes 8";
  }
  // The first length belongs to the rod for 1A and 12, and to the thread for 2A.
  const char* first = kind == "2A" ? "thread extension" : "rod extension";
  if (error == kExtensionNotALengthCode) {
    // The first length code stands at characters 3 to 5 of the extension, the second at 6 to 8,
    // hence at + 2 and at + 5. If the first one decodes, the second is taken to be the bad one.
    if (DecodeLength(Chars(extension, 3, 3)) < 0) return LengthFault(partNumber, first, at + 2);
    return LengthFault(partNumber, "thread extension", at + 5);
  }
  if (error == kExtensionTooLong) {
    // The limits match kRodExtensionMax (192 sixteenths, 12 inches) and kThreadExtensionMax (32
    // sixteenths, 2 inches) in offered.h; change them together.
    const double a = DecodeLength(Chars(extension, 3, 3));
    if (kind[0] != '2' && a > 12) {
      return "rod extension " + Shown(Chars(extension, 3, 3)) + " (" + Inches(a) +
             ") is longer than 12 in, the longest rod extension";
    }
    // The rod length has passed by now, so the thread is too long. For "1202A03A" that is the
    // second code, 03A or 3 inches; for the 2A form it is the only one.
    const bool second = eight;
    const std::string length = Chars(extension, second ? 6 : 3, 3);
    return "thread extension " + Shown(length) + " (" + Inches(DecodeLength(length)) +
           ") is longer than 2 in, the longest thread extension";
  }
  if (error == kExtensionUnknown) {
    return "the extension " + suffix + " ends in '3' at " + Position(at + 7, 1) +
           ", where the letter of a length code goes";
  }
  return {};
}

}  // namespace

// A multiposition mount ends in its own '-' at character 7, so its stroke is at 8 to 10 and its
// mid position at 12 to 14, as in "1500D1-02A-01A". Other mounts have the '-' at 8 and the stroke
// at 9 to 11.
bool LengthsAreCodes(std::string_view partNumber) {
  const bool multiposition = PN(partNumber, 7) == '-';
  if (StrokeOf(partNumber) < 0) return false;
  if (!multiposition && PN(partNumber, 8) != '-') return false;
  if (DecodeLength(Chars(partNumber, multiposition ? 8 : 9, 3)) < 0) return false;
  if (!multiposition) return true;
  return PN(partNumber, 11) == '-' && DecodeLength(Chars(partNumber, 12, 3)) >= 0;
}

// The lengths end at character 14 in the multiposition form and at 11 otherwise. PN gives '\0'
// past the end, so a part number without a suffix passes.
bool SuffixIsIntroduced(std::string_view partNumber) {
  const char next = PN(partNumber, PN(partNumber, 7) == '-' ? 15 : 12);
  return next == '\0' || next == '-';
}

// One of the mount codes of the builder's list ("D01", "D1-"), whatever the bore.
bool IsMountCode(std::string_view code) {
  // Starts at 1 because item 0 is "All Mounts", whose first three letters are no code.
  for (std::size_t i = 1; i < kMountItems.size(); ++i) {
    if (kMountItems[i].substr(0, 3) == code) return true;
  }
  return false;
}

// Looks for a to z only; accented letters do not count.
bool HasLowerCase(std::string_view text) {
  for (char c : text) {
    if (c >= 'a' && c <= 'z') return true;
  }
  return false;
}

std::string RefusalDetail(int error, std::string_view partNumber, const OptionCodes& optionList,
                          int optionFlags) {
  const bool multiposition = PN(partNumber, 7) == '-';
  const int strokeAt = multiposition ? 8 : 9;
  switch (error) {
    case kBoreUnknown:
      if (partNumber.empty()) return "the part number is empty: it begins with a bore code";
      if (partNumber.size() < 4) {
        return Shown(partNumber) + " is shorter than a bore code (characters 1 to 4)";
      }
      return Shown(Chars(partNumber, 1, 4)) + " (characters 1 to 4) is not a bore code of this " +
             "catalogue";
    case kMountNotWithBore:
      // Tested before the mount list, so that "1500d01" is told about its small letter and not
      // that the mount is unknown.
      if (HasLowerCase(Chars(partNumber, 1, 7))) {
        return Shown(Chars(partNumber, 1, 7)) + " (characters 1 to 7) has small letters: " +
               "bore and mount codes are written in capitals";
      }
      if (partNumber.size() < 7) {
        // The subtraction is unsigned and needs a complete bore code in front: "1500D0" has 6 - 4
        // = 2 of the 3 characters.
        return "the mount code (characters 5 to 7) is cut short: " +
               Shown(Chars(partNumber, 5, 3)) + " has " + std::to_string(partNumber.size() - 4) +
               " of its 3 characters";
      }
      if (!IsMountCode(Chars(partNumber, 5, 3))) {
        return Shown(Chars(partNumber, 5, 3)) + " (characters 5 to 7) is not a mount code of " +
               "this catalogue";
      }
      // Bore and mount are each written properly here, so the pair is at fault. The test for flags
      // above zero keeps a negative value, with its high bits set, from naming side ports.
      return "mount " + Shown(Chars(partNumber, 5, 3)) + " (characters 5 to 7)" +
             ((optionFlags > 0 && (optionFlags & kSidePorts) != 0) ? " with side ports (50)" : "") +
             " is not made in bore " + Shown(Chars(partNumber, 1, 4));
    case kNotALengthCode: {
      // Zero means no separate '-' to look for: in the multiposition form the mount code already
      // ends with it.
      const int dash = multiposition ? 0 : 8;
      if (dash != 0 && PN(partNumber, dash) != '-') {
        if (PN(partNumber, dash) == '\0') {
          return "no stroke after the mount code: characters 8 to 11 are a '-' and a length " +
                 std::string("code, for example -02A");
        }
        return "character 8 is " + Excerpt(Chars(partNumber, 8, 1)) +
               ", where the '-' before the stroke goes";
      }
      if (DecodeLength(Chars(partNumber, strokeAt, 3)) < 0) {
        return LengthFault(partNumber, "stroke", strokeAt);
      }
      // With a readable stroke, the fault left to explain is in the mid position, which only the
      // multiposition form has.
      if (PN(partNumber, 11) != '-') {
        if (PN(partNumber, 11) == '\0') {
          return "no mid position after the stroke: the multiposition mount takes a '-' and " +
                 std::string("a length code at characters 11 to 14, for example -02A");
        }
        return "character 11 is " + Excerpt(Chars(partNumber, 11, 1)) +
               ", where the '-' before the mid position goes";
      }
      return LengthFault(partNumber, "mid position", 12);
    }
    case kBadOption: {
      // The faults are looked for from left to right: the option code, then the '-' that should
      // introduce the suffix, then the extension.
      const OptionResult options = OptionBits(partNumber, optionList);
      std::string fault = OptionFault(partNumber, options);
      if (!fault.empty()) return fault;
      const int next = multiposition ? 15 : 12;
      if (!SuffixIsIntroduced(partNumber)) {
        return Position(next, 1) + " is " + Excerpt(Chars(partNumber, next, 1)) +
               ", where a '-' goes before an option code or extension";
      }
      return ExtensionFault(partNumber, options.extension, error);
    }
    case kStrokeTooLong: {
      // MaxStroke counts whole inches, so the limit can be shown both as a length code and in
      // inches.
      const int longest = MaxStroke(partNumber);
      return "stroke " + Shown(Chars(partNumber, strokeAt, 3)) + " (" +
             Inches(StrokeOf(partNumber)) + ") is longer than " + EncodeLength(longest) + " (" +
             Inches(longest) + "), the longest stroke of " + BoreAndMount(partNumber);
    }
    case kMidBeyondStroke:
      return "mid position " + Shown(Chars(partNumber, 12, 3)) + " (characters 12 to 14) is " +
             "beyond the stroke " + Shown(Chars(partNumber, 8, 3)) + " (characters 8 to 10)";
    case kExtensionNotALengthCode:
    case kExtensionTooLong:
    case kExtensionUnknown:
      return ExtensionFault(partNumber, OptionBits(partNumber, optionList).extension, error);
    // kOptionLengthMissing ends here too, which leaves the catalogue's text to stand alone.
    default:
      return {};
  }
}

}  // namespace pistra
