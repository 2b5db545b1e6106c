#pragma once
// The connections of pistra-server, on event loops (Boost.Asio): a fixed set of threads, one
// loop each (one per core by default), owns every connection; no thread waits for a client.
// A connection costs its socket, its buffers and a timer. A loop reads a request's head,
// settles where the request ends, and answers it itself when its route is cheap (checks,
// lists, DXF drawings, the page, the probes, /metrics); the library's routing and answer
// writing run there on the bytes already read, so they never wait for the network. A heavy
// request (a picture, a model, a datasheet) goes to the builders' bounded queue and its
// answer comes back to the loop to be written; when the queue is full it is answered 503
// with Retry-After at once.
// Requests sent one after another without waiting (pipelined) are answered in order; a request
// head must arrive whole within the read timeout, however it is cut into pieces; stopping
// closes every connection that is not waiting for its answer at once, a client trickling a
// body included.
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
class Connection;

struct ConnectionLimits {
  // Connections kept open at once. A new client beyond them takes the place of the connection
  // that has waited longest for its next request; when none waits, it is still answered, and
  // its connection closed after that answer.
  std::size_t maxConnections = 10000;
  std::size_t loops = 0;                        // event loops; 0: one per core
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
  int retryAfter = 0;  // seconds, for a 503
};

// The whole bytes of an early answer, headers and body; `head` is null when none could be read.
using Refuser = std::function<std::string(const EarlyAnswer& answer, const RequestHead* head,
                                          const std::string& remoteAddress)>;

// The policy's look at a head before the library reads it: an answer to give at once, or
// nothing, and then the head (which it may change) goes on to the routes.
using Screen = std::function<std::optional<EarlyAnswer>(RequestHead& head)>;

// Runs a heavy request's work off the loops; false when no more can wait (then the request is
// answered 503).
using Dispatch = std::function<bool(std::function<void()> work)>;

class HttpServer : public httplib::Server {
 public:
  HttpServer(ConnectionLimits limits, Metrics& metrics, Refuser refuse, Screen screen,
             Dispatch dispatch);
  ~HttpServer() override;
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // From a route or the policy around it, on the thread answering: the connection is closed
  // once this answer is out.
  static void CloseAfterThisAnswer();

  // Every request is first answered on its event loop, where nothing heavy may be built:
  // MayBuild is false there (a route as cheap as a lookup, a check or a DXF drawing, does its
  // work regardless). A route that would have to build (a picture not in the answer cache, a
  // model, any work of the core's behind a Guard) calls DeferToBuilders and returns; the
  // request then goes to the builders whole, and what was written for it on the loop is
  // dropped (Deferred tells the policy not to count it). On a builder MayBuild is true.
  static bool MayBuild();
  static void DeferToBuilders();
  static bool Deferred();

  // Starts the event loops, before anything is served: empty, or why they could not start.
  std::string Prepare();

  // Stops starting requests, closes what is idle or half-received, then stops listening;
  // the requests being answered are answered, each with its connection then closed.
  void Shutdown();

 private:
  friend class Connections;
  friend class Connection;
  bool process_and_close_socket(socket_t sock) override;
  bool Answer(httplib::Stream& stream, bool last, bool& clientCloses);

  const ConnectionLimits limits_;
  Metrics& metrics_;
  Refuser refuse_;
  Screen screen_;
  Dispatch dispatch_;
  Connections* prepared_ = nullptr;  // made by Prepare, handed to the library's listener
  std::mutex mutex_;
  Connections* connections_ = nullptr;  // while listening
  bool stopping_ = false;
};

}  // namespace pistra::server
