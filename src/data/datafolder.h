#pragma once
// The folder the catalogue's data files are read from. Every reader opens its file through
// the DataFolder held by the working context; nothing changes the working directory.
// A file is read once and kept while it stays unchanged on disk, so a lookup never
// re-reads the catalogue (a batch check of thousands of part numbers depends on this).

#include <filesystem>
#include <functional>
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
  // A missing or unreadable file raises DataError naming the file and the folder; a folder,
  // FIFO or device standing under the name is reported as what it is, and a data folder
  // that does not exist, is not a folder or has an empty name is reported as such.
  TextFile Open(const std::string& name) const;
  // Whether anything stands under the name (Open says when it is not a file).
  bool Exists(const std::string& name) const;
  // Full path of the name, resolved as Open would; empty when nothing stands under it.
  std::filesystem::path Resolve(const std::string& name) const;

  // Lookups that find nothing (a shape name, a leader key, a nut key, an H/C/D record) are
  // not errors while drawing - the feature is simply absent - but the catalogue check wants
  // to know about every one. Readers call ReportMissing; by default nobody listens.
  using MissingObserver = std::function<void(const std::string& file, const std::string& key)>;
  void SetMissingObserver(MissingObserver observer) { missing_ = std::move(observer); }
  void ReportMissing(const std::string& file, const std::string& key) const {
    if (missing_) missing_(file, key);
  }

 private:
  // What tells one version of a file from the next: a file replaced by renaming another
  // into place gets a new inode even when its size and time stamp happen to match.
  struct Identity {
    unsigned long long device = 0, inode = 0, size = 0;
    long long modifiedSec = 0, modifiedNsec = 0, changedSec = 0, changedNsec = 0;
    bool operator==(const Identity&) const = default;
  };
  struct Cached {
    Identity identity;
    std::shared_ptr<const std::string> contents;
  };
  std::filesystem::path folder_;
  MissingObserver missing_;
  mutable std::map<std::string, Cached> cache_;
};

}  // namespace pistra
