#pragma once
// A request head as the connection layer reads it before any route sees it: the request line,
// the header fields, and where the request ends on its connection. Everything that decides how
// many bytes belong to this request (RFC 9112, section 6) is settled here, once: a head whose
// framing is ambiguous is refused, never guessed at, so that the bytes after it are always the
// next request of the same client and never the body of this one.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pistra::server {

struct RequestHead {
  std::string method, target, version;  // as sent: "GET", "/api/check?pn=X", "HTTP/1.1"
  std::vector<std::pair<std::string, std::string>> fields;  // names as sent, values trimmed
  std::size_t length = 0;      // bytes of the head, its blank line included
  std::size_t bodyLength = 0;  // bytes of body that follow (Content-Length), 0 when none
  bool chunked = false;        // the body follows in chunks (Transfer-Encoding)

  // The value of the field `name` (compared without case), or nullopt.
  std::optional<std::string> Field(std::string_view name) const;
  void Remove(std::string_view name);
  // The head written out again, with CRLF line ends.
  std::string Text() const;
};

// A head that cannot be served: the status and the reason, for the answer; the connection is
// closed after it.
struct HeadRefusal {
  int status = 400;
  std::string text;
};

// Where the head in `bytes` ends, blank line included; nullopt while it has not ended. A line
// ended by a bare LF ends the head too, so that it is refused at once rather than waited for.
std::optional<std::size_t> HeadEnd(std::string_view bytes);

// Limits of a head: the request line, one header line, the whole head.
inline constexpr std::size_t kMaxRequestLine = 8192;
inline constexpr std::size_t kMaxHeaderLine = 8192;
inline constexpr std::size_t kMaxHead = 16 * 1024;

// Reads the head at the start of `bytes` (HeadEnd found its end). Refuses, with the status
// RFC 9110/9112 give: a request line that is not METHOD TARGET HTTP/1.x (400); a line ended
// by a bare LF (400); a request line over its limit (414); a header line or the whole head
// over its limit (431); an HTTP/1.1 request without exactly one Host (400); a Content-Length
// that is not a decimal number, given more than once (even twice the same) or negative
// (400); Transfer-Encoding beside Content-Length, or any coding but a final "chunked" (400).
std::pair<std::optional<RequestHead>, HeadRefusal> ReadHead(std::string_view bytes);

// The methods RFC 9110 defines (and PATCH): a server that serves only some answers 405 for
// the others and 501 for any other token.
bool KnownMethod(std::string_view method);

}  // namespace pistra::server
