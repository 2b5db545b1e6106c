/*
 * Finds where a request head ends and parses it into a RequestHead, or gives a status and reason
 * for refusing it. HeadEnd can be called again as bytes arrive; once it finds an end, ReadHead
 * walks the lines up to there, the request line first and then the fields. Framing fields are
 * counted and collected during that walk and judged after it, so their order in the head does not
 * change the verdict. Nothing is kept between calls, and a returned head owns copies of its text,
 * so the input buffer may be reused.
 */
#include "server/http_head.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace pistra::server {

namespace {

// Field names are ASCII tokens: compared without case by their ASCII letters alone (no locale).
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The sizes are compared first because std::equal reads as many characters from b as a has.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

// RFC 9110's tchar: what a method or a field name is made of.
bool TokenChar(char c) {
  if (std::isalnum(static_cast<unsigned char>(c))) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// The empty test is needed, as all_of is true for an empty range.
bool Token(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), TokenChar);
}

std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::pair<std::optional<RequestHead>, HeadRefusal> Refuse(int status, std::string text) {
  return {std::nullopt, HeadRefusal{status, std::move(text)}};
}

}  // namespace

// Gives the first match when a field is repeated.
std::optional<std::string> RequestHead::Field(std::string_view name) const {
  for (const auto& [n, v] : fields) {
    if (SameName(n, name)) return v;
  }
  return std::nullopt;
}

// Drops every field of that name. The length, bodyLength and chunked members keep what was read
// from the wire, so the request's end on the connection does not move.
void RequestHead::Remove(std::string_view name) {
  std::erase_if(fields, [&](const auto& f) { return SameName(f.first, name); });
}

// Built from the current members, so removed or changed fields show here and the size may differ
// from `length`. No body is included.
std::string RequestHead::Text() const {
  std::string text = method + ' ' + target + ' ' + version + "\r\n";
  for (const auto& [n, v] : fields)
    text += n + ": " + v + "\r\n";
  return text + "\r\n";
}

// For "GET / HTTP/1.1" followed by CR LF CR LF, the LF at index 15 follows a CR but closes no
// blank line; the LF at 17 completes the four bytes from index 14, and 18 is returned.
std::optional<std::size_t> HeadEnd(std::string_view bytes) {
  for (std::size_t at = bytes.find('\n'); at != std::string_view::npos;
       at = bytes.find('\n', at + 1)) {
    if (at == 0 || bytes[at - 1] != '\r') return at + 1;  // a bare LF: the head ends here
    if (at >= 3 && bytes.substr(at - 3, 4) == "\r\n\r\n") return at + 1;
  }
  return std::nullopt;
}

// Case-sensitive, as HTTP methods are: "get" is not known.
bool KnownMethod(std::string_view method) {
  for (const char* known :
       {"GET", "HEAD", "POST", "PUT", "DELETE", "CONNECT", "OPTIONS", "TRACE", "PATCH"}) {
    if (method == known) return true;
  }
  return false;
}

// On success the HeadRefusal half holds only its defaults, status 400 included, so callers must
// test the optional first.
std::pair<std::optional<RequestHead>, HeadRefusal> ReadHead(std::string_view bytes) {
  const std::optional<std::size_t> end = HeadEnd(bytes);
  if (!end) return Refuse(400, "the request head did not end");
  const std::string_view head = bytes.substr(0, *end);
  if (head.size() > kMaxHead) return Refuse(431, "request head too large");

  RequestHead request;
  request.length = head.size();
  std::size_t at = 0;
  bool first = true;
  int hosts = 0;
  int lengths = 0;
  std::optional<std::string> coding;
  for (;;) {
    const std::size_t lf = head.find('\n', at);
    // HeadEnd also stops at a bare LF, and this is where such a head is refused.
    if (lf == std::string_view::npos || lf == 0 || head[lf - 1] != '\r') {
      return Refuse(400, "a line of the request head ends without CR LF");
    }
    const std::string_view line = head.substr(at, lf - 1 - at);
    at = lf + 1;
    if (first) {
      first = false;
      if (line.size() > kMaxRequestLine) return Refuse(414, "request line too long");
      const std::size_t s1 = line.find(' ');
      // When no first space exists, npos is passed on as it is; adding 1 would wrap to 0 and
      // search from the start.
      const std::size_t s2 = s1 == std::string_view::npos ? s1 : line.find(' ', s1 + 1);
      // Exactly two spaces are allowed, so a target with a raw space in it is refused instead of
      // being cut at a guess.
      if (s2 == std::string_view::npos || line.find(' ', s2 + 1) != std::string_view::npos) {
        return Refuse(400, "the request line is not METHOD TARGET VERSION");
      }
      request.method = line.substr(0, s1);
      request.target = line.substr(s1 + 1, s2 - s1 - 1);
      request.version = line.substr(s2 + 1);
      if (!Token(request.method) || request.target.empty() ||
          (request.version != "HTTP/1.1" && request.version != "HTTP/1.0")) {
        return Refuse(400, "the request line is not METHOD TARGET HTTP/1.x");
      }
      continue;
    }
    if (line.empty()) break;
    if (line.size() > kMaxHeaderLine) return Refuse(431, "a header line is too long");
    const std::size_t colon = line.find(':');
    // A name must end at its colon: "Content-Length : 5" is refused (RFC 9112, 5.1), as is
    // a folded line.
    if (colon == std::string_view::npos || !Token(line.substr(0, colon))) {
      return Refuse(400, "a header line is not NAME: VALUE");
    }
    const std::string_view name = line.substr(0, colon);
    const std::string_view value = Trim(line.substr(colon + 1));
    if (SameName(name, "Host")) ++hosts;
    if (SameName(name, "Content-Length")) {
      ++lengths;
      std::size_t length = 0;
      const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), length);
      // from_chars takes no sign for an unsigned type and reports overflow in `ec`. The pointer
      // test refuses anything left over, so "5, 5" fails after its first digit.
      if (value.empty() || ec != std::errc{} || ptr != value.data() + value.size()) {
        return Refuse(400, "Content-Length is not a number of bytes");
      }
      request.bodyLength = length;
    }
    if (SameName(name, "Transfer-Encoding")) {
      // Repeated fields are joined as one list, so two "chunked" lines become "chunked, chunked"
      // and are refused below.
      coding = coding ? *coding + ", " + std::string(value) : std::string(value);
    }
    request.fields.emplace_back(name, value);
  }
  // Equal values are refused as well, since it is the count that is tested.
  if (lengths > 1) return Refuse(400, "Content-Length is given more than once");
  if (coding) {
    if (lengths > 0) return Refuse(400, "Transfer-Encoding and Content-Length together");
    // Only a body in chunks can be read to its end; "chunked" must be the last coding.
    std::string lower;
    for (const char c : *coding)
      lower += Lower(c);
    if (lower != "chunked") return Refuse(400, "Transfer-Encoding other than chunked");
    // bodyLength stays 0 here, so a caller must look at `chunked` before taking 0 to mean no body.
    request.chunked = true;
  }
  // HTTP/1.0 requests pass with any number of Host fields, none included.
  if (request.version == "HTTP/1.1" && hosts != 1) {
    return Refuse(400, hosts == 0 ? "Host is missing" : "Host is given more than once");
  }
  return {std::move(request), HeadRefusal{}};
}

}  // namespace pistra::server
