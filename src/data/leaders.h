#pragma once
// LEADERS1.DAT (leader notes per bore and mount), erLEADER.DAT (error texts) and NUT.DAT.

#include <string>
#include <string_view>

#include "data/datafolder.h"
#include "data/rlod.h"

namespace pistra {

// The note list of the first line whose key (before its first ',') equals `key`.
std::string LeaderNotes(const DataFolder& data, std::string_view key);

// The line that follows the key line `key` ("ERR" + number) in erLEADER.DAT, or empty.
std::string ErrorText(const DataFolder& data, std::string_view key);

// Splits a counted text "count~text~rest": returns the count; when it is above 0, `text` gets
// the characters between the first two '~' and `line` keeps what follows the second.
int CountedText(std::string& line, std::string& text);

// The message of error number n, as the part-number dialog shows it.
std::string ErrorMessage(const DataFolder& data, int errorNumber);

// Fills the four nut values and NutText of the record from NUT.DAT (prefix key), scaled by
// record.UnitFactor. False (and zeros) when NUT.DAT has no such key.
bool LoadNut(const DataFolder& data, rlod& record, std::string_view key);

}  // namespace pistra
