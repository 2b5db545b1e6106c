#pragma once
// The folder the catalogue's data files are read from. Every reader opens its file through
// the DataFolder held by the working context; nothing changes the working directory.
// A file is read once and kept while it stays unchanged on disk, so a lookup never
// re-reads the catalogue (a batch check of thousands of part numbers depends on this).

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "data/textfile.h"

namespace pistra {

class DataFolder {
 public:
  explicit DataFolder(std::filesystem::path folder);

  const std::filesystem::path& path() const { return folder_; }

  // Opens a data file by its bare name. The name is looked up exactly first and then
  // without regard to letter case (catalogues copied from other systems vary in case).
  // A missing or unreadable file raises DataError naming the file and the folder.
  TextFile Open(const std::string& name) const;
  bool Exists(const std::string& name) const;
  // Full path of a file, resolved as Open would; empty when it does not exist.
  std::filesystem::path Resolve(const std::string& name) const;

 private:
  struct Cached {
    std::filesystem::file_time_type stamp;
    std::uintmax_t size = 0;
    std::shared_ptr<const std::string> contents;
  };
  std::filesystem::path folder_;
  mutable std::map<std::string, Cached> cache_;
};

}  // namespace pistra
