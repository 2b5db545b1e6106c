/*
 * Walks a text held in memory with one cursor, a byte offset and a line number that advance
 * together. Line reads and token reads share it, so a line read after a number returns what is
 * left of that number's line. The number reads pass a token to the parsers, which answer false for
 * bad text, and turn that into a DataError with file and line.
 */
#include "data/textfile.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "data/errors.h"

namespace pistra {

namespace {

constexpr std::size_t kMaxToken = 64;

bool IsLineEnd(char c) {
  return c == '\r' || c == '\n';
}
bool IsBlank(char c) {
  // Without the cast, bytes from 0x80 up would be negative where char is signed, and so count as
  // blanks.
  return static_cast<unsigned char>(c) <= ' ';
}

}  // namespace

TextFile::TextFile(std::string name, std::shared_ptr<const std::string> contents)
    : name_(std::move(name)), contents_(std::move(contents)) {
  // The view points into the string that contents_ keeps alive; a null pointer leaves it empty, so
  // the reader starts at its end.
  if (contents_) text_ = *contents_;
}

TextFile::TextFile(std::string name, std::string_view borrowed)
    : name_(std::move(name)), text_(borrowed) {}

void TextFile::Reset() {
  pos_ = 0;
  line_ = 1;
}

std::string TextFile::ReadLine() {
  return std::string(ReadLineView());
}

std::string_view TextFile::ReadLineView() {
  const std::string_view t = text_;
  std::size_t end = pos_;
  while (end < t.size() && !IsLineEnd(t[end]))
    ++end;
  std::string_view line = t.substr(pos_, end - pos_);
  pos_ = end;
  SkipLine();
  return line;
}

void TextFile::SkipLine() {
  const std::string_view t = text_;
  while (pos_ < t.size() && !IsLineEnd(t[pos_]))
    ++pos_;
  if (pos_ >= t.size()) return;
  // CR LF is one line end: without this step its LF would count as a second, empty line.
  if (t[pos_] == '\r' && pos_ + 1 < t.size() && t[pos_ + 1] == '\n') ++pos_;
  ++pos_;
  ++line_;
}

std::string_view TextFile::NextToken() {
  const std::string_view t = text_;
  while (pos_ < t.size() && IsBlank(t[pos_])) {
    // Line ends are blanks too, so they are tested first; stepping over them as plain blanks would
    // leave line_ behind.
    if (IsLineEnd(t[pos_])) {
      SkipLine();
    } else {
      ++pos_;
    }
  }
  std::size_t start = pos_;
  while (pos_ < t.size() && !IsBlank(t[pos_]))
    ++pos_;
  const std::string_view token = std::string_view(t).substr(start, pos_ - start);
  // No number needs so many characters; reading on from the middle of one would shift every
  // later value of the record by one.
  if (token.size() > kMaxToken) {
    throw DataError(name_, line_,
                    "a value of " + std::to_string(token.size()) + " characters (at most " +
                        std::to_string(kMaxToken) + " make a number): " + Excerpt(token));
  }
  return token;
}

double TextFile::ReadNumber() {
  std::string_view token = NextToken();
  // Empty only at the end of the text, since leading blanks are already skipped.
  if (token.empty()) return 0.0;
  double value = 0;
  if (!ParseNumber(token, value)) {
    throw DataError(name_, line_, "expected a number, found " + Excerpt(token));
  }
  return value;
}

long TextFile::ReadInteger() {
  std::string_view token = NextToken();
  if (token.empty()) return 0;
  long value = 0;
  if (!ParseInteger(token, value)) {
    throw DataError(name_, line_, "expected a whole number, found " + Excerpt(token));
  }
  return value;
}

namespace {

// The whole token as a number of type T with an optional sign in front; from_chars itself
// takes no '+', and would read a "-" that follows a "+".
template <typename T>
bool ParseSigned(std::string_view token, T& value) {
  bool negative = false;
  if (!token.empty() && (token.front() == '+' || token.front() == '-')) {
    negative = token.front() == '-';
    token.remove_prefix(1);
  }
  // Refuses a bare sign and a second one: "+-5" arrives here as "-5".
  if (token.empty() || token.front() == '+' || token.front() == '-') return false;
  T v{};
  auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
  // Conversion must use up the token: "2.5" read as an integer stops at the point and is refused.
  if (ec != std::errc() || end != token.data() + token.size()) return false;
  value = negative ? -v : v;
  return true;
}

}  // namespace

bool ParseNumber(std::string_view token, double& value) {
  double v = 0;
  // from_chars also accepts "inf" and "nan", which are refused here; value is left untouched on
  // failure.
  if (!ParseSigned(token, v) || !std::isfinite(v)) return false;
  value = v;
  return true;
}

bool ParseInteger(std::string_view token, long& value) {
  return ParseSigned(token, value);
}

}  // namespace pistra
