#pragma once
// The catalogue in memory: every data file read once and indexed by the keys its readers
// look up, so that a lookup finds its key line without scanning the file.
//
// A loaded Catalog never changes. Any number of builds on any number of threads may share
// one through std::shared_ptr<const Catalog>; each build keeps its own working context. A
// file that changes on disk is picked up by a CatalogSource, which hands out a new catalogue
// (sharing the files that did not change) and leaves the one in use alone.
//
// The indexes find key lines only. The fields after a key line are still read by the same
// TextFile readers as before, from the same place, so a malformed record raises its
// DataError with the same file and line, and only when someone asks for that record.
//
// Each kind of index is built the first time a lookup needs it (once, whichever thread asks
// first): a command that draws one part or only names the catalogue's revision does not pay
// for indexing every line of files it never looks into.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/textfile.h"

namespace pistra {

// What tells one version of a file from the next: a file replaced by renaming another into
// place gets a new inode even when its size and time stamp happen to match.
struct FileIdentity {
  bool present = false;
  unsigned long long device = 0, inode = 0, size = 0;
  long long modifiedSec = 0, modifiedNsec = 0, changedSec = 0, changedNsec = 0;
  bool operator==(const FileIdentity&) const = default;
};

// Letter-case-blind hashing and comparison of ASCII letters, for the indexes' keys.
struct NoCaseHash {
  std::size_t operator()(std::string_view s) const noexcept;
};
struct NoCaseEqual {
  bool operator()(std::string_view a, std::string_view b) const noexcept;
};

// One data file of the catalogue with its indexes. A file that is missing or unreadable is
// kept as its DataError, raised by every use, just as opening it would.
class CatalogFile {
 public:
  // Reads `name` from `folder` (exact name first, then without regard to letter case).
  static std::shared_ptr<const CatalogFile> Read(const std::filesystem::path& folder,
                                                 const std::string& name);

  const std::string& name() const { return name_; }
  const FileIdentity& identity() const { return identity_; }
  // A 64-bit FNV-1a hash of the file's bytes (0 for a missing or unreadable file): what the
  // catalogue's revision is made of, the same for the same bytes in any folder.
  std::uint64_t contentHash() const { return contentHash_; }
  const std::filesystem::path& resolved() const { return resolved_; }
  bool ok() const { return !error_; }

  // A reader at the start of the file, as opening it would give. Raises the file's
  // DataError when it is missing or unreadable.
  TextFile Open() const;
  // The same reader without a hold on the file's text, for a caller that holds this file
  // while it reads: threads sharing one catalogue then write no reference count of it.
  TextFile Reader() const;

  // Two-line records (a key line, then its data line), the way FindRecord reads them:
  // the first key line that begins with `key` and has text after its first blank. Returns
  // that text and places `reader` (from Open) at the data line; empty when nothing matches.
  std::string_view FindRecord(std::string_view key, TextFile& reader) const;
  // The first key line that equals `key` as a whole; `reader` is placed at its data line.
  bool FindKeyLine(std::string_view key, TextFile& reader) const;
  // The first line of the file, of any kind, that equals `line` as a whole; `reader` is
  // placed at the line after it (the shape library's name lines).
  bool FindLine(std::string_view line, TextFile& reader) const;
  // The first line whose text before its first ',' equals `key`: the text after the comma.
  // `line`, when given, gets that line's number.
  std::optional<std::string_view> FindCommaKey(std::string_view key, int* line = nullptr) const;

 private:
  CatalogFile() = default;
  void CheckOk() const;
  // Each builds its index once; the `const` of a lookup holds, as the file's lines do not
  // change and the first caller's build is seen by every later one.
  void IndexRecords() const;   // keys_, exactKeys_
  void IndexPrefixes() const;  // prefixOrder_, after IndexRecords
  void IndexLines() const;     // lines_
  void IndexCommas() const;    // commaKeys_

  struct Position {
    std::size_t offset = 0;
    int line = 1;
  };
  // A key line of the two-line records, with where its data line starts.
  struct KeyLine {
    std::string_view text;
    Position data;
  };

