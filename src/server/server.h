#pragma once
// pistra-server's HTTP side: the routes of the API over the catalogue's jobs, and the one
// policy that wraps every answer (limits, security headers, timeouts, bounded connections,
// metrics and the request log). HTTP parsing stays in cpp-httplib; the connections between
// requests are kept by HttpServer (connections.h).

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

namespace pistra::server {

struct ServerOptions {
  std::filesystem::path data;  // the catalogue's folder
  std::string host = "127.0.0.1";
  int port = 8080;                      // 0: any free port (see Server::port)
  int threads = 2;  // builders: pictures, models and datasheets built at once
  // Drawings waiting for a builder; more are answered 503 with Retry-After. Below 0: eight
  // per builder.
  int maxWaiting = -1;
  // Connections kept open at once, served by event loops (one per core): each costs a socket
  // and a few kilobytes, no thread. A new client beyond them takes the place of the connection
  // that has waited longest for its next request; when every one is being answered, it is
  // still answered, and its connection closed after that answer.
  int maxConnections = 10000;
  std::optional<std::string> cors;      // the one origin allowed to read answers from a page
  // A client that has not sent a whole request head (and its body) this long after it began
  // is dropped, however it spreads the bytes out.
  std::chrono::seconds readTimeout{5};
  std::chrono::seconds writeTimeout{10};
  std::chrono::seconds keepAlive{5};  // an idle connection is closed after this
  // The access log, one line per answer (AccessLog); none when null.
  std::ostream* log = nullptr;
  // Bytes of finished answers (drawings, models, datasheets) kept to be sent again; 0 keeps
  // none.
  std::size_t cacheBytes = 256u << 20;
  // How soon a data file changed on disk is seen: the catalogue is read once and looked at
  // again when a request comes this long after the last look.
  std::chrono::milliseconds catalogueRefresh{1000};
};

class Server {
 public:
  explicit Server(ServerOptions options);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Raises the DataError of a catalogue that cannot be served: a main file missing or
  // unreadable, or no such folder.
  void CheckCatalogue() const;
  // Binds the listening socket; false when the address cannot be bound.
  bool Bind();
  // Why Bind failed, for instance "address already in use".
  std::string BindError() const;
  // The port bound (the free one chosen for port 0).
  int port() const;
  // Serves until Stop; then stops accepting, answers the requests in flight, closes every
  // other connection and returns.
  void Run();
  // True while Run accepts connections.
  bool Running() const;
  // Safe from any thread (not from a signal handler). A Stop before Run has begun is lost.
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pistra::server
