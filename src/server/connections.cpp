#include "server/connections.h"

#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <future>
#include <limits>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "server/metrics.h"

namespace pistra::server {

namespace asio = boost::asio;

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
thread_local bool tMayBuild = true;
thread_local bool tDeferred = false;

// One request for the library: its head, read whole by the loop, and the answer written into
// memory. Nothing here waits for the network.
class MemoryStream : public httplib::Stream {
 public:
  MemoryStream(const std::string& request, std::string& answer, const std::string& remote,
               int remotePort, int fd)
      : in_(request), out_(answer), remote_(remote), remotePort_(remotePort), fd_(fd) {}

  bool is_readable() const override { return pos_ < in_.size(); }
  bool is_writable() const override { return true; }
  ssize_t read(char* ptr, size_t size) override {
    const std::size_t count = std::min(size, in_.size() - pos_);
    std::memcpy(ptr, in_.data() + pos_, count);
    pos_ += count;
    return static_cast<ssize_t>(count);
  }
  ssize_t write(const char* ptr, size_t size) override {
    out_.append(ptr, size);
    return static_cast<ssize_t>(size);
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = remote_;
    port = remotePort_;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = "";
    port = 0;
  }
  socket_t socket() const override { return fd_; }

 private:
  const std::string& in_;
  std::size_t pos_ = 0;
  std::string& out_;
  const std::string& remote_;
  const int remotePort_;
  const int fd_;
};

// The library gives every answer without a body "Content-Length: 0". A 304 has no body, and
// its Content-Length would state the length of the body a 200 would have carried (RFC 9110,
// 8.6): a 0 there is false, and a cache could take it as the stored answer's new length.
// The answer is the tail of `out` from `from`.
void DropEmptyLengthOf304(std::string& out, std::size_t from) {
  if (std::string_view(out).substr(from).substr(0, 13) != "HTTP/1.1 304 ") return;
  const std::size_t end = out.find("\r\n\r\n", from);
  const std::size_t at = out.find("\r\nContent-Length: 0\r\n", from);
  if (at != std::string::npos && at < end) out.erase(at, std::strlen("\r\nContent-Length: 0"));
}

// The cores this process may run on (taskset, a container's cpuset), not all the machine has.
std::size_t UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
    return static_cast<std::size_t>(CPU_COUNT(&set));
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

class Connection;

// One event loop and the connections it owns; every field but `oldestWaiting` is touched on
// the loop's own thread only.
struct Loop {
  asio::io_context context{1};
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
  std::thread thread;
  std::array<char, 65536> scratch{};  // what a connection has just sent, read on this loop
  // Connections not being answered (idle, or with part of a request), longest waiting first.
  std::list<Connection*> waiting;
  // When the first of `waiting` began to wait (steady clock, nanoseconds); max when none.
  std::atomic<long long> oldestWaiting{std::numeric_limits<long long>::max()};

  void NoteOldest();
};

// The task queue the library's listener hands each accepted socket to (see
// HttpServer::process_and_close_socket), and the event loops that serve them.
class Connections : public httplib::TaskQueue {
 public:
  explicit Connections(HttpServer& server);
  ~Connections() override { shutdown(); }
  Connections(const Connections&) = delete;
  Connections& operator=(const Connections&) = delete;

  // The job only hands its socket to Add: run it on the listener's thread.
  void enqueue(std::function<void()> job) override { job(); }
  void shutdown() override;

  void BeginStop();
  void Add(socket_t fd);

  HttpServer& server;
  const ConnectionLimits limits;
  std::atomic<bool> stopping{false};
  std::atomic<std::size_t> open{0};

 private:
  bool EvictOldestWaiting();

  std::vector<std::unique_ptr<Loop>> loops_;
  std::atomic<std::size_t> next_{0};
  std::once_flag joined_;
};

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(Connections& owner, Loop& loop, asio::ip::tcp::socket socket, bool overflow)
      : owner_(owner),
        loop_(loop),
        socket_(std::move(socket)),
        timer_(loop.context),
        overflow_(overflow) {
    boost::system::error_code ec;
    const auto peer = socket_.remote_endpoint(ec);
    if (!ec) {
      remote_ = peer.address().to_string();
      remotePort_ = peer.port();
    }
    socket_.set_option(asio::ip::tcp::no_delay(true), ec);
    socket_.non_blocking(true, ec);
  }

  void Start() {
    owner_.server.metrics_.ConnectionOpened();
    Wait();
    Deadline(owner_.limits.readTimeout);
    Read();
  }

  // Closes it unless its answer is being made or sent: on a stop, or to make room.
  void CloseIfWaiting() {
    if (!busy_ && !writing_) Close(false);
  }
  // Waiting with nothing of a request: none begun, and no bytes of one arrived unread. A
  // client that has sent its request while the loop was busy elsewhere is no idle one.
  bool Idle() const {
    if (busy_ || writing_ || !in_.empty()) return false;
    boost::system::error_code ec;
    return socket_.available(ec) == 0 && !ec;
  }

