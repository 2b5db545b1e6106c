#include "server/connections.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/metrics.h"

namespace pistra::server {

namespace {

using Clock = std::chrono::steady_clock;

// A head that has not ended within kMaxHead bytes is refused as it arrives (431), as is a
// first line that has not ended within kMaxRequestLine (414): neither would ever be read
// whole. A head that has ended is read by ReadHead, which keeps the same limits.
static_assert(kMaxRequestLine <= CPPHTTPLIB_REQUEST_URI_MAX_LENGTH);
static_assert(kMaxHeaderLine <= CPPHTTPLIB_HEADER_MAX_LENGTH);

// Bytes of a body read away from a request whose route takes none; a longer one is refused
// (413) and its connection closed.
constexpr std::size_t kMaxBody = 64 * 1024;

thread_local bool tCloseAfter = false;

struct Connection {
  explicit Connection(socket_t s) : fd(s) {}
  socket_t fd;
  std::string buffer;  // bytes received and not yet read by the library, from `pos` on
  std::size_t pos = 0;
  Clock::time_point deadline;
  bool idle = false;  // between requests, with nothing of the next one received
  std::size_t served = 0;

  std::string_view Pending() const { return std::string_view(buffer).substr(pos); }
  void Compact() {
    buffer.erase(0, pos);
    pos = 0;
  }
  bool HeadIn() const { return HeadEnd(Pending()).has_value(); }
};

// Waits until `fd` is ready for `events` or `until` has passed.
bool WaitFor(socket_t fd, short events, Clock::time_point until) {
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() < 0) return false;
    pollfd p{fd, events, 0};
    const int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count() + 1, 60000)));
    if (n > 0) return (p.revents & (events | POLLHUP | POLLERR)) != 0;
    if (n < 0 && errno != EINTR) return false;
  }
}

