#pragma once
// Finished answers kept in memory, so that a popular part's picture or model is built once
// and then sent as it is. Bounded in bytes, least recently used first out; keyed by what
// makes the answer (route, parameters as read, coding) and dropped whole when the catalogue
// changes, so an answer of one catalogue is never sent for another. Requests that miss the
// same answer at once build it once: the first builds, the others wait for its result.

#include <cstddef>
#include <functional>
#include <future>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pistra::server {

struct CachedAnswer {
  int status = 200;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // Content-Type, ETag, ...
  std::size_t Size() const;
};

class AnswerCache {
 public:
  // Holds at most `capacity` bytes of answers (0 keeps none: every request builds).
  explicit AnswerCache(std::size_t capacity);

  using Build = std::function<std::shared_ptr<const CachedAnswer>()>;

  // The answer for `key` of the catalogue `generation`. A miss builds it with `build`, once
  // however many ask at the same time; a null result (a refusal, say) is handed to the
  // requests that waited for it but not kept. An exception of `build` reaches every waiter.
  std::shared_ptr<const CachedAnswer> Get(const std::string& generation, const std::string& key,
                                          const Build& build);

  // The answer for `key` if it is held (a hit), else null (not counted: the Get that builds
  // it counts the miss).
  std::shared_ptr<const CachedAnswer> Find(const std::string& generation, const std::string& key);

  struct Counts {
    unsigned long long hits = 0, misses = 0, evictions = 0;
    std::size_t bytes = 0, entries = 0, capacity = 0;
  };
  Counts Read() const;

  // The counts in Prometheus' text format.
  std::string MetricsText() const;

 private:
  using Lru = std::list<std::string>;  // keys, most recently used first
  struct Entry {
    std::shared_ptr<const CachedAnswer> answer;
    Lru::iterator used;
  };

  void DropAllLocked();
  void KeepLocked(const std::string& key, std::shared_ptr<const CachedAnswer> answer);

  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::string generation_;
  std::unordered_map<std::string, Entry> entries_;
  Lru lru_;
  std::map<std::string, std::shared_future<std::shared_ptr<const CachedAnswer>>> building_;
  // Catalogues served before the current one: a request that began on one of them is built
  // and answered as it asks, without touching the cache.
  std::vector<std::string> retired_;
  Counts counts_;
};

}  // namespace pistra::server
