/*
 * Builds the texts of the data and output exceptions. Each whole message, file name included,
 * passes through one escaping step, while the accessors return the parts unescaped.
 */
#include "data/errors.h"

namespace pistra {

namespace {

bool IsControl(unsigned char c) {
  return c < 0x20 || c == 0x7F;
}

std::string Escaped(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsControl(c)) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      // Backslashes pass unchanged, so an excerpt already escaped is not altered when its message
      // is escaped again.
      out += ch;
    }
  }
  return out;
}

std::string DataMessage(const std::string& file, int line, const std::string& problem) {
  if (line > 0) return Escaped(file + ", line " + std::to_string(line) + ": " + problem);
  return Escaped(file + ": " + problem);
}

}  // namespace

// The limit counts bytes before escaping: 32 NUL bytes come out as 128 characters between the
// quotes.
std::string Excerpt(std::string_view text, std::size_t limit) {
  const bool cut = text.size() > limit;
  return "'" + Escaped(text.substr(0, limit)) + (cut ? "'..." : "'");
}

// The base class is initialised first, so the message is built before the arguments are moved into
// the members.
DataError::DataError(std::string file, int line, std::string problem)
    : std::runtime_error(DataMessage(file, line, problem)),
      file_(std::move(file)),
      line_(line),
      problem_(std::move(problem)) {}

OutputError::OutputError(std::string path, std::string reason)
    : std::runtime_error(Escaped("cannot write " + path + ": " + reason)),
      path_(std::move(path)),
      reason_(std::move(reason)) {}

}  // namespace pistra
