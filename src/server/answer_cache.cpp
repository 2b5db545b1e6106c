/*
 * Looks answers up by key under one mutex and runs the builds outside it, so a slow build never
 * holds up requests for other keys. Get first settles which generation is current, then takes a
 * held answer, waits on a build in progress or registers its own. After a build it locks again and
 * compares the generation once more, since the catalogue may have changed meanwhile. The map of
 * entries, the recency list and the byte count change together, and the Locked methods rely on the
 * caller holding the mutex.
 */
#include "server/answer_cache.h"

#include <algorithm>

namespace pistra::server {

std::size_t CachedAnswer::Size() const {
  std::size_t size = sizeof(CachedAnswer) + body.size();
  for (const auto& [name, value] : headers)
    size += name.size() + value.size();
  return size;
}

AnswerCache::AnswerCache(std::size_t capacity) : capacity_(capacity) {
  counts_.capacity = capacity;
}

void AnswerCache::DropAllLocked() {
  counts_.evictions += entries_.size();
  entries_.clear();
  lru_.clear();
  counts_.bytes = 0;
  counts_.entries = 0;
}

// Counts the key with the answer, and eviction subtracts the same sum. With a capacity of 1000 and
// 900 bytes held, a 300-byte answer drops entries from the back until at most 700 remain.
void AnswerCache::KeepLocked(const std::string& key, std::shared_ptr<const CachedAnswer> answer) {
  const std::size_t size = answer->Size() + key.size();
  // An answer too large for the whole cache would otherwise empty it and still not fit; a key
  // already held would get a second place in the list.
  if (size > capacity_ || entries_.contains(key)) return;
  while (counts_.bytes + size > capacity_ && !lru_.empty()) {
    const auto it = entries_.find(lru_.back());
    counts_.bytes -= it->second.answer->Size() + it->first.size();
    entries_.erase(it);
    lru_.pop_back();
    ++counts_.evictions;
  }
  lru_.push_front(key);
  entries_.emplace(key, Entry{std::move(answer), lru_.begin()});
  counts_.bytes += size;
  counts_.entries = entries_.size();
}

std::shared_ptr<const CachedAnswer> AnswerCache::Get(const std::string& generation,
                                                     const std::string& key, const Build& build) {
  std::promise<std::shared_ptr<const CachedAnswer>> mine;
  std::shared_future<std::shared_ptr<const CachedAnswer>> theirs;
  bool stale = false;
  {
    const std::lock_guard lock(mutex_);
    if (generation != generation_) {
      if (std::find(retired_.begin(), retired_.end(), generation) != retired_.end()) {
        stale = true;
      } else {
        // Another catalogue: nothing built from the last one is sent again.
        DropAllLocked();
        // Waiters hold their own copies of the shared future, so clearing the map does not cut
        // them off.
        building_.clear();  // their builders still answer their own requests, keeping nothing
        if (!generation_.empty()) retired_.push_back(generation_);
        if (retired_.size() > 64) retired_.erase(retired_.begin());
        generation_ = generation;
      }
    }
    if (stale) {
      ++counts_.misses;
    } else if (const auto it = entries_.find(key); it != entries_.end()) {
      ++counts_.hits;
      // Splicing moves the node without invalidating the iterator the entry stores.
      lru_.splice(lru_.begin(), lru_, it->second.used);
      return it->second.answer;
    } else if (const auto at = building_.find(key); at != building_.end()) {
      ++counts_.hits;
      theirs = at->second;
    } else {
      ++counts_.misses;
      building_.emplace(key, mine.get_future().share());
    }
  }
  // Waits without the mutex, which the builder needs to finish.
  if (theirs.valid()) return theirs.get();
  // Requests for a retired generation each build for themselves, unshared.
  if (stale) return build();

  std::shared_ptr<const CachedAnswer> answer;
  try {
    answer = build();
  } catch (...) {
    mine.set_exception(std::current_exception());
    const std::lock_guard lock(mutex_);
    // After a change of generation, this key may belong to a newer build, which must stay
    // registered.
    if (generation == generation_) building_.erase(key);
    throw;
  }
  mine.set_value(answer);
  const std::lock_guard lock(mutex_);
  if (generation == generation_) {
    // Leaves the builds and enters the held answers under one lock, so no request in between finds
    // neither and builds again.
    building_.erase(key);
    if (answer && capacity_ > 0) KeepLocked(key, answer);
  }
  return answer;
}

std::shared_ptr<const CachedAnswer> AnswerCache::Find(const std::string& generation,
                                                      const std::string& key) {
  const std::lock_guard lock(mutex_);
  // Unlike Get, a different generation here does not switch the cache over.
  if (generation != generation_) return nullptr;
  const auto it = entries_.find(key);
  if (it == entries_.end()) return nullptr;
  ++counts_.hits;
  lru_.splice(lru_.begin(), lru_, it->second.used);
  return it->second.answer;
}

AnswerCache::Counts AnswerCache::Read() const {
  const std::lock_guard lock(mutex_);
  return counts_;
}

std::string AnswerCache::MetricsText() const {
  const Counts c = Read();
  return "# HELP pistra_cache_hits_total Answers sent from the answer cache (or from a build "
         "another request had begun).\n"
         "# TYPE pistra_cache_hits_total counter\n"
         "pistra_cache_hits_total " +
         std::to_string(c.hits) +
         "\n# HELP pistra_cache_misses_total Answers built because the cache did not hold them.\n"
         "# TYPE pistra_cache_misses_total counter\n"
         "pistra_cache_misses_total " +
         std::to_string(c.misses) +
         "\n# HELP pistra_cache_evictions_total Answers dropped for room or for a new "
         "catalogue.\n"
         "# TYPE pistra_cache_evictions_total counter\n"
         "pistra_cache_evictions_total " +
         std::to_string(c.evictions) +
         "\n# HELP pistra_cache_bytes Bytes of answers held.\n"
         "# TYPE pistra_cache_bytes gauge\n"
         "pistra_cache_bytes " +
         std::to_string(c.bytes) +
         "\n# HELP pistra_cache_entries Answers held.\n"
         "# TYPE pistra_cache_entries gauge\n"
         "pistra_cache_entries " +
         std::to_string(c.entries) +
         "\n# HELP pistra_cache_capacity_bytes The most bytes of answers held (--cache-size).\n"
         "# TYPE pistra_cache_capacity_bytes gauge\n"
         "pistra_cache_capacity_bytes " +
         std::to_string(c.capacity) + '\n';
}

}  // namespace pistra::server
