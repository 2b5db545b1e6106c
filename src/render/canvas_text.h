#pragma once
// Core texts are Windows-1252 bytes (the diameter sign is 0xD8). Everything Qt shows or
// reads converts at this edge, and only here.

#include <QString>
#include <string>
#include <string_view>

namespace pistra {

QString FromCp1252(std::string_view bytes);
// A character the code page cannot hold becomes '?'.
std::string ToCp1252(const QString& text);

}  // namespace pistra
