#pragma once
// The connections of pistra-server. cpp-httplib reads each request and writes its answer;
// what happens between requests is ours: one thread waits on every connection that has no
// whole request head yet, and a request goes to a worker only once its head is in. So a
// client that sends slowly holds no worker; a request head must arrive whole within the read
// timeout, however it is cut into pieces; requests sent one after another without waiting
// (pipelined) are answered in order; and stopping closes every connection that is not in
// the middle of a request at once.

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace pistra::server {

class Metrics;
class Connections;

struct ConnectionLimits {
  std::size_t maxConnections = 128;  // open at once; more wait in the kernel's queue
  std::chrono::milliseconds readTimeout{5000};  // for a whole request head, and its body
  std::chrono::milliseconds writeTimeout{10000};
  std::chrono::milliseconds keepAlive{5000};  // an idle connection is closed after this
  std::size_t keepAliveMax = 1000;            // requests on one connection
};

// The answer to a head that outgrew its limits (414, 431): the whole bytes to send, headers
// and body; the connection is then closed.
using Refuser = std::function<std::string(int status, const std::string& remoteAddress)>;

class HttpServer : public httplib::Server {
 public:
  HttpServer(ConnectionLimits limits, Metrics& metrics, Refuser refuse);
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
  std::mutex mutex_;
  Connections* connections_ = nullptr;  // while listening
  bool stopping_ = false;
};

}  // namespace pistra::server
