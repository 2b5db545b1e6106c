/*
 * Builds JSON by appending to one string as calls arrive, with no tree in between. Keys, values
 * and opening brackets first pass through BeforeValue, which settles the comma from a stack of
 * flags, and strings are then converted and escaped in one pass. The caller must pair each Begin
 * with its own End and follow each Key with one value.
 */
#include "server/json.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "data/cp1252.h"

namespace pistra::server {

namespace {

void AppendEscaped(std::string& out, std::string_view cp1252) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : cp1252) {
    const std::uint32_t cp = Cp1252CodePoint(static_cast<unsigned char>(c));
    switch (cp) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) {
          // Control characters, also the C1 ones, stay visible as escapes.
          out += "\\u00";
          out += kHex[(cp >> 4) & 0xF];
          out += kHex[cp & 0xF];
        } else if (cp == '<' || cp == '>' || cp == '&') {
          // Safe to place inside an HTML page's script as it is.
          out += "\\u00";
          out += kHex[(cp >> 4) & 0xF];
          out += kHex[cp & 0xF];
        } else {
          AppendUtf8(out, cp);
        }
    }
  }
  out += '"';
}

}  // namespace

std::string Utf8FromCp1252(std::string_view bytes) {
  std::string out;
  // ASCII keeps its size and other characters grow, so an eighth is added: 80 bytes reserve 90.
  // Text needing more only reallocates.
  out.reserve(bytes.size() + bytes.size() / 8);
  for (const char c : bytes)
    AppendUtf8(out, Cp1252CodePoint(static_cast<unsigned char>(c)));
  return out;
}

// A value after a key takes no comma, because Key came through here and already wrote it: in
// {"a":1,"b":2} the comma belongs to "b". At top level the stack is empty and nothing is written.
void JsonWriter::BeforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!hasMembers_.empty()) {
    if (hasMembers_.back()) out_ += ',';
    hasMembers_.back() = true;
  }
}

void JsonWriter::Open(char bracket) {
  BeforeValue();
  out_ += bracket;
  // Pushed after BeforeValue, so that the flag set there is the parent's and this level starts
  // without a comma.
  hasMembers_.push_back(false);
}

void JsonWriter::Close(char bracket) {
  out_ += bracket;
  hasMembers_.pop_back();
}

JsonWriter& JsonWriter::BeginObject() {
  Open('{');
  return *this;
}
JsonWriter& JsonWriter::EndObject() {
  Close('}');
  return *this;
}
JsonWriter& JsonWriter::BeginArray() {
  Open('[');
  return *this;
}
JsonWriter& JsonWriter::EndArray() {
  Close(']');
  return *this;
}

JsonWriter& JsonWriter::Key(std::string_view name) {
  BeforeValue();
  AppendEscaped(out_, name);
  out_ += ':';
  afterKey_ = true;
  return *this;
}

JsonWriter& JsonWriter::String(std::string_view cp1252) {
  BeforeValue();
  AppendEscaped(out_, cp1252);
  return *this;
}

JsonWriter& JsonWriter::Number(double value) {
  BeforeValue();
  if (!std::isfinite(value)) {
    out_ += "null";  // JSON has no infinities
    return *this;
  }
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  // to_chars gives the shortest text that reads back as the same double, whatever the locale: 0.1
  // stays 0.1.
  out_.append(buffer, ec == std::errc{} ? end : buffer);
  return *this;
}

JsonWriter& JsonWriter::Integer(long long value) {
  BeforeValue();
  out_ += std::to_string(value);
  return *this;
}

JsonWriter& JsonWriter::Bool(bool value) {
  BeforeValue();
  out_ += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::Null() {
  BeforeValue();
  out_ += "null";
  return *this;
}

}  // namespace pistra::server