 private:
  void Wait() {
    if (waiting_) return;
    loop_.waiting.push_back(this);
    at_ = std::prev(loop_.waiting.end());
    since_ = Clock::now();
    waiting_ = true;
    loop_.NoteOldest();
  }
  void StopWaiting() {
    if (!waiting_) return;
    loop_.waiting.erase(at_);
    waiting_ = false;
    loop_.NoteOldest();
  }

 public:
  Clock::time_point since() const { return since_; }

 private:
  void Deadline(std::chrono::milliseconds after) {
    timer_.expires_after(after);
    timer_.async_wait([self = shared_from_this()](const boost::system::error_code& ec) {
      if (ec || self->closed_) return;
      // Too slow to send its request, idle too long, or not taking its answer.
      if (!self->busy_) self->Close(false);
    });
  }

  // Waits until the client sends, then reads what it sent into the loop's one buffer: a
  // connection waiting for its next request holds no buffer of its own.
  void Read() {
    if (reading_ || closed_ || busy_) return;
    reading_ = true;
    socket_.async_wait(asio::ip::tcp::socket::wait_read,
                       [self = shared_from_this()](const boost::system::error_code& ec) {
                         self->reading_ = false;
                         if (self->closed_) return;
                         std::size_t n = 0;
                         boost::system::error_code error = ec;
                         if (!error)
                           n = self->socket_.read_some(asio::buffer(self->loop_.scratch), error);
                         if (error == asio::error::would_block || error == asio::error::try_again) {
                           self->Read();
                           return;
                         }
                         if (error) {
                           // The client has gone; an answer still on its way is not worth
                           // finishing.
                           if (!self->busy_) self->Close(false);
                           return;
                         }
                         if (self->in_.empty() && self->idle_) {
                           // The next request has begun: its head must be in within the read
                           // timeout.
                           self->idle_ = false;
                           self->Deadline(self->owner_.limits.readTimeout);
                         }
                         self->in_.append(self->loop_.scratch.data(), n);
                         if (self->owner_.stopping) {
                           self->Close(false);
                           return;
                         }
                         self->Process();
                       });
  }

  // Answers the requests whose heads are in, in the order they came, until one goes to the
  // builders or more bytes are needed.
  void Process() {
    while (!busy_ && !closed_ && !closeAfterWrite_) {
      const std::optional<std::size_t> end = HeadEnd(in_);
      if (!end) {
        const bool lineEnded =
            std::string_view(in_).substr(0, kMaxRequestLine + 2).find("\r\n") != std::string::npos;
        if (in_.size() > kMaxHead || (!lineEnded && in_.size() > kMaxRequestLine + 2)) {
          Early(lineEnded ? EarlyAnswer{431, "request head too large", "", true}
                          : EarlyAnswer{414, "request line too long", "", true},
                nullptr);
          break;
        }
        break;
      }
      auto [head, refusal] = ReadHead(in_);
      if (!head) {
        Early(EarlyAnswer{refusal.status, refusal.text, "", true}, nullptr);
        break;
      }
      std::optional<EarlyAnswer> early = owner_.server.screen_(*head);
      const bool body = head->chunked || head->bodyLength > 0;
      if (!early && head->chunked) {
        early = EarlyAnswer{400, "a request body in chunks is not read here", "", true};
      } else if (body && !head->chunked && head->bodyLength > kMaxBody) {
        early = EarlyAnswer{413, "a request body of more than 64 KB", "", true};
      }
      if (early && (early->close || head->chunked)) {
        early->close = true;
        Early(*early, &*head);
        break;
      }
      const std::size_t length = head->length + head->bodyLength;
      if (in_.size() < length) break;  // the body is read away as it comes
      const bool last = owner_.stopping || overflow_ || served_ + 1 >= owner_.limits.keepAliveMax;
      if (early) {
        early->close = early->close || last;
        in_.erase(0, length);
        Early(*early, &*head);
        continue;
      }
      head->Remove("Content-Length");
      std::string request = head->Text();
      in_.erase(0, length);
      StopWaiting();
      ++served_;
      // Answered here, written straight after the answers before it, unless its route must
      // build (a picture not in the answer cache, any route of the core's): that one goes to
      // a builder whole, and what was written for it here is dropped.
      const std::size_t from = out_.size();
      tMayBuild = false;
      tDeferred = false;
      const bool close = Answer(request, last, out_, from);
      tMayBuild = true;
      if (tDeferred) {
        tDeferred = false;
        out_.resize(from);
        Build(std::move(request), last, *head);
        break;
      }
      if (close) closeAfterWrite_ = true;
    }
    Write();
    if (!writing_ && !busy_ && !closed_ && !closeAfterWrite_) Read();
  }

