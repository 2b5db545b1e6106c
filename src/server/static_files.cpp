/*
 * Looks up a page file, tags it and hands out its bytes, plain or compressed. The maps are shared
 * under one mutex, while compression and waiting for it happen outside the lock, through a shared
 * future per file and coding.
 */
#include "server/static_files.h"

#include <cstdint>
#include <cstdio>

namespace pistra::server {

namespace {

std::string TagOf(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : bytes) {
    // Without the cast, a signed char from 0x80 up would be sign-extended and alter the hash's
    // upper bits.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  // Holds 16 digits, two quotes and the terminator, 19 in all.
  char text[24];
  std::snprintf(text, sizeof text, "\"%016llx\"", static_cast<unsigned long long>(hash));
  return text;
}

}  // namespace

std::optional<StaticFiles::Answer> StaticFiles::Find(std::string_view path, Coding coding) {
  const webpage::File* file = webpage::Find(path);
  if (file == nullptr) return std::nullopt;
  if (!Compressible(file->type)) coding = Coding::Identity;
  std::shared_future<std::string> coded;
  std::promise<std::string> mine;
  bool build = false;
  std::string tag;
  {
    const std::lock_guard lock(mutex_);
    auto [t, newTag] = tags_.try_emplace(file);
    if (newTag) t->second = TagOf(file->bytes);
    tag = CodedTag(t->second, coding);
    if (coding == Coding::Identity) return Answer{file->type, file->bytes, tag, coding};
    // Whoever inserts the entry builds it; later requests find it and take its future.
    auto [it, added] = coded_.try_emplace({file, coding});
    if (added) {
      it->second = mine.get_future().share();
      build = true;
      ++compressions_;
    }
    coded = it->second;
  }
  if (build) {
    try {
      mine.set_value(Compress(file->bytes, coding, Effort::Best));
    } catch (...) {
      // Passes the failure to the waiting requests too, whose get() rethrows it.
      mine.set_exception(std::current_exception());
    }
  }
  // The view stays valid after the local future goes, because coded_ keeps the shared string and
  // its entries are not erased.
  return Answer{file->type, coded.get(), tag, coding};
}

std::size_t StaticFiles::Compressions() const {
  const std::lock_guard lock(mutex_);
  return compressions_;
}

}  // namespace pistra::server
