// The access log's lines: the Combined Log Format with the milliseconds after it, and nothing a
// client sends can end a field or a line early.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "server/access_log.h"

namespace pistra::test {
namespace {

using server::AccessLog;

TEST(AccessLogTest, LinesAreCombinedLogFormatWithMilliseconds) {
  struct Case {
    const char* name;
    AccessLog::Entry entry;
    const char* line;
  };
  const Case cases[] = {
      {"an answer",
       {"127.0.0.1", "GET", "/api/check", "HTTP/1.1", "https://example.com/", "curl/8", 200, 194,
        1.24},
       "127.0.0.1 - - [02/Jan/2027:21:18:46 +0000] \"GET /api/check HTTP/1.1\" 200 194 "
       "\"https://example.com/\" \"curl/8\" 1.2\n"},
      {"no body, no referer",
       {"::1", "HEAD", "/healthz", "HTTP/1.0", "", "", 304, 0, 0.04},
       "::1 - - [02/Jan/2027:21:18:46 +0000] \"HEAD /healthz HTTP/1.0\" 304 - \"-\" \"-\" 0.0\n"},
      {"a head never read",
       {"10.0.0.1", "", "", "", "", "", 431, 44, 0},
       "10.0.0.1 - - [02/Jan/2027:21:18:46 +0000] \"-\" 431 44 \"-\" \"-\" 0.0\n"},
      {"quotes, backslashes and line ends from the client",
       {"127.0.0.1", "GET", "/", "HTTP/1.1", "a\"b\\c", "x\r\n1.2.3.4 - - [forged]", 200, 5, 1},
       "127.0.0.1 - - [02/Jan/2027:21:18:46 +0000] \"GET / HTTP/1.1\" 200 5 \"a\\\"b\\\\c\" "
       "\"x\\x0D\\x0A1.2.3.4 - - [forged]\" 1.0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AccessLog::Line(c.entry, 1798924726), c.line);
  }
}

// Lines are gathered and written when the log is closed, at the latest; off writes nothing.
TEST(AccessLogTest, GatheredLinesAreWrittenAtTheEnd) {
  std::ostringstream out;
  {
    AccessLog log(&out);
    for (int i = 0; i < 3; ++i)
      log.Write({"127.0.0.1", "GET", "/healthz", "HTTP/1.1", "", "", 200, 15, 0.1});
  }
  std::size_t lines = 0;
  for (const char c : out.str())
    lines += c == '\n';
  EXPECT_EQ(lines, 3u) << out.str();
  AccessLog off(nullptr);
  EXPECT_FALSE(off.On());
  off.Write({"127.0.0.1", "GET", "/", "HTTP/1.1", "", "", 200, 1, 0});
}

}  // namespace
}  // namespace pistra::test
