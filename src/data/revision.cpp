#include "data/revision.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace pistra {

namespace {

void Mix(std::uint64_t& hash, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) {
    hash ^= (value >> (8 * i)) & 0xFF;
    hash *= 1099511628211ULL;
  }
}

void Mix(std::uint64_t& hash, const std::string& text) {
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  Mix(hash, text.size());
}

}  // namespace

CatalogRevision RevisionOf(const Catalog& catalog) {
  // The files in the catalogue's own order, by name: the folder they lie in, their inodes and
  // time stamps are left out, so a copy has the revision of its original.
  std::uint64_t hash = 14695981039346656037ULL;
  long long newest = 0;
  bool any = false;
  for (const std::string& name : Catalog::FileNames()) {
    Mix(hash, name);
    const auto* file = catalog.Find(name);
    if (file == nullptr || !(*file)->ok()) {
      Mix(hash, std::uint64_t{0});
      continue;
    }
    Mix(hash, std::uint64_t{1});
    Mix(hash, (*file)->contentHash());
    newest = any ? std::max(newest, (*file)->identity().modifiedSec)
                 : (*file)->identity().modifiedSec;
    any = true;
  }
  CatalogRevision revision;
  char text[32];
  std::snprintf(text, sizeof text, "%08llx",
                static_cast<unsigned long long>((hash >> 32) ^ (hash & 0xFFFFFFFFULL)));
  revision.hash = text;
  revision.date = "0000-00-00";
  if (any) {
    const std::time_t when = static_cast<std::time_t>(newest);
    std::tm utc{};
    if (gmtime_r(&when, &utc) != nullptr && std::strftime(text, sizeof text, "%Y-%m-%d", &utc) > 0) {
      revision.date = text;
    }
  }
  return revision;
}

CatalogRevision RevisionOfFolder(const std::filesystem::path& folder) {
  return RevisionOf(*Catalog::Load(folder));
}

}  // namespace pistra
