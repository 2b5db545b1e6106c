/*
 * Converts between Windows-1252 bytes and QString, one byte to one UTF-16 unit, with a single
 * table serving both directions.
 */
#include "render/canvas_text.h"

#include <array>

namespace pistra {

namespace {

// Windows-1252 puts printable characters where Latin-1 has control codes (0x80-0x9F).
// Unassigned bytes of that range come through as themselves.
constexpr std::array<char16_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

QString FromCp1252(std::string_view bytes) {
  QString text;
  text.reserve(static_cast<qsizetype>(bytes.size()));
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    // The unsigned copy keeps the index in range: 0x80 reads entry 0, the euro sign, and 0x9F
    // entry 31.
    text.append(b >= 0x80 && b < 0xA0 ? QChar(kCp1252High[b - 0x80]) : QChar(b));
  }
  return text;
}

std::string ToCp1252(const QString& text) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(text.size()));
  for (QChar ch : text) {
    const char16_t u = ch.unicode();
    char out = '?';
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
      out = static_cast<char>(u);
    } else {
      // The position in the table gives the byte back: U+2122 is entry 25, so it becomes 0x99.
      // Without a match the '?' stays.
      for (std::size_t i = 0; i < kCp1252High.size(); ++i) {
        if (kCp1252High[i] == u) out = static_cast<char>(0x80 + i);
      }
    }
    bytes.push_back(out);
  }
  return bytes;
}

}  // namespace pistra