  // The library's answer to one request, appended to `out` (of `from` bytes before it); true
  // when the connection is to close.
  bool Answer(const std::string& request, bool last, std::string& out, std::size_t from) const {
    MemoryStream stream(request, out, remote_, remotePort_, socket_fd());
    tCloseAfter = false;
    bool clientCloses = false;
    const bool answered = owner_.server.Answer(stream, last, clientCloses);
    DropEmptyLengthOf304(out, from);
    return !answered || last || clientCloses || tCloseAfter;
  }
  int socket_fd() const { return const_cast<asio::ip::tcp::socket&>(socket_).native_handle(); }

  void Build(std::string request, bool last, const RequestHead& head) {
    busy_ = true;
    timer_.cancel();
    auto self = shared_from_this();
    auto work = asio::make_work_guard(loop_.context);
    // The connection goes back to its loop with the answer: the builder keeps no hold on it.
    // Were its last hold let go here after the work guard, the loop could end and its
    // context be gone at shutdown before the connection's timer and socket were closed.
    auto job = [self, work, request = std::move(request), last]() mutable {
      auto answer = std::make_shared<std::string>();
      const bool close = self->Answer(request, last, *answer, 0);
      asio::io_context& context = self->loop_.context;
      asio::post(context, [self = std::move(self), answer, close] { self->Built(*answer, close); });
    };
    if (!owner_.server.dispatch_(std::move(job))) {
      busy_ = false;
      Early(EarlyAnswer{503, "every drawing builder is busy: try again in a second", "", last, 1},
            &head);
    }
  }

  void Built(std::string& answer, bool close) {
    busy_ = false;
    if (closed_) return;
    if (out_.empty()) {
      out_.swap(answer);
    } else {
      out_ += answer;
    }
    if (close || owner_.stopping) closeAfterWrite_ = true;
    Process();
  }

  // After an answer has gone: waiting for the next request (idle, for the keep-alive time) or
  // for the rest of one already begun (the read timeout).
  void Rest() {
    Wait();
    idle_ = in_.empty();
    Deadline(idle_ ? owner_.limits.keepAlive : owner_.limits.readTimeout);
    Process();
  }

  void Early(const EarlyAnswer& answer, const RequestHead* head) {
    out_ += owner_.server.refuse_(answer, head, remote_);
    if (answer.close) closeAfterWrite_ = true;
  }

  void Write() {
    if (writing_ || closed_) return;
    if (out_.empty()) {
      if (closeAfterWrite_) Close(true);
      return;
    }
    writing_ = true;
    sending_.swap(out_);
    out_.clear();
    StopWaiting();
    Deadline(owner_.limits.writeTimeout);
    asio::async_write(
        socket_, asio::buffer(sending_),
        [self = shared_from_this()](const boost::system::error_code& ec, std::size_t) {
          self->writing_ = false;
          self->sending_.clear();
          if (self->closed_) return;
          if (ec) {
            self->Close(false);
            return;
          }
          if (!self->out_.empty()) {
            self->Write();
            return;
          }
          if (self->closeAfterWrite_ || (self->owner_.stopping && !self->busy_)) {
            self->Close(true);
            return;
          }
          if (!self->busy_) self->Rest();
        });
  }

  // Closes the connection and frees its place. After an answer, the bytes the client still
  // sends are read away for a moment, so that the kernel does not reset the connection before
  // the client has read that answer.
  void Close(bool answered) {
    if (closed_) return;
    closed_ = true;
    StopWaiting();
    timer_.cancel();
    const int fd = socket_.native_handle();
    if (answered) {
      ::shutdown(fd, SHUT_WR);
      char sink[4096];
      for (int i = 0; i < 16 && ::recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0; ++i) {
      }
    } else {
      ::shutdown(fd, SHUT_RDWR);
    }
    boost::system::error_code ec;
    socket_.close(ec);
    --owner_.open;
    owner_.server.metrics_.ConnectionClosed();
  }

  Connections& owner_;
  Loop& loop_;
  asio::ip::tcp::socket socket_;
  asio::steady_timer timer_;
  const bool overflow_;  // let in beyond the bound: closed after one answer
  std::string remote_;
  int remotePort_ = 0;
  std::string in_;       // received, not yet answered
  std::string out_;      // answers to send
  std::string sending_;  // answers being sent
  std::size_t served_ = 0;
  bool reading_ = false, writing_ = false, busy_ = false, closed_ = false;
  bool closeAfterWrite_ = false;
  bool idle_ = false;  // between requests, with nothing of the next received
  bool waiting_ = false;
  std::list<Connection*>::iterator at_;
  Clock::time_point since_{};
};

