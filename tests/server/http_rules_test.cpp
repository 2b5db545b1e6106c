// pistra-server as a hostile or merely unusual client meets it, with raw sockets against the
// program itself: where a request ends is never in doubt (a body is read or the request
// refused, so no bytes of one request are answered as another), each refusal carries the
// status HTTP gives it, ranges are served right or ignored, and a compressed answer is told
// from a plain one by its tag and by Vary.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/tempdir.h"

namespace pistra::test {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// One connection of a raw client: what it sends goes as it is written, byte for byte.
class Raw {
 public:
  explicit Raw(int port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    // Far beyond any wait of the server's own: a server that never answers shows as an answer
    // missing, not as a time measured.
    timeval limit{30, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  }
  ~Raw() { ::close(fd_); }
  Raw(const Raw&) = delete;
  Raw& operator=(const Raw&) = delete;
  bool connected() const { return connected_; }

  void Send(const std::string& bytes) {
    (void)::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }
  // Everything until the server closes; closedByServer() tells it from the wait running out.
  std::string ReadAll() {
    std::string all;
    char buffer[16384];
    for (;;) {
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      closed_ = n == 0 || (n < 0 && errno == ECONNRESET);
      if (n <= 0) return all;
      all.append(buffer, static_cast<std::size_t>(n));
    }
  }
  bool closedByServer() const { return closed_; }

 private:
  int fd_;
  bool connected_ = false;
  bool closed_ = false;
};

struct Answer {
  std::string status;  // "200 OK"
  std::string head;    // the header lines, each ending in CRLF
  std::string body;

