#include "server/access_log.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace pistra::server {

namespace {

// Inside a quoted field: a quote or a backslash escaped, anything unprintable as \xHH, so
// that a client cannot end a field or a line early.
void AppendQuoted(std::string& out, std::string_view text, std::size_t limit = 300) {
  if (text.empty()) {
    out += '-';
    return;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : text.substr(0, limit)) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u >= 0x7F) {
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
}

void AppendNumber(std::string& out, unsigned long long value) {
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, ec == std::errc{} ? end : digits);
}

}  // namespace

AccessLog::AccessLog(std::ostream* out) : out_(out) {
  if (out_ == nullptr) return;
  gathered_.reserve(kWakeAt * 2);
  writer_ = std::thread([this] {
    // Two buffers in turn, each keeping its memory: lines are gathered in one while the other
    // is written.
    std::string lines;
    lines.reserve(kWakeAt * 2);
    std::unique_lock lock(mutex_);
    while (!closing_) {
      wake_.wait_for(lock, std::chrono::seconds(1));
      lines.swap(gathered_);
      woken_ = false;
      lock.unlock();
      if (!lines.empty()) *out_ << lines << std::flush;
      lines.clear();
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
  std::string line;
  AppendLine(line, e, unixSeconds);
  return line;
}

void AccessLog::AppendLine(std::string& line, const Entry& e, long long unixSeconds) {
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
  line += e.remote.empty() ? std::string_view("-") : e.remote;
  line += " - - [";
  line += time;
  line += "] \"";
  if (e.method.empty()) {
    line += '-';
  } else {
    AppendQuoted(line, e.method);
    line += ' ';
    AppendQuoted(line, e.path);
    line += ' ';
    AppendQuoted(line, e.version);
  }
  line += "\" ";
  AppendNumber(line, static_cast<unsigned long long>(std::max(0, e.status)));
  line += ' ';
  if (e.bytes == 0) {
    line += '-';
  } else {
    AppendNumber(line, e.bytes);
  }
  line += " \"";
  AppendQuoted(line, e.referer);
  line += "\" \"";
  AppendQuoted(line, e.userAgent);
  line += "\" ";
  // Tenths of a millisecond, rounded.
  const auto tenths = static_cast<unsigned long long>(std::max(0.0, e.milliseconds) * 10 + 0.5);
  AppendNumber(line, tenths / 10);
  line += '.';
  line += static_cast<char>('0' + tenths % 10);
  line += '\n';
}

void AccessLog::Write(const Entry& entry) {
  if (out_ == nullptr) return;
  const auto now = std::chrono::system_clock::now();
  thread_local std::string line;  // keeps its memory from one request to the next
  line.clear();
  AppendLine(line, entry,
             std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count());
  bool wake = false;
  {
    const std::lock_guard lock(mutex_);
    gathered_ += line;
    // A flood of requests between two writes keeps no more than a few hundred KB waiting;
    // the writer is woken once for it, not by every line after.
    wake = !woken_ && gathered_.size() > kWakeAt;
    woken_ = woken_ || wake;
  }
  if (wake) wake_.notify_one();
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
