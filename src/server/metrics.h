#pragma once
// What /metrics reports, in Prometheus' text format: requests by route and status, their
// latency as a histogram per route, drawings built by format, connections being served, builds in
// progress. Routes are the server's own names (unknown paths count as "other"), so the number of
// series stays fixed whatever clients send.

#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace pistra::server {

class Metrics {
 public:
  // Upper bounds of the latency buckets, in seconds.
  static constexpr std::array<double, 12> kBuckets = {0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                                      0.1,   0.25,   0.5,   1.0,  2.5,   5.0};

  void CountRequest(const std::string& route, int status, double seconds);
  void CountDrawing(const std::string& format);
  void ConnectionOpened() { ++connections_; }
  void ConnectionClosed() { --connections_; }
  // A request whose drawing or check is being built right now.
  void BuildStarted() { ++building_; }
  void BuildFinished() { --building_; }

  std::string Text() const;

 private:
  struct Latency {
    std::array<unsigned long long, kBuckets.size()> buckets{};
    unsigned long long count = 0;
    double sum = 0;
  };
  mutable std::mutex mutex_;
  std::map<std::pair<std::string, int>, unsigned long long> requests_;
  std::map<std::string, Latency> latency_;
  std::map<std::string, unsigned long long> drawings_;
  std::atomic<long> connections_{0};
  std::atomic<long> building_{0};
};

}  // namespace pistra::server
