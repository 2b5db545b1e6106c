#pragma once
// The access log: one line per answer in the Combined Log Format, with the answer's
// milliseconds added at the end. Lines are gathered in memory and written in one piece every
// second and when the log is closed, so a request costs the log a line's formatting and a
// short lock, never a write to a file or a terminal.

#include <condition_variable>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>

namespace pistra::server {

class AccessLog {
 public:
  // Writes to `out`; with null, logs nothing (and costs nothing).
  explicit AccessLog(std::ostream* out);
  ~AccessLog();  // writes what is gathered
  AccessLog(const AccessLog&) = delete;
  AccessLog& operator=(const AccessLog&) = delete;

  bool On() const { return out_ != nullptr; }

  struct Entry {
    std::string_view remote, method, path, version, referer, userAgent;
    int status = 0;
    std::size_t bytes = 0;  // of the body sent
    double milliseconds = 0;
  };
  // One line for `entry`, stamped now.
  void Write(const Entry& entry);
  // Writes what is gathered now.
  void Flush();

  // The line as written, with its time given (for the tests of the format).
  static std::string Line(const Entry& entry, long long unixSeconds);

 private:
  static constexpr std::size_t kWakeAt = 256u << 10;
  static void AppendLine(std::string& line, const Entry& entry, long long unixSeconds);

  std::ostream* const out_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::string gathered_;
  bool closing_ = false;
  bool woken_ = false;  // the writer has been woken for a full buffer
  std::thread writer_;
};

}  // namespace pistra::server
