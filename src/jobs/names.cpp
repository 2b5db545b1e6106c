/*
 * Builds file names in a fixed order: SafeName settles the stem, passing a plain part number
 * through and rewriting others, and FileName appends the suffixes and the extension to it. Nothing
 * is kept between calls.
 */
#include "jobs/names.h"

#include <cstdint>
#include <cstdio>

namespace pistra::jobs {

namespace {

constexpr std::size_t kMaxNameLength = 100;
constexpr std::size_t kMaxKeptCharacters = 40;

bool LetterOrDigit(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// '_' is not accepted, so a part number such as "A_mm" is rewritten and cannot pass for "A" with a
// suffix.
bool SafeByte(char c) {
  return LetterOrDigit(c) || c == '-' || c == '.' || c == '+';
}

bool IsSafeName(const std::string& s) {
  if (s.empty() || s.size() > kMaxNameLength || !LetterOrDigit(s.front())) return false;
  for (char c : s) {
    if (!SafeByte(c)) return false;
  }
  return true;
}

}  // namespace

std::string SafeName(const std::string& partNumber) {
  if (IsSafeName(partNumber)) return partNumber;
  std::uint64_t hash = 1469598103934665603ull;
  // Through unsigned char, a byte above 127 hashes alike whether char is signed or not.
  for (char c : partNumber) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  std::string name = "_";
  for (char c : partNumber) {
    // The leading "_" counts, so 40 characters are kept and the longest rewritten name has 1 + 40
    // + 1 + 16 = 58.
    if (name.size() > kMaxKeptCharacters) break;
    // Points are left out so that nothing of ".." survives.
    name += (SafeByte(c) && c != '.') ? c : '_';
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return name + "_" + hex;
}

std::string FileName(const std::string& partNumber, const FileNameParts& parts,
                     std::string_view extension) {
  std::string name = SafeName(partNumber);
  if (parts.millimetres) name += "_mm";
  // Other stroke words are dropped silently, while the paper is appended as given.
  if (parts.stroke == "mid" || parts.stroke == "full") (name += '_') += parts.stroke;
  if (parts.noDims) name += "_nodims";
  if (!parts.paper.empty()) (name += '_') += parts.paper;
  if (parts.datasheet) name += "_datasheet";
  return (name += '.') += extension;
}

std::string_view PaperFileName(Paper paper) {
  switch (paper) {
    case Paper::A4:
      return "a4";
    case Paper::A3:
      return "a3";
    case Paper::Letter:
      return "letter";
    case Paper::Tabloid:
      return "tabloid";
    case Paper::Fit:
      return "fit";
    case Paper::Auto:
      break;
  }
  return "";
}

}  // namespace pistra::jobs