void Loop::NoteOldest() {
  oldestWaiting = waiting.empty() ? std::numeric_limits<long long>::max()
                                  : waiting.front()->since().time_since_epoch().count();
}

Connections::Connections(HttpServer& s) : server(s), limits(s.limits_) {
  const std::size_t count = limits.loops > 0 ? limits.loops : UsableCores();
  for (std::size_t i = 0; i < count; ++i) {
    auto loop = std::make_unique<Loop>();
    loop->work.emplace(asio::make_work_guard(loop->context));
    Loop* l = loop.get();
    loops_.push_back(std::move(loop));
    try {
      l->thread = std::thread([l] { l->context.run(); });
    } catch (...) {
      // No thread, no serving: the loops started so far end before the error is told.
      for (const auto& started : loops_) {
        started->work.reset();
        if (started->thread.joinable()) started->thread.join();
      }
      throw;
    }
  }
}

void Connections::BeginStop() {
  if (stopping.exchange(true)) return;
  for (const auto& loop : loops_) {
    Loop* l = loop.get();
    asio::post(l->context, [l] {
      const std::vector<Connection*> waiting(l->waiting.begin(), l->waiting.end());
      for (Connection* c : waiting)
        c->CloseIfWaiting();
    });
  }
}

void Connections::shutdown() {
  BeginStop();
  std::call_once(joined_, [this] {
    for (const auto& loop : loops_)
      asio::post(loop->context, [l = loop.get()] { l->work.reset(); });
    for (const auto& loop : loops_) {
      if (loop->thread.joinable()) loop->thread.join();
    }
  });
}

// Makes room for one more: the connection that has waited longest for a request gives up
// its place. False when every connection is being answered.
bool Connections::EvictOldestWaiting() {
  Loop* oldest = nullptr;
  for (const auto& loop : loops_) {
    if (loop->oldestWaiting == std::numeric_limits<long long>::max()) continue;
    if (oldest == nullptr || loop->oldestWaiting < oldest->oldestWaiting) oldest = loop.get();
  }
  if (oldest == nullptr) return false;
  std::promise<bool> evicted;
  std::future<bool> done = evicted.get_future();
  asio::post(oldest->context, [oldest, &evicted] {
    bool any = false;
    // The longest idle gives up its place; one whose request has come is answered.
    for (Connection* c : oldest->waiting) {
      if (!c->Idle()) continue;
      c->CloseIfWaiting();
      any = true;
      break;
    }
    evicted.set_value(any);
  });
  return done.get();
}

void Connections::Add(socket_t fd) {
  if (stopping) {
    ::close(fd);
    return;
  }
  bool overflow = false;
  if (open >= limits.maxConnections) overflow = !EvictOldestWaiting();
  ++open;
  Loop& loop = *loops_[next_++ % loops_.size()];
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  const auto protocol = address.ss_family == AF_INET6 ? asio::ip::tcp::v6() : asio::ip::tcp::v4();
  asio::post(loop.context, [this, &loop, fd, protocol, overflow] {
    asio::ip::tcp::socket socket(loop.context);
    boost::system::error_code ec;
    socket.assign(protocol, fd, ec);
    if (ec) {
      ::close(fd);
      --open;
      return;
    }
    auto c = std::make_shared<Connection>(*this, loop, std::move(socket), overflow);
    if (stopping) {
      server.metrics_.ConnectionOpened();
      c->CloseIfWaiting();
      return;
    }
    c->Start();
  });
}

HttpServer::HttpServer(ConnectionLimits limits, Metrics& metrics, Refuser refuse, Screen screen,
                       Dispatch dispatch)
    : limits_(limits),
      metrics_(metrics),
      refuse_(std::move(refuse)),
      screen_(std::move(screen)),
      dispatch_(std::move(dispatch)) {
  new_task_queue = [this]() -> httplib::TaskQueue* {
    Connections* connections = nullptr;
    {
      const std::lock_guard lock(mutex_);
      connections = std::exchange(prepared_, nullptr);
    }
    if (connections == nullptr) connections = new Connections(*this);
    const std::lock_guard lock(mutex_);
    connections_ = connections;
    if (stopping_) connections->BeginStop();
    return connections;
  };
}

HttpServer::~HttpServer() {
  delete prepared_;
}

std::string HttpServer::Prepare() {
  try {
    auto* connections = new Connections(*this);
    const std::lock_guard lock(mutex_);
    delete prepared_;
    prepared_ = connections;
    return {};
  } catch (const std::system_error& error) {
    return std::string("cannot start its event loops: ") + error.what();
  }
}

void HttpServer::CloseAfterThisAnswer() {
  tCloseAfter = true;
}

bool HttpServer::MayBuild() {
  return tMayBuild;
}

void HttpServer::DeferToBuilders() {
  tDeferred = true;
}

bool HttpServer::Deferred() {
  return tDeferred;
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
