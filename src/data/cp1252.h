#pragma once
// Catalogue texts are Windows-1252 bytes; what leaves the program as text for other programs
// (JSON answers, the batch manifest) is UTF-8. The Qt layer has its own conversion at its edge.

#include <cstdint>
#include <string>
#include <string_view>

namespace pistra {

// The Unicode character of a Windows-1252 byte. The five bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) come back as the C1 control characters of the same value.
std::uint32_t Cp1252CodePoint(unsigned char byte);

// True for the five undefined bytes' characters, which no text should carry on as they are.
inline bool Cp1252Undefined(std::uint32_t codePoint) {
  return codePoint == 0x81 || codePoint == 0x8D || codePoint == 0x8F || codePoint == 0x90 ||
         codePoint == 0x9D;
}

// Appends one character of the Basic Multilingual Plane as UTF-8.
void AppendUtf8(std::string& out, std::uint32_t codePoint);

}  // namespace pistra
