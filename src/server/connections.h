#pragma once
// The connections of pistra-server. cpp-httplib reads each request and writes its answer;
// what happens between requests is ours: one thread waits on every connection that has no
// whole request head yet, and a request goes to a worker only once its head is in. So a
// client that sends slowly holds no worker; a request head must arrive whole within the read
// timeout, however it is cut into pieces; requests sent one after another without waiting
// (pipelined) are answered in order; and stopping closes every connection that is not in
// the middle of a request at once.
//
// Where one request ends and the next begins is decided here, from the head alone
// (http_head.h), before the library sees it: the routes take no body, so a body sent with a
// request is read away within the body limit and the library is handed the head without it;
// a head with ambiguous framing, or a body in chunks, is refused and its connection closed.
// Bytes of a request are never read as another request.

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "server/http_head.h"

namespace pistra::server {

class Metrics;
class Connections;

struct ConnectionLimits {
  std::size_t maxConnections = 128;             // open at once; more wait in the kernel's queue
  std::chrono::milliseconds readTimeout{5000};  // for a whole request head, and its body
  std::chrono::milliseconds writeTimeout{10000};
  std::chrono::milliseconds keepAlive{5000};  // an idle connection is closed after this
  std::size_t keepAliveMax = 1000;            // requests on one connection
};

// An answer given before the library reads the request: a head that cannot be read or that
// outgrew its limits, or one the policy refuses (a method it does not serve). `close` ends the
// connection after it; a refusal that keeps the connection has its body read away first.
struct EarlyAnswer {
  int status = 400;
  std::string text;
  std::string allow;  // the Allow field of a 405
  bool close = true;
};

// The whole bytes of an early answer, headers and body; `head` is null when none could be read.
using Refuser = std::function<std::string(const EarlyAnswer& answer, const RequestHead* head,
                                          const std::string& remoteAddress)>;

// The policy's look at a head before the library reads it: an answer to give at once, or
// nothing, and then the head (which it may change) goes on to the routes.
using Screen = std::function<std::optional<EarlyAnswer>(RequestHead& head)>;

class HttpServer : public httplib::Server {
 public:
  HttpServer(ConnectionLimits limits, Metrics& metrics, Refuser refuse, Screen screen);
  ~HttpServer() override;
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // From a route or the policy around it, on the thread answering: the connection is closed
  // once this answer is out.
  static void CloseAfterThisAnswer();

  // Stops starting requests, closes what is idle or half-received, then stops listening;
  // the requests being answered are answered, each with its connection then closed.
  void Shutdown();

 private:
  friend class Connections;
  bool process_and_close_socket(socket_t sock) override;
  bool Answer(httplib::Stream& stream, bool last, bool& clientCloses);

  const ConnectionLimits limits_;
  Metrics& metrics_;
  Refuser refuse_;
  Screen screen_;
  std::mutex mutex_;
  Connections* connections_ = nullptr;  // while listening
  bool stopping_ = false;
};

}  // namespace pistra::server
