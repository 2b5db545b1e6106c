#pragma once
// The folder the catalogue's data files are read from, as one working context sees it.
// Every reader opens its file through the DataFolder held by the context; nothing changes
// the working directory.
//
// A DataFolder either follows the folder on disk through a CatalogSource (a file changed on
// disk is seen by the next lookup, as the desktop program expects), or holds one fixed,
// shared Catalog (batches and parallel builds: no file is looked at while they run).

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "data/catalog.h"
#include "data/textfile.h"

namespace pistra {

// A data file as a DataFolder hands it out. A folder holding one fixed catalogue lends the
// file that catalogue holds (valid while the folder lives) without copying its shared
// pointer: parallel builds on one catalogue would otherwise all write the same reference
// counts with every lookup. A folder that follows the disk hands out a file it holds itself.
class DataFileRef {
 public:
  static DataFileRef Lent(const std::shared_ptr<const CatalogFile>& file) {
    return DataFileRef(nullptr, &file);
  }
  static DataFileRef Held(std::shared_ptr<const CatalogFile> file) {
    return DataFileRef(std::move(file), nullptr);
  }
  DataFileRef(const DataFileRef& other)
      : held_(other.held_), lent_(other.held_ ? &held_ : other.lent_) {}
  DataFileRef& operator=(const DataFileRef&) = delete;

  const CatalogFile* operator->() const { return lent_->get(); }
  const CatalogFile& operator*() const { return **lent_; }
  // A hold of its own on the file, for a caller that keeps it beyond the folder.
  operator std::shared_ptr<const CatalogFile>() const { return *lent_; }

 private:
  DataFileRef(std::shared_ptr<const CatalogFile> held, const std::shared_ptr<const CatalogFile>* lent)
      : held_(std::move(held)), lent_(lent != nullptr ? lent : &held_) {}

  std::shared_ptr<const CatalogFile> held_;
  const std::shared_ptr<const CatalogFile>* lent_;
};

class DataFolder {
 public:
  // Follows `folder` through a source of its own; nothing is read before the first lookup.
  explicit DataFolder(std::filesystem::path folder);
  // Follows the folder of a source shared with other contexts.
  explicit DataFolder(std::shared_ptr<CatalogSource> source);
  // Reads from one loaded catalogue only.
  explicit DataFolder(std::shared_ptr<const Catalog> catalog);

  const std::filesystem::path& path() const { return folder_; }
  // The catalogue as this folder reads it now: the one it holds, or the folder's current one.
  std::shared_ptr<const Catalog> Catalogue() const;

  // A data file by its bare name with its indexes. The name is looked up exactly first and
  // then without regard to letter case (catalogues copied from other systems vary in case).
  // A missing or unreadable file raises DataError naming the file and the folder when it
  // is opened or searched; a folder, FIFO or device standing under the name is reported as
  // what it is, and a data folder that does not exist, is not a folder or has an empty name
  // is reported as such.
  DataFileRef File(const std::string& name) const;
  // A reader that holds its file's text, valid on its own.
  TextFile Open(const std::string& name) const { return File(name)->Open(); }
  // Whether anything stands under the name (Open says when it is not a file).
  bool Exists(const std::string& name) const;
  // Full path of the name, resolved as Open would; empty when nothing stands under it.
  std::filesystem::path Resolve(const std::string& name) const;

  // Lookups that find nothing (a leader key, a nut key, an H/C/D record) are not errors
  // while drawing - the feature is simply absent - but the catalogue check wants to know
  // about every one. Readers call ReportMissing; by default nobody listens. A shape missing
  // from the library is an error of the drawing, unless someone listens: the catalogue
  // check lists every one and goes on.
  using MissingObserver = std::function<void(const std::string& file, const std::string& key)>;
  void SetMissingObserver(MissingObserver observer) { missing_ = std::move(observer); }
  bool Observed() const { return static_cast<bool>(missing_); }
  void ReportMissing(const std::string& file, const std::string& key) const {
    if (missing_) missing_(file, key);
  }

 private:
  std::filesystem::path folder_;
  std::shared_ptr<CatalogSource> source_;   // set when following the folder
  std::shared_ptr<const Catalog> catalog_;  // set when reading one catalogue
  MissingObserver missing_;
};

}  // namespace pistra