  std::string name_;
  std::filesystem::path resolved_;
  FileIdentity identity_;
  std::shared_ptr<const std::string> contents_;
  std::uint64_t contentHash_ = 0;
  std::optional<std::string> error_;  // the problem of a missing or unreadable file
  std::filesystem::path folder_;

  mutable std::once_flag recordsOnce_, prefixesOnce_, linesOnce_, commasOnce_;
  mutable std::vector<KeyLine> keys_;
  // Whole key line -> first record with it.
  mutable std::unordered_map<std::string_view, std::size_t, NoCaseHash, NoCaseEqual> exactKeys_;
  // Records with text after their first blank, sorted by key line without regard to case
  // and then by file order: the key lines a prefix matches stand together.
  mutable std::vector<std::size_t> prefixOrder_;
  // Whole line -> the position after the first line with that text.
  mutable std::unordered_map<std::string_view, Position, NoCaseHash, NoCaseEqual> lines_;
  // Text before the first ',' -> text after it and its line, for the first such line.
  struct CommaLine {
    std::string_view rest;
    int line = 0;
  };
  mutable std::unordered_map<std::string_view, CommaLine, NoCaseHash, NoCaseEqual> commaKeys_;
};

class Catalog {
 public:
  // The data files every build and check reads, and the optional ones the programs read.
  static const std::vector<std::string>& FileNames();

  // Reads every file of FileNames() from `folder`. A missing file is no error here: it is
  // raised where a reader first needs it.
  static std::shared_ptr<const Catalog> Load(const std::filesystem::path& folder);

  const std::filesystem::path& folder() const { return folder_; }
  // The file, or nullptr when the catalogue does not hold that name.
  const std::shared_ptr<const CatalogFile>* Find(std::string_view name) const;

  // A copy that holds `file` in place of the file of the same name (or in addition).
  std::shared_ptr<const Catalog> With(std::shared_ptr<const CatalogFile> file) const;

 private:
  friend class CatalogSource;
  std::filesystem::path folder_;
  std::vector<std::shared_ptr<const CatalogFile>> files_;
};

// What stands under `name` in `folder`: exactly that name first, then any spelling of it in
// letter case; a folder or FIFO counts too, so that it is reported as what it is. Empty when
// there is none, or when the folder's name is empty.
std::filesystem::path ResolveDataFile(const std::filesystem::path& folder, const std::string& name);

// The identity of `name` in `folder` now (absent when it does not exist).
FileIdentity CurrentIdentity(const std::filesystem::path& folder, const std::string& name);

// Hands out the current catalogue of a folder; thread-safe. A file whose identity changed
// is read again into a new catalogue, never into the one already handed out.
class CatalogSource {
 public:
  // What a file that was read whole and then vanished or became unreadable gives. A program
  // that follows its folder as the desktop program does reports it where it is used; a server
  // keeps serving the copy last read whole (a deployment swapping the folder's contents, a
  // disk error) and says so through KeptFiles until the file can be read again.
  enum class Vanished { Fails, KeepsLastRead };
  explicit CatalogSource(std::filesystem::path folder, Vanished vanished = Vanished::Fails);

  const std::filesystem::path& folder() const { return folder_; }

  // The whole catalogue as it is on disk now (with Vanished::KeepsLastRead, a file that
  // cannot be read any more as it was last read).
  std::shared_ptr<const Catalog> Current();
  // One file as it is on disk now (or as last read, as above); only that file is looked at.
  std::shared_ptr<const CatalogFile> CurrentFile(const std::string& name);

  struct KeptFile {
    std::string name;
    std::string reason;  // why the file on disk could not be read
  };
  // The files served as last read because the folder's copy cannot be read, by name.
  std::vector<KeptFile> KeptFiles();

 private:
  // Whether `file`, just read, replaces `held`; a failed read of a file held whole does not.
  bool Replaces(const std::string& name, const std::shared_ptr<const CatalogFile>* held,
                const std::shared_ptr<const CatalogFile>& file);

  std::mutex mutex_;
  std::filesystem::path folder_;
  Vanished vanished_;
  std::shared_ptr<const Catalog> catalog_;
  std::map<std::string, std::string> kept_;
};

}  // namespace pistra
