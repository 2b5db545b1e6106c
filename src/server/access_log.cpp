#include "server/access_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace pistra::server {

namespace {

// Inside a quoted field: a quote or a backslash escaped, anything unprintable as \xHH, so
// that a client cannot end a field or a line early.
std::string Quoted(const std::string& text, std::size_t limit = 300) {
  std::string out;
  for (const char c : text.substr(0, limit)) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u >= 0x7F) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", u);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out.empty() ? "-" : out;
}

}  // namespace

AccessLog::AccessLog(std::ostream* out) : out_(out) {
  if (out_ == nullptr) return;
  writer_ = std::thread([this] {
    std::unique_lock lock(mutex_);
    while (!closing_) {
      wake_.wait_for(lock, std::chrono::seconds(1));
      std::string lines;
      lines.swap(gathered_);
      lock.unlock();
      if (!lines.empty()) *out_ << lines << std::flush;
      lock.lock();
    }
  });
}

AccessLog::~AccessLog() {
  if (out_ == nullptr) return;
  {
    const std::lock_guard lock(mutex_);
    closing_ = true;
  }
  wake_.notify_all();
  writer_.join();
  Flush();
}

std::string AccessLog::Line(const Entry& e, long long unixSeconds) {
  // The time is written once a second per thread, not per line.
  thread_local long long stamped = -1;
  thread_local char time[40];
  if (unixSeconds != stamped) {
    const std::time_t seconds = static_cast<std::time_t>(unixSeconds);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    std::strftime(time, sizeof time, "%d/%b/%Y:%H:%M:%S +0000", &utc);
    stamped = unixSeconds;
  }
  char status[16];
  std::snprintf(status, sizeof status, "\" %d ", e.status);
  char ms[32];
  std::snprintf(ms, sizeof ms, "\" %.1f\n", e.milliseconds);
  std::string line;
  line.reserve(160 + e.path.size() + e.userAgent.size());
  line += e.remote.empty() ? "-" : e.remote;
  line += " - - [";
  line += time;
  line += "] \"";
  line += e.method.empty() ? "-" : Quoted(e.method + ' ' + e.path + ' ' + e.version);
  line += status;
  line += e.bytes == 0 ? "-" : std::to_string(e.bytes);
  line += " \"";
  line += Quoted(e.referer);
  line += "\" \"";
  line += Quoted(e.userAgent);
  line += ms;
  return line;
}

void AccessLog::Write(const Entry& entry) {
  if (out_ == nullptr) return;
  const auto now = std::chrono::system_clock::now();
  const std::string line =
      Line(entry, std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count());
  const std::lock_guard lock(mutex_);
  gathered_ += line;
  // A flood of requests between two writes keeps no more than a few hundred KB waiting.
  if (gathered_.size() > (256u << 10)) wake_.notify_one();
}

void AccessLog::Flush() {
  if (out_ == nullptr) return;
  std::string lines;
  {
    const std::lock_guard lock(mutex_);
    lines.swap(gathered_);
  }
  if (!lines.empty()) *out_ << lines << std::flush;
}

}  // namespace pistra::server
