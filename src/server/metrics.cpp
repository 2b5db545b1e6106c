/*
 * Tallies requests, latencies and drawings in maps under one mutex and renders them as text on
 * demand. The counters only grow from zero while the object lives, and the two gauges are atomics
 * outside the lock.
 */
#include "server/metrics.h"

#include <charconv>
#include <sstream>

namespace pistra::server {

namespace {

// Shortest exact form, so the bound 0.0025 prints as 0.0025. A stream's default of six significant
// digits would round a long-running sum: 1234567.5 would become 1.23457e+06.
std::string Seconds(double value) {
  char buffer[32];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, ec == std::errc{} ? end : buffer);
}

}  // namespace

void Metrics::CountRequest(const std::string& route, int status, double seconds) {
  const std::lock_guard lock(mutex_);
  ++requests_[{route, status}];
  Latency& l = latency_[route];
  for (std::size_t i = 0; i < kBuckets.size(); ++i) {
    // Buckets are cumulative, so there is no break after the first match: 0.03 s raises the
    // buckets from 0.05 up to 5. A request over 5 s raises none and shows only in the count.
    if (seconds <= kBuckets[i]) ++l.buckets[i];
  }
  ++l.count;
  l.sum += seconds;
}

void Metrics::CountDrawing(const std::string& format) {
  const std::lock_guard lock(mutex_);
  ++drawings_[format];
}

std::string Metrics::Text() const {
  std::ostringstream out;
  // Held until the text is complete, so a histogram's buckets, sum and count agree; counting
  // threads wait meanwhile.
  const std::lock_guard lock(mutex_);
  out << "# HELP pistra_http_requests_total Requests answered, by route and status.\n"
         "# TYPE pistra_http_requests_total counter\n";
  for (const auto& [key, count] : requests_) {
    out << "pistra_http_requests_total{route=\"" << key.first << "\",status=\"" << key.second
        << "\"} " << count << '\n';
  }
  out << "# HELP pistra_http_request_duration_seconds Time from reading a request to its "
         "answer.\n"
         "# TYPE pistra_http_request_duration_seconds histogram\n";
  for (const auto& [route, l] : latency_) {
    const std::string label = "route=\"" + route + "\"";
    for (std::size_t i = 0; i < kBuckets.size(); ++i) {
      out << "pistra_http_request_duration_seconds_bucket{" << label << ",le=\""
          << Seconds(kBuckets[i]) << "\"} " << l.buckets[i] << '\n';
    }
    // The format wants the +Inf bucket equal to the count, so both print the same field.
    out << "pistra_http_request_duration_seconds_bucket{" << label << ",le=\"+Inf\"} " << l.count
        << '\n'
        << "pistra_http_request_duration_seconds_sum{" << label << "} " << Seconds(l.sum) << '\n'
        << "pistra_http_request_duration_seconds_count{" << label << "} " << l.count << '\n';
  }
  out << "# HELP pistra_drawings_built_total Drawings and solid models built, by format.\n"
         "# TYPE pistra_drawings_built_total counter\n";
  // A fixed list makes a format not yet built appear as 0 instead of being absent. A new format
  // has to be added here to be reported; datasheets arrive under their extension, pdf.
  for (const char* format : {"dxf", "svg", "png", "pdf", "step", "stl", "glb"}) {
    const auto it = drawings_.find(format);
    out << "pistra_drawings_built_total{format=\"" << format << "\"} "
        << (it == drawings_.end() ? 0 : it->second) << '\n';
  }
  out << "# HELP pistra_connections_open Connections being served or waiting for a worker.\n"
         "# TYPE pistra_connections_open gauge\n"
         "pistra_connections_open "
      << connections_.load() << '\n';
  out << "# HELP pistra_builds_in_progress Requests whose drawing or check is being built.\n"
         "# TYPE pistra_builds_in_progress gauge\n"
         "pistra_builds_in_progress "
      << building_.load() << '\n';
  return out.str();
}

}  // namespace pistra::server
