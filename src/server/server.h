#pragma once
// pistra-server's HTTP side: the routes of the API over the catalogue's jobs, and the one
// policy that wraps every answer (limits, security headers, timeouts, bounded connections,
// metrics and the request log). Sockets, threads and HTTP parsing stay in cpp-httplib.

#include <chrono>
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
  int threads = 2;                      // drawings built at once
  int maxConnections = 128;             // connections served at once; more wait to be accepted
  std::optional<std::string> cors;      // the one origin allowed to read answers from a page
  std::chrono::seconds readTimeout{5};  // a client slower than this to send is dropped
  std::chrono::seconds writeTimeout{10};
  std::chrono::seconds keepAlive{5};  // an idle connection is closed after this
  std::ostream* log = nullptr;        // one line per request; none when null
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

  // Binds the listening socket; false when the address cannot be bound.
  bool Bind();
  // The port bound (the free one chosen for port 0).
  int port() const;
  // Serves until Stop; then stops accepting, answers the requests in flight and returns.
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