void Address(const sockaddr_storage& address, std::string& ip, int& port) {
  char text[INET6_ADDRSTRLEN] = "";
  if (address.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
    ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    port = ntohs(v4->sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
    ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    port = ntohs(v6->sin6_port);
  }
  ip = text;
}

// One request's view of its connection for the library: first the bytes already received,
// then the socket, everything to arrive by `readBy`. Bytes read past the request stay in the
// connection's buffer for the next one.
class ConnectionStream : public httplib::Stream {
 public:
  ConnectionStream(Connection& c, Clock::time_point readBy, std::chrono::milliseconds write)
      : c_(c), readBy_(readBy), write_(write) {}

  bool is_readable() const override {
    if (c_.pos < c_.buffer.size()) return true;
    return const_cast<ConnectionStream*>(this)->Flush() && WaitFor(c_.fd, POLLIN, readBy_);
  }
  bool is_writable() const override { return WaitFor(c_.fd, POLLOUT, Clock::now() + write_); }

  ssize_t read(char* ptr, size_t size) override {
    if (c_.pos == c_.buffer.size()) {
      c_.buffer.clear();
      c_.pos = 0;
      if (!Flush() || !WaitFor(c_.fd, POLLIN, readBy_)) return -1;
      char chunk[16384];
      const ssize_t n = ::recv(c_.fd, chunk, sizeof chunk, MSG_DONTWAIT);
      if (n <= 0) return n == 0 ? 0 : -1;
      c_.buffer.assign(chunk, static_cast<std::size_t>(n));
    }
    const std::size_t count = std::min(size, c_.buffer.size() - c_.pos);
    std::memcpy(ptr, c_.buffer.data() + c_.pos, count);
    c_.pos += count;
    return static_cast<ssize_t>(count);
  }

  // The library writes an answer's head and its body apart. Held here and sent together, a
  // replica that dies between the two cannot leave the front holding a head it has already
  // passed on to its client with no body to follow: either nothing of the answer left this
  // process, and the front asks another replica, or the whole of a small answer did.
  ssize_t write(const char* ptr, size_t size) override {
    out_.append(ptr, size);
    return static_cast<ssize_t>(size);
  }

  // Sends what the library has written; false when the client stopped taking it.
  bool Flush() {
    DropEmptyLengthOf304();
    std::size_t sent = 0;
    while (sent < out_.size()) {
      if (!is_writable()) return false;
      const ssize_t n =
          ::send(c_.fd, out_.data() + sent, out_.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    out_.clear();
    return true;
  }

  // Sends an answer of our own, whole.
  bool Send(const std::string& bytes) {
    out_ += bytes;
    return Flush();
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(c_.fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      Address(address, ip, port);
    }
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(c_.fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      Address(address, ip, port);
    }
  }
  socket_t socket() const override { return c_.fd; }

 private:
  // The library gives every answer without a body "Content-Length: 0". A 304 has no body, and
  // its Content-Length would state the length of the body a 200 would have carried (RFC 9110,
  // 8.6): a 0 there is false, and a cache could take it as the stored answer's new length.
  void DropEmptyLengthOf304() {
    if (!out_.starts_with("HTTP/1.1 304 ")) return;
    const std::size_t end = out_.find("\r\n\r\n");
    const std::size_t at = out_.find("\r\nContent-Length: 0\r\n");
    if (at != std::string::npos && at < end) out_.erase(at, std::strlen("\r\nContent-Length: 0"));
  }

  Connection& c_;
  const Clock::time_point readBy_;
  const std::chrono::milliseconds write_;
  std::string out_;
};

}  // namespace

// The library's task queue for one run of the listener: it hands each accepted socket here
// (see HttpServer::process_and_close_socket) and asks it to shut down when listening ends.
class Connections : public httplib::TaskQueue {
 public:
  explicit Connections(HttpServer& server) : server_(server), limits_(server.limits_) {
    if (::pipe2(wake_, O_NONBLOCK | O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
    poller_ = std::thread([this] { Poll(); });
    const std::size_t workers = std::max<std::size_t>(1, limits_.maxConnections);
    for (std::size_t i = 0; i < workers; ++i)
      workers_.emplace_back([this] { Work(); });
  }
  ~Connections() override {
    {
      const std::lock_guard lock(server_.mutex_);
      if (server_.connections_ == this) server_.connections_ = nullptr;
    }
    shutdown();
    for (const int fd : wake_) {
      if (fd >= 0) ::close(fd);
    }
  }
  Connections(const Connections&) = delete;
  Connections& operator=(const Connections&) = delete;

  // The job only hands its socket to Add: run it on the listener's thread.
  void enqueue(std::function<void()> job) override { job(); }

  void shutdown() override {
    BeginStop();
    if (poller_.joinable()) poller_.join();
    for (std::thread& t : workers_) {
      if (t.joinable()) t.join();
    }
  }

  // No request is started from now on; the poller closes what waits, and what is queued for
  // a worker is closed here.
  void BeginStop() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
      for (auto& c : ready_)
        CloseLocked(*c, false);
      ready_.clear();
    }
    Wake();
    work_.notify_all();
    room_.notify_all();
  }

  // A socket just accepted. When every place is taken, the oldest connection that waits for
  // a request gives up its place; when none waits, the listener waits (and new clients with
  // it, in the kernel's queue) until a request has been answered.
  void Add(socket_t fd) {
    std::unique_lock lock(mutex_);
    if (open_ >= limits_.maxConnections && !stopping_) {
      wantRoom_ = true;
      Wake();
      room_.wait(lock, [this] { return stopping_ || open_ < limits_.maxConnections; });
      wantRoom_ = false;
    }
    if (stopping_) {
      ::close(fd);
      return;
    }
    ++open_;
    server_.metrics_.ConnectionOpened();
    auto c = std::make_unique<Connection>(fd);
    c->deadline = Clock::now() + limits_.readTimeout;
    waiting_.push_back(std::move(c));
    Wake();
  }

 private:
  using List = std::list<std::unique_ptr<Connection>>;

  void Wake() const {
    if (wake_[1] >= 0) (void)!::write(wake_[1], "x", 1);
  }

  // Closes `c` and frees its place. After an answer, the bytes the client still sends are
  // read away for a moment, so that the kernel does not reset the connection before the
  // client has read that answer.
  void CloseLocked(Connection& c, bool answered) {
    if (answered) {
      ::shutdown(c.fd, SHUT_WR);
      char sink[4096];
      for (int i = 0; i < 16 && ::recv(c.fd, sink, sizeof sink, MSG_DONTWAIT) > 0; ++i) {
      }
    } else {
      ::shutdown(c.fd, SHUT_RDWR);
    }
    ::close(c.fd);
    c.fd = -1;
    --open_;
    server_.metrics_.ConnectionClosed();
    room_.notify_all();
  }

  // The one thread that waits on every connection without a whole request head.
  void Poll() {
    std::vector<pollfd> fds;
    std::vector<List::iterator> polled;
    std::unique_lock lock(mutex_);
    while (!stopping_) {
      const auto now = Clock::now();
      while (wantRoom_ && open_ >= limits_.maxConnections && !waiting_.empty()) {
        CloseLocked(*waiting_.front(), false);
        waiting_.pop_front();
      }
      for (auto it = waiting_.begin(); it != waiting_.end();) {
        if ((*it)->deadline > now) {
          ++it;
          continue;
        }
        CloseLocked(**it, false);  // too slow to send its request, or idle too long
        it = waiting_.erase(it);
      }
      fds.assign(1, pollfd{wake_[0], POLLIN, 0});
      polled.clear();
      auto next = now + std::chrono::seconds(1);
      for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
        fds.push_back(pollfd{(*it)->fd, POLLIN, 0});
        polled.push_back(it);
        next = std::min(next, (*it)->deadline);
      }
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now);
      lock.unlock();
      (void)::poll(fds.data(), fds.size(),
                   static_cast<int>(std::max<long long>(0, wait.count()) + 1));
      lock.lock();
      char drained[64];
      while (::read(wake_[0], drained, sizeof drained) > 0) {
      }
      if (stopping_) break;
      // Only this thread takes connections out of `waiting_`: the iterators are still good.
      for (std::size_t i = 1; i < fds.size(); ++i) {
        if (fds[i].revents == 0) continue;
        const List::iterator it = polled[i - 1];
        switch (Receive(**it)) {
          case Received::More:
            break;
          case Received::Head:
            ready_.push_back(std::move(*it));
            waiting_.erase(it);
            work_.notify_one();
            break;
          case Received::Closed:
            CloseLocked(**it, false);
            waiting_.erase(it);
            break;
          case Received::TooLong:
            Refuse(**it);
            waiting_.erase(it);
            break;
        }
      }
    }
    for (auto& c : waiting_)
      CloseLocked(*c, false);
    waiting_.clear();
  }

  enum class Received { More, Head, Closed, TooLong };

  Received Receive(Connection& c) const {
    char chunk[16384];
    const ssize_t n = ::recv(c.fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n == 0) return Received::Closed;
    if (n < 0) {
      return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? Received::More
                                                                       : Received::Closed;
    }
    if (c.idle) {
      // The next request has begun: its head must be in within the read timeout.
      c.idle = false;
      c.deadline = Clock::now() + limits_.readTimeout;
    }
    c.buffer.append(chunk, static_cast<std::size_t>(n));
    if (c.HeadIn()) return Received::Head;
    const std::string_view pending = c.Pending();
    const bool lineEnded = pending.substr(0, kMaxRequestLine + 2).find("\r\n") != pending.npos;
    if (pending.size() > kMaxHead || (!lineEnded && pending.size() > kMaxRequestLine + 2)) {
      return Received::TooLong;
    }
    return Received::More;
  }

  // A head that outgrew its limits is answered here: it would never reach the library whole.
  void Refuse(Connection& c) {
    const bool lineEnded =
        c.Pending().substr(0, kMaxRequestLine + 2).find("\r\n") != std::string_view::npos;
    std::string remote;
    int port = 0;
    ConnectionStream(c, Clock::now(), limits_.writeTimeout).get_remote_ip_and_port(remote, port);
    const EarlyAnswer refusal = lineEnded ? EarlyAnswer{431, "request head too large", "", true}
                                          : EarlyAnswer{414, "request line too long", "", true};
    const std::string answer = server_.refuse_(refusal, nullptr, remote);
    (void)::send(c.fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    CloseLocked(c, true);
  }

  void Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      work_.wait(lock, [this] { return stopping_ || !ready_.empty(); });
      if (stopping_) return;
      std::unique_ptr<Connection> c = std::move(ready_.front());
      ready_.pop_front();
      lock.unlock();
      const bool keep = Serve(*c);
      lock.lock();
      if (keep && !stopping_) {
        waiting_.push_back(std::move(c));
        Wake();
      } else {
        CloseLocked(*c, true);
      }
    }
  }

  // Answers the requests whose heads are in, in the order they came; true when the
  // connection waits for the next one.
  bool Serve(Connection& c) {
    for (;;) {
      ConnectionStream stream(c, Clock::now() + limits_.readTimeout, limits_.writeTimeout);
      const bool last = stopping_ || c.served + 1 >= limits_.keepAliveMax;
      switch (Frame(c, stream)) {
        case Framed::Answer:
          break;
        case Framed::Answered:
          ++c.served;
          if (last || stopping_) return false;
          c.Compact();
          if (!c.HeadIn()) {
            c.idle = c.buffer.empty();
            c.deadline = Clock::now() + (c.idle ? limits_.keepAlive : limits_.readTimeout);
            return true;
          }
          continue;
        case Framed::Closed:
          return false;
      }
      tCloseAfter = false;
      bool clientCloses = false;
      const bool answered = server_.Answer(stream, last, clientCloses);
      const bool written = stream.Flush() && answered;
      ++c.served;
      if (!written || last || clientCloses || tCloseAfter || stopping_) return false;
      c.Compact();
      if (!c.HeadIn()) {
        c.idle = c.buffer.empty();
        c.deadline = Clock::now() + (c.idle ? limits_.keepAlive : limits_.readTimeout);
        return true;
      }
    }
  }

  enum class Framed { Answer, Answered, Closed };

  // Reads the head of the next request (whole in the buffer) and settles where the request
  // ends: Answer when the library is to answer it, its head (changed by the policy, without
  // a body) at the start of the buffer; Answered when it was answered here and the connection
  // goes on; Closed when it was refused and the connection is to be closed.
  Framed Frame(Connection& c, ConnectionStream& stream) {
    c.Compact();
    auto [head, refusal] = ReadHead(c.buffer);
    if (!head)
      return Early(c, stream, EarlyAnswer{refusal.status, refusal.text, "", true}, nullptr);
    std::optional<EarlyAnswer> early = server_.screen_(*head);
    const bool body = head->chunked || head->bodyLength > 0;
    if (!early && head->chunked) {
      early = EarlyAnswer{400, "a request body in chunks is not read here", "", true};
    } else if (body && !head->chunked && head->bodyLength > kMaxBody) {
      early = EarlyAnswer{413, "a request body of more than 64 KB", "", true};
    }
    // A body is read away, unless the connection ends anyway: then the client's bytes are
    // never looked at again.
    if (early && early->close) return Early(c, stream, *early, &*head);
    if (body && (head->chunked || !ReadAway(c, head->length, head->bodyLength))) {
      if (early) early->close = true;
      return early ? Early(c, stream, *early, &*head) : Framed::Closed;
    }
    if (early) return Early(c, stream, *early, &*head);
    head->Remove("Content-Length");
    c.buffer.replace(0, head->length + head->bodyLength, head->Text());
    return Framed::Answer;
  }

  Framed Early(Connection& c, ConnectionStream& stream, const EarlyAnswer& answer,
               const RequestHead* head) {
    std::string remote;
    int port = 0;
    stream.get_remote_ip_and_port(remote, port);
    const bool sent = stream.Send(server_.refuse_(answer, head, remote));
    if (!sent || answer.close) return Framed::Closed;
    c.buffer.erase(0, head->length + head->bodyLength);
    return Framed::Answered;
  }

  // Waits for `length` bytes of body after the head's `headLength`, within the read timeout;
  // false when they did not come, or the server is stopping: a client trickling a body is let
  // go at once then.
  bool ReadAway(Connection& c, std::size_t headLength, std::size_t length) {
    const auto until = Clock::now() + limits_.readTimeout;
    while (c.buffer.size() < headLength + length) {
      if (stopping_) return false;
      const auto slice = std::min(until, Clock::now() + std::chrono::milliseconds(100));
      if (!WaitFor(c.fd, POLLIN, slice)) {
        if (Clock::now() >= until) return false;
        continue;
      }
      char chunk[16384];
      const ssize_t n = ::recv(c.fd, chunk, sizeof chunk, MSG_DONTWAIT);
      if (n == 0) return false;
      if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
        return false;
      }
      c.buffer.append(chunk, static_cast<std::size_t>(n));
    }
    return true;
  }

  HttpServer& server_;
  const ConnectionLimits limits_;
  int wake_[2] = {-1, -1};
  std::mutex mutex_;
  std::condition_variable work_, room_;
  List waiting_;  // without a whole request head, oldest first
  List ready_;    // with a whole head, for the next free worker
  std::size_t open_ = 0;
  bool wantRoom_ = false;
  std::atomic<bool> stopping_{false};
  std::thread poller_;
  std::vector<std::thread> workers_;
};

HttpServer::HttpServer(ConnectionLimits limits, Metrics& metrics, Refuser refuse, Screen screen)
    : limits_(limits), metrics_(metrics), refuse_(std::move(refuse)), screen_(std::move(screen)) {
  new_task_queue = [this]() -> httplib::TaskQueue* {
    auto* connections = new Connections(*this);
    const std::lock_guard lock(mutex_);
    connections_ = connections;
    if (stopping_) connections->BeginStop();
    return connections;
  };
}

HttpServer::~HttpServer() = default;

void HttpServer::CloseAfterThisAnswer() {
  tCloseAfter = true;
}

void HttpServer::Shutdown() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    if (connections_ != nullptr) connections_->BeginStop();
  }
  stop();
}

bool HttpServer::process_and_close_socket(socket_t sock) {
  Connections* connections = nullptr;
  {
    const std::lock_guard lock(mutex_);
    connections = stopping_ ? nullptr : connections_;
  }
  if (connections == nullptr) {
    ::close(sock);
    return false;
  }
  connections->Add(sock);
  return true;
}

bool HttpServer::Answer(httplib::Stream& stream, bool last, bool& clientCloses) {
  return process_request(stream, last, clientCloses, nullptr);
}

}  // namespace pistra::server