  std::optional<std::string> Field(const std::string& name) const {
    const std::string key = "\r\n" + name + ": ";
    const std::size_t at = ("\r\n" + head).find(key);
    if (at == std::string::npos) return std::nullopt;
    const std::size_t from = at + key.size() - 2;
    return head.substr(from, head.find("\r\n", from) - from);
  }
};

// The answers in `bytes`, one after another; `bodiless` lists the answers (by position) that
// answer a HEAD, whose Content-Length announces a body not sent.
std::vector<Answer> Answers(const std::string& bytes, std::vector<std::size_t> bodiless = {}) {
  std::vector<Answer> answers;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t end = bytes.find("\r\n\r\n", at);
    if (!bytes.substr(at).starts_with("HTTP/1.1 ") || end == std::string::npos) {
      answers.push_back(Answer{"(not an answer) " + bytes.substr(at, 60), "", ""});
      break;
    }
    Answer a;
    const std::size_t line = bytes.find("\r\n", at);
    a.status = bytes.substr(at + 9, line - at - 9);
    a.head = bytes.substr(line + 2, end + 2 - line - 2);
    at = end + 4;
    const bool head = std::find(bodiless.begin(), bodiless.end(), answers.size()) != bodiless.end();
    if (const auto length = a.Field("Content-Length"); length && !head) {
      a.body = bytes.substr(at, std::stoul(*length));
      at += a.body.size();
    }
    answers.push_back(std::move(a));
  }
  return answers;
}

std::vector<std::string> Statuses(const std::vector<Answer>& answers) {
  std::vector<std::string> statuses;
  for (const Answer& a : answers)
    statuses.push_back(a.status.substr(0, 3));
  return statuses;
}

// The program on a free port of 127.0.0.1, for the whole suite; stopped with SIGTERM.
class HttpRulesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    const fs::path err = dir_->path() / "err";
    pid_ = ::fork();
    if (pid_ == 0) {
      const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(fd, 2);
      ::dup2(fd, 1);
      ::execl(PISTRA_SERVER, PISTRA_SERVER, "--data", PISTRA_CATALOG_DIR, "--listen", "127.0.0.1:0",
              "--threads", "2", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    for (int i = 0; i < 3000 && port_ <= 0; ++i) {
      const std::string text = Slurp(err);
      const std::size_t at = text.find("http://127.0.0.1:");
      if (at != std::string::npos && text.find('\n', at) != std::string::npos) {
        port_ = std::stoi(text.substr(at + 17));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  static void TearDownTestSuite() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override { ASSERT_GT(port_, 0) << Slurp(dir_->path() / "err"); }

  // Sends `bytes` on a new connection and reads until the server closes it.
  static std::string Exchange(const std::string& bytes, bool* closed = nullptr) {
    Raw raw(port_);
    EXPECT_TRUE(raw.connected());
    raw.Send(bytes);
    std::string answer = raw.ReadAll();
    if (closed != nullptr) *closed = raw.closedByServer();
    return answer;
  }

  static Answer One(const std::string& request) {
    const std::vector<Answer> answers = Answers(Exchange(request));
    return answers.empty() ? Answer{"(none)", "", ""} : answers.front();
  }

  static inline TempDir* dir_ = nullptr;
  static inline pid_t pid_ = -1;
  static inline int port_ = -1;
};

const std::string kLast = "GET /healthz HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n";

// Whatever a request's head says about its body, the bytes that follow it on the connection
// are either read as that body or the request is refused and the connection closed: a
// request hidden in a body is never answered.
TEST_F(HttpRulesTest, OneRequestGetsOneAnswer) {
  const std::string hidden =
      "GET /api/drawing.png?pn=1500D01-01A HTTP/1.1\r\nHost: a\r\n\r\n"
      "GET /metrics HTTP/1.1\r\nHost: a\r\n\r\n";
  const std::string length = "Content-Length: " + std::to_string(hidden.size()) + "\r\n";
  struct Case {
    const char* name;
    std::string sent;
    std::vector<std::string> statuses;  // of the answers, in order, until the server closes
    std::vector<std::size_t> bodiless = {};
  };
  const Case cases[] = {
      {"a GET's body holding requests",
       "GET /healthz HTTP/1.1\r\nHost: a\r\n" + length + "\r\n" + hidden + kLast,
       {"200", "200"}},
      {"a HEAD's body holding requests",
       "HEAD /healthz HTTP/1.1\r\nHost: a\r\n" + length + "\r\n" + hidden + kLast,
       {"200", "200"},
       {0}},
      {"Content-Length twice",
       "GET /healthz HTTP/1.1\r\nHost: a\r\n" + length + length + "\r\n" + hidden + kLast,
       {"400"}},
      {"Content-Length twice, different",
       "GET /healthz HTTP/1.1\r\nHost: a\r\n" + length + "Content-Length: 0\r\n\r\n" + hidden,
       {"400"}},
      {"a negative Content-Length",
       "GET /healthz HTTP/1.1\r\nHost: a\r\nContent-Length: -5\r\n\r\n" + hidden,
       {"400"}},
      {"a Content-Length that is no number",
       "GET /healthz HTTP/1.1\r\nHost: a\r\nContent-Length: 1e3\r\n\r\n" + hidden,
       {"400"}},
      {"Transfer-Encoding xchunked beside Content-Length",
       "GET /healthz HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: xchunked\r\n" + length + "\r\n" +
           hidden,
       {"400"}},
      {"Transfer-Encoding chunked beside Content-Length",
       "GET /healthz HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n" + length + "\r\n" +
           hidden,
       {"400"}},
      {"a GET's body in chunks",
       "GET /healthz HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n" +
           [&] {
             char size[16];
             std::snprintf(size, sizeof size, "%zx", hidden.size());
             return std::string(size) + "\r\n" + hidden + "\r\n0\r\n\r\n";
           }(),
       {"400"}},
      {"a POST without Content-Length, then a GET",
       "POST /api/check HTTP/1.1\r\nHost: a\r\n\r\n" + kLast,
       {"405", "200"}},
      {"a POST with a body holding requests",
       "POST /healthz HTTP/1.1\r\nHost: a\r\n" + length + "\r\n" + hidden + kLast,
       {"405", "200"}},
      {"a head ended by bare LFs", "GET /healthz HTTP/1.1\nHost: a\n\n" + kLast, {"400"}},
      {"one line ended by a bare LF", "GET /healthz HTTP/1.1\r\nHost: a\n\r\n" + kLast, {"400"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool closed = false;
    const std::string bytes = Exchange(c.sent, &closed);
    const std::vector<Answer> answers = Answers(bytes, c.bodiless);
    EXPECT_EQ(Statuses(answers), c.statuses) << bytes.substr(0, 400);
    EXPECT_TRUE(closed) << "the server did not end the connection";
    for (const Answer& a : answers) {
      EXPECT_NE(a.Field("Content-Type").value_or(""), "image/png");
      EXPECT_EQ(a.body.find("pistra_http_requests_total"), std::string::npos);
    }
    if (c.statuses.size() == 1) {
      ASSERT_EQ(answers.size(), 1u);
      EXPECT_EQ(answers[0].Field("Connection"), "close");
      EXPECT_NE(answers[0].body.find("{\"error\":"), std::string::npos) << answers[0].body;
    }
  }
}

// Methods, the Host field and the limits of a head, each with the status RFC 9110 and 9112
// give it and the README lists.
TEST_F(HttpRulesTest, RefusalsCarryTheirOwnStatus) {
  struct Case {
    const char* name;
    std::string sent;
    const char* status;
    const char* allow;  // the Allow field a 405 carries; null when none
  };
  std::string manyHeaders;
  for (int i = 0; i < 20; ++i)
    manyHeaders += "X-Field-" + std::to_string(i) + ": " + std::string(1000, 'v') + "\r\n";
  const Case cases[] = {
      {"BREW", "BREW /healthz HTTP/1.1\r\nHost: a\r\n\r\n", "501", nullptr},
      {"FOO", "FOO / HTTP/1.1\r\nHost: a\r\n\r\n", "501", nullptr},
      {"a lowercase get", "get /healthz HTTP/1.1\r\nHost: a\r\n\r\n", "501", nullptr},
      {"TRACE", "TRACE /healthz HTTP/1.1\r\nHost: a\r\n\r\n", "405", "GET, HEAD"},
      {"CONNECT", "CONNECT a:443 HTTP/1.1\r\nHost: a:443\r\n\r\n", "405", "GET, HEAD"},
      {"DELETE", "DELETE /api/check HTTP/1.1\r\nHost: a\r\n\r\n", "405", "GET, HEAD"},
      {"OPTIONS", "OPTIONS * HTTP/1.1\r\nHost: a\r\n\r\n", "405", "GET, HEAD"},
      {"HTTP/1.1 without Host", "GET /healthz HTTP/1.1\r\n\r\n", "400", nullptr},
      {"HTTP/1.1 with two Hosts", "GET /healthz HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", "400",
       nullptr},
      {"HTTP/1.0 without Host", "GET /healthz HTTP/1.0\r\n\r\n", "200", nullptr},
      {"a query over 2 KB",
       "GET /api/check?pn=1500D01-01A&x=" + std::string(3000, 'a') + " HTTP/1.1\r\nHost: a\r\n\r\n",
       "414", nullptr},
      {"a head of 20 KB sent whole", "GET /healthz HTTP/1.1\r\nHost: a\r\n" + manyHeaders + "\r\n",
       "431", nullptr},
      {"one header line over 8 KB",
       "GET /healthz HTTP/1.1\r\nHost: a\r\nX-Long: " + std::string(9000, 'v') + "\r\n\r\n", "431",
       nullptr},
      {"a name with a blank before its colon",
       "GET /healthz HTTP/1.1\r\nHost: a\r\nContent-Length : 5\r\n\r\n", "400", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Answer a = One(c.sent + kLast);
    EXPECT_EQ(a.status.substr(0, 3), c.status) << a.status << '\n' << a.head << a.body;
    EXPECT_EQ(a.Field("Allow"), c.allow ? std::optional<std::string>(c.allow) : std::nullopt);
    EXPECT_EQ(a.Field("X-Content-Type-Options"), "nosniff");
    if (std::string(c.status) != "200") {
      EXPECT_NE(a.body.find("{\"error\":"), std::string::npos) << a.body;
    }
  }
}

// A parameter's value is decoded or refused, never passed on half-read, and a refusal names
// what was wrong.
TEST_F(HttpRulesTest, QueriesAreReadOrRefusedByName) {
  struct Case {
    const char* target;
    const char* holds;
    const char* lacks;
  };
  const Case cases[] = {
      {"/api/check?pn=%zz", "\"parameter\":\"pn\"", nullptr},
      {"/api/check?pn=1500D01-01A%2", "\"parameter\":\"pn\"", nullptr},
      {"/api/drawing.svg?pn=1500D01-01A&stroke=%g0", "\"parameter\":\"stroke\"", nullptr},
      {"/api/check?pn=1500D01-01A&=1", "no name", "\"parameter\":\"1\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const Answer a = One(std::string("GET ") + c.target + " HTTP/1.1\r\nHost: a\r\n\r\n" + kLast);
    EXPECT_EQ(a.status.substr(0, 3), "400") << a.body;
    EXPECT_NE(a.body.find(c.holds), std::string::npos) << a.body;
    if (c.lacks != nullptr) {
      EXPECT_EQ(a.body.find(c.lacks), std::string::npos) << a.body;
    }
  }
  // A well-formed escape is still read as the character it stands for.
  const Answer plain = One("GET /api/check?pn=1500D01%2D01A HTTP/1.1\r\nHost: a\r\n\r\n" + kLast);
  EXPECT_EQ(plain.status.substr(0, 3), "200");
  EXPECT_NE(plain.body.find("\"partNumber\":\"1500D01-01A\""), std::string::npos) << plain.body;
}

// A Range is either served as RFC 9110 says (206, the bytes asked for, Content-Range) or
// ignored (200, the whole body, no Content-Range): never a 200 holding a part.
TEST_F(HttpRulesTest, RangesAreServedRightOrIgnored) {
  struct Case {
    const char* target;
    const char* range;
  };
  const Case cases[] = {
      {"/api/check?pn=1500D01-01A", "bytes=0-9"},
      {"/api/options", "bytes=5-"},
      {"/api/drawing.svg?pn=1500D01-01A", "bytes=0-9"},
      {"/api/drawing.svg?pn=1500D01-01A", "bytes=0-9,20-29"},
      {"/api/drawing.dxf?pn=1500D01-01A", "bytes=0-0,-1"},
      {"/api/check?pn=1500D01-01A", "bytes=0-9,20-29"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " " + c.range);
    const std::string get = std::string("GET ") + c.target + " HTTP/1.1\r\nHost: a\r\n";
    const Answer whole = One(get + "\r\n" + kLast);
    ASSERT_EQ(whole.status.substr(0, 3), "200");
    const Answer part = One(get + "Range: " + c.range + "\r\n\r\n" + kLast);
    const std::string status = part.status.substr(0, 3);
    if (status == "200") {
      EXPECT_EQ(part.Field("Content-Range"), std::nullopt);
      EXPECT_EQ(part.body, whole.body);
    } else if (status == "206" && std::string(c.range) == "bytes=0-9") {
      EXPECT_EQ(part.Field("Content-Range"), "bytes 0-9/" + std::to_string(whole.body.size()));
      EXPECT_EQ(part.body, whole.body.substr(0, 10));
    } else if (status == "206") {  // several ranges: a multipart body, each part labelled
      EXPECT_TRUE(part.Field("Content-Type").value_or("").starts_with("multipart/byteranges"));
      EXPECT_NE(part.body.find("Content-Range: bytes 0-"), std::string::npos);
    } else {
      ADD_FAILURE() << "a satisfiable range answered " << part.status;
    }
  }
}

// The HEAD of a conditional request, the 304: no Content-Length of 0 for a body that is not
// empty (RFC 9110, 8.6), and the tag it confirms.
TEST_F(HttpRulesTest, NotModifiedStatesNoFalseLength) {
  for (const char* target :
       {"/api/drawing.svg?pn=1500D01-01A", "/api/drawing.dxf?pn=1500D01-01A", "/js/main.js", "/"}) {
    SCOPED_TRACE(target);
    const std::string get = std::string("GET ") + target + " HTTP/1.1\r\nHost: a\r\n";
    const Answer first = One(get + "\r\n" + kLast);
    ASSERT_EQ(first.status.substr(0, 3), "200");
    const std::optional<std::string> tag = first.Field("ETag");
    ASSERT_TRUE(tag) << first.head;
    const Answer again = One(get + "If-None-Match: " + *tag + "\r\n\r\n" + kLast);
    EXPECT_EQ(again.status.substr(0, 3), "304") << again.head;
    EXPECT_EQ(again.Field("ETag"), tag);
    EXPECT_NE(again.Field("Content-Length"), "0") << again.head;
  }
}

// Compressed and plain bodies of one answer are different representations: each has its own
// strong tag, every answer whose body depends on Accept-Encoding says so in Vary, and a tag of
// one coding never makes a 304 for a client that asked for another.
TEST_F(HttpRulesTest, CodingsHaveTheirOwnTagsAndVary) {
  for (const char* target :
       {"/api/drawing.svg?pn=1500D01-01A", "/js/main.js", "/pistra.css", "/"}) {
    SCOPED_TRACE(target);
    const std::string get = std::string("GET ") + target + " HTTP/1.1\r\nHost: a\r\n";
    struct Asked {
      const char* accept;
      const char* coding;
    };
    std::vector<std::string> tags;
    for (const Asked asked :
         {Asked{nullptr, nullptr}, Asked{"gzip", "gzip"}, Asked{"gzip, deflate, br", "br"},
          Asked{"br;q=0, gzip", "gzip"}, Asked{"identity", nullptr}}) {
      SCOPED_TRACE(asked.accept ? asked.accept : "(none)");
      const std::string accept =
          asked.accept ? std::string("Accept-Encoding: ") + asked.accept + "\r\n" : "";
      const Answer a = One(get + accept + "\r\n" + kLast);
      ASSERT_EQ(a.status.substr(0, 3), "200");
      EXPECT_NE(a.Field("Vary").value_or("").find("Accept-Encoding"), std::string::npos) << a.head;
      EXPECT_EQ(a.Field("Content-Encoding"),
                asked.coding ? std::optional<std::string>(asked.coding) : std::nullopt);
      ASSERT_TRUE(a.Field("ETag"));
      tags.push_back(*a.Field("ETag"));
    }
    EXPECT_NE(tags[0], tags[1]);
    EXPECT_NE(tags[0], tags[2]);
    EXPECT_NE(tags[1], tags[2]);
    EXPECT_EQ(tags[1], tags[3]);  // gzip both times
    EXPECT_EQ(tags[0], tags[4]);  // plain both times
    const Answer plain = One(get + "If-None-Match: " + tags[2] + "\r\n\r\n" + kLast);
    EXPECT_EQ(plain.status.substr(0, 3), "200") << "a Brotli tag matched a plain body";
    const Answer coded =
        One(get + "Accept-Encoding: br\r\nIf-None-Match: " + tags[2] + "\r\n\r\n" + kLast);
    EXPECT_EQ(coded.status.substr(0, 3), "304");
  }
  // An answer that is never compressed does not claim to vary.
  const Answer png =
      One("GET /api/drawing.png?pn=1500D01-01A HTTP/1.1\r\nHost: a\r\n"
          "Accept-Encoding: br\r\n\r\n" +
          kLast);
  EXPECT_EQ(png.Field("Content-Encoding"), std::nullopt);
}

// The page's files are compressed once in the process's life, not per request, however many
// visitors ask at once.
TEST_F(HttpRulesTest, PageFilesAreCompressedOnce) {
  const auto compressed = [] {
    const Answer metrics = One("GET /metrics HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
    const std::string key = "\npistra_page_files_compressed_total ";
    const std::size_t at = metrics.body.find(key);
    return at == std::string::npos ? -1 : std::stol(metrics.body.substr(at + key.size()));
  };
  const long before = compressed();
  ASSERT_GE(before, 0);
  std::vector<std::thread> visitors;
  std::vector<std::string> bodies(16);
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    visitors.emplace_back([&bodies, i] {
      const char* accept = i % 2 == 0 ? "br" : "gzip";
      bodies[i] = One(std::string("GET /pistra.css HTTP/1.1\r\nHost: a\r\nAccept-Encoding: ") +
                      accept + "\r\nConnection: close\r\n\r\n")
                      .body;
    });
  }
  for (std::thread& t : visitors)
    t.join();
  for (std::size_t i = 2; i < bodies.size(); ++i)
    EXPECT_EQ(bodies[i], bodies[i % 2]) << "visitor " << i;
  EXPECT_FALSE(bodies[0].empty());
  EXPECT_LE(compressed() - before, 2);  // once per coding at most, none when kept already
}

}  // namespace
}  // namespace pistra::test
