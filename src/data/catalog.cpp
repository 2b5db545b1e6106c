/*
 * Reads data files whole into memory and answers key lookups from indexes built on demand. A read
 * resolves the name, rejects what is not a regular file, takes the file's identity, then loads and
 * hashes the bytes; a failure is stored as text and thrown at the first use. Lookups check for
 * that error, build the index they need, and move the caller's reader to the place the index
 * gives. The source compares identities under its mutex and swaps in a copied catalogue for each
 * file it replaces, so catalogues already handed out stay as they were.
 */
#include "data/catalog.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include <sys/stat.h>

#include "data/errors.h"

namespace pistra {

namespace fs = std::filesystem;

namespace {

// Folds only A to Z; other bytes, accented letters included, pass unchanged. The unsigned result
// makes bytes from 0x80 up sort after ASCII whatever the sign of char.
unsigned char Lower(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

// The size test comes first, so a text shorter than the prefix never matches. An empty prefix
// matches every text.
bool StartsNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && NoCaseEqual{}(text.substr(0, prefix.size()), prefix);
}

// Byte order of the letter-case-blind text: every line that begins with a given prefix
// sorts into one run.
bool LessNoCase(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char x = Lower(a[i]);
    const unsigned char y = Lower(b[i]);
    if (x != y) return x < y;
  }
  // When one text is the start of the other, the shorter sorts first. FindRecord's binary search
  // relies on this: a prefix sorts before the longer texts that begin with it.
  return a.size() < b.size();
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  return NoCaseEqual{}(a, b);
}

// Catalogues copied from other systems vary in letter case.
fs::path ResolveIn(const fs::path& folder, const std::string& name) {
  // An empty folder name would read the files of the working directory.
  if (folder.empty()) return {};
  // The error_code overloads turn a missing or unreadable folder into "not found" instead of an
  // exception. The folder is only listed when the exact name is absent; if several other spellings
  // exist, the first in directory order is taken.
  std::error_code ec;
  fs::path exact = folder / name;
  if (fs::exists(exact, ec)) return exact;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (SameNameIgnoringCase(it->path().filename().string(), name) && it->exists(ec)) {
      return it->path();
    }
  }
  return {};
}

// Why a data file cannot be found: most often the folder itself is not there.
std::string NotFound(const fs::path& folder) {
  if (folder.empty()) return "no data folder named (the name given is empty)";
  std::error_code ec;
  // One status call serves both tests. Existence is tested first because a missing path is not a
  // directory either and would get the wrong message.
  const fs::file_status st = fs::status(folder, ec);
  if (!fs::exists(st)) return "the data folder " + folder.string() + " does not exist";
  if (!fs::is_directory(st)) return "the data folder " + folder.string() + " is not a folder";
  return "file not found in " + folder.string();
}

// Empty for a regular file; otherwise what stands there instead. Reading a FIFO would wait
// for a writer for ever, and a folder has no lines.
std::string NotAFile(const fs::path& file, const fs::path& folder) {
  struct stat info {};
  // stat follows symbolic links, so a link to a regular file passes. If stat itself fails, the
  // empty result leaves it to the later read to report the problem.
  if (::stat(file.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return {};
  const char* kind = S_ISDIR(info.st_mode)                            ? "a folder"
                     : S_ISFIFO(info.st_mode)                         ? "a FIFO (named pipe)"
                     : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? "a device"
                     : S_ISSOCK(info.st_mode)                         ? "a socket"
                                                                      : "not a regular file";
  return std::string("is ") + kind + ", not a data file, in " + folder.string();
}

// The whole of `file` into `text`; `expected` (its size when looked at) is only a hint, as
// the file may grow or shrink while it is read.
bool ReadWhole(const fs::path& file, unsigned long long expected, std::string& text) {
  std::FILE* in = std::fopen(file.c_str(), "rb");
  if (in == nullptr) return false;
  // The extra byte lets a file of the expected size end in a short read. For 100 bytes the buffer
  // is 101, 100 arrive and the loop stops. Had the file grown to 150, 101 would fill the buffer,
  // it would double to 202, and the remaining 49 would end the loop.
  text.resize(static_cast<std::size_t>(expected) + 1);
  std::size_t got = 0;
  for (;;) {
    got += std::fread(text.data() + got, 1, text.size() - got, in);
    if (got < text.size()) break;
    text.resize(text.size() * 2);
  }
  // A short read means either end of file or an error; only ferror tells them apart, and it must
  // be asked before the stream is closed.
  const bool failed = std::ferror(in) != 0;
  std::fclose(in);
  text.resize(got);
  return !failed;
}

// A path that is empty or cannot be examined gives the default identity. Two such identities
// compare equal, so callers also test `present` before taking equality as "unchanged".
FileIdentity IdentityOf(const fs::path& file) {
  FileIdentity id;
  struct stat info {};
  if (file.empty() || ::stat(file.c_str(), &info) != 0) return id;
  id.present = true;
  id.device = static_cast<unsigned long long>(info.st_dev);
  id.inode = static_cast<unsigned long long>(info.st_ino);
  id.size = static_cast<unsigned long long>(info.st_size);
  id.modifiedSec = static_cast<long long>(info.st_mtim.tv_sec);
  id.modifiedNsec = static_cast<long long>(info.st_mtim.tv_nsec);
  id.changedSec = static_cast<long long>(info.st_ctim.tv_sec);
  id.changedNsec = static_cast<long long>(info.st_ctim.tv_nsec);
  return id;
}

}  // namespace

// Hashes the folded bytes, because the unordered maps need texts that NoCaseEqual calls equal to
// have equal hashes. Any change to the folding must reach both through Lower.
std::size_t NoCaseHash::operator()(std::string_view s) const noexcept {
  std::size_t h = 1469598103934665603ull;
  for (char c : s) {
    h ^= Lower(c);
    h *= 1099511628211ull;
  }
  return h;
}

bool NoCaseEqual::operator()(std::string_view a, std::string_view b) const noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

fs::path ResolveDataFile(const fs::path& folder, const std::string& name) {
  return ResolveIn(folder, name);
}

FileIdentity CurrentIdentity(const fs::path& folder, const std::string& name) {
  return IdentityOf(ResolveIn(folder, name));
}

// ---- one file ----

std::shared_ptr<const CatalogFile> CatalogFile::Read(const fs::path& folder,
                                                     const std::string& name) {
  // The constructor is private, so make_shared cannot be used here. The object is filled through
  // this non-const pointer and leaves as a pointer to const.
  std::shared_ptr<CatalogFile> file(new CatalogFile());
  file->name_ = name;
  file->folder_ = folder;
  file->resolved_ = ResolveIn(folder, name);
  if (file->resolved_.empty()) {
    file->error_ = NotFound(folder);
    return file;
  }
  if (std::string problem = NotAFile(file->resolved_, folder); !problem.empty()) {
    file->error_ = problem;
    return file;
  }
  // The identity is taken before the bytes: a change while reading shows as a new identity
  // at the next look, never as an old one that hides it.
  file->identity_ = IdentityOf(file->resolved_);
  std::string text;
  if (!ReadWhole(file->resolved_, file->identity_.size, text)) {
    file->error_ = "cannot be read in " + folder.string();
    return file;
  }
  // Works on the raw bytes without folding, so a change of letter case alone normally changes the
  // hash. An empty but readable file keeps this starting value and not 0.
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  file->contentHash_ = hash;
  // The index keys are views into this string, so it must not be replaced or altered once an index
  // exists.
  file->contents_ = std::make_shared<const std::string>(std::move(text));
  return file;
}

// The indexes are built by walking the file with the same reader the scanning lookups use,
// so lines, line ends and line numbers come out exactly as theirs.
void CatalogFile::IndexRecords() const {
  std::call_once(recordsOnce_, [this] {
    TextFile f(name_, contents_);
    while (!f.Eof()) {
      const std::string_view line = f.ReadLineView();
      // The position is taken after the key line has been read, so it is the start of the data
      // line, where lookups place the reader.
      keys_.push_back({line, {f.Offset(), f.Line()}});
      f.SkipLine();  // the data line
    }
    // try_emplace leaves an existing entry alone, so of several key lines equal but for case the
    // earliest record is the one found.
    exactKeys_.reserve(keys_.size());
    for (std::size_t i = 0; i < keys_.size(); ++i)
      exactKeys_.try_emplace(keys_[i].text, i);
  });
}

void CatalogFile::IndexPrefixes() const {
  // Has to run first, as the sort below works on keys_. It uses its own once_flag, so the two
  // builds do not block each other.
  IndexRecords();
  std::call_once(prefixesOnce_, [this] {
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      const std::string_view text = keys_[i].text;
      // Keeps records for which FindRecord has something to return. "A1 x" has its blank at 2 and
      // 3 < 4, so it is kept; "A1 " gives 3 < 3 and is left out; "A1" without a blank is kept and
      // counts as its own text.
      const std::size_t blank = text.find(' ');
      const bool hasRest =
          blank == std::string_view::npos ? !text.empty() : blank + 1 < text.size();
      if (hasRest) prefixOrder_.push_back(i);
    }
    std::sort(prefixOrder_.begin(), prefixOrder_.end(), [this](std::size_t a, std::size_t b) {
      if (LessNoCase(keys_[a].text, keys_[b].text)) return true;
      if (LessNoCase(keys_[b].text, keys_[a].text)) return false;
      return a < b;
    });
  });
}

void CatalogFile::IndexLines() const {
  std::call_once(linesOnce_, [this] {
    // Line feeds plus one is room enough for lines ended by line feeds, which avoids rehashing
    // while the map fills.
    lines_.reserve(
        static_cast<std::size_t>(std::count(contents_->begin(), contents_->end(), '\n')) + 1);
    TextFile f(name_, contents_);
    while (!f.Eof()) {
      const std::string_view line = f.ReadLineView();
      lines_.try_emplace(line, Position{f.Offset(), f.Line()});
    }
  });
}

void CatalogFile::IndexCommas() const {
  std::call_once(commasOnce_, [this] {
    TextFile f(name_, contents_);
    while (!f.Eof()) {
      // Taken before the read, because the number wanted is that of this line and not of the one
      // after it.
      const int lineNo = f.Line();
      const std::string_view line = f.ReadLineView();
      const std::size_t comma = line.find(',');
      if (comma != std::string_view::npos) {
        // Only the first comma splits: "A,b,c" is stored as key "A" with rest "b,c". A later line
        // with the same key is ignored.
        commaKeys_.try_emplace(line.substr(0, comma), CommaLine{line.substr(comma + 1), lineNo});
      }
    }
  });
}

void CatalogFile::CheckOk() const {
  if (error_) throw DataError(name_, 0, *error_);
}

TextFile CatalogFile::Open() const {
  CheckOk();
  return TextFile(name_, contents_);
}

TextFile CatalogFile::Reader() const {
  CheckOk();
  return TextFile(name_, std::string_view(*contents_));
}

std::string_view CatalogFile::FindRecord(std::string_view key, TextFile& reader) const {
  CheckOk();
  IndexPrefixes();
  // Finds the start of the run that begins with the key. For "AB" among "AA 1", "AB 2" and "ABC 3"
  // it stops at "AB 2", and the loop below covers that and "ABC 3".
  auto it = std::lower_bound(
      prefixOrder_.begin(), prefixOrder_.end(), key,
      [this](std::size_t i, std::string_view k) { return LessNoCase(keys_[i].text, k); });
  // First match wins: the earliest record among those the prefix selects.
  std::size_t best = keys_.size();
  // The run is in text order, not file order, so it is walked to its end to find the smallest
  // record number. keys_.size() is no valid index and stands for "no match".
  for (; it != prefixOrder_.end() && StartsNoCase(keys_[*it].text, key); ++it) {
    best = std::min(best, *it);
  }
  if (best == keys_.size()) return {};
  const KeyLine& k = keys_[best];
  reader.Seek(k.data.offset, k.data.line);
  // The index holds no record whose text here would be empty, so an empty result can only mean
  // that nothing matched. The returned view points into this file's text and must not outlive it.
  const std::size_t blank = k.text.find(' ');
  return blank == std::string_view::npos ? k.text : k.text.substr(blank + 1);
}

// Takes the whole line, blanks included, apart from letter case. On a miss the reader stays where
// it was.
bool CatalogFile::FindKeyLine(std::string_view key, TextFile& reader) const {
  CheckOk();
  IndexRecords();
  auto it = exactKeys_.find(key);
  if (it == exactKeys_.end()) return false;
  const KeyLine& k = keys_[it->second];
  reader.Seek(k.data.offset, k.data.line);
  return true;
}

bool CatalogFile::FindLine(std::string_view line, TextFile& reader) const {
  CheckOk();
  IndexLines();
  auto it = lines_.find(line);
  if (it == lines_.end()) return false;
  reader.Seek(it->second.offset, it->second.line);
  return true;
}

// A line such as "A," yields an empty view, which differs from nullopt for a key that is absent.
// `line` is written only on a match.
std::optional<std::string_view> CatalogFile::FindCommaKey(std::string_view key, int* line) const {
  CheckOk();
  IndexCommas();
  auto it = commaKeys_.find(key);
  if (it == commaKeys_.end()) return std::nullopt;
  if (line != nullptr) *line = it->second.line;
  return it->second.rest;
}

// ---- the catalogue ----

const std::vector<std::string>& Catalog::FileNames() {
  static const std::vector<std::string> names = {
      "CYLINFO1.DAT", "LEADERS1.DAT", "erLEADER.DAT", "NUT.DAT",   "PACCESS.DAT",
      "vacc.DAT",     "optcdes.dat",  "FINAL.QZW",    "order.dat", "SETTINGS.DAT",
      "REVISION.DAT",
      // Optional: the values sizing needs beyond the drawings (sizing/sizing.h).
      "SIZING.DAT"};
  return names;
}

std::shared_ptr<const Catalog> Catalog::Load(const fs::path& folder) {
  auto catalog = std::make_shared<Catalog>();
  catalog->folder_ = folder;
  for (const std::string& name : FileNames()) {
    catalog->files_.push_back(CatalogFile::Read(folder, name));
  }
  return catalog;
}

// The name comparison is case-sensitive, unlike the search on disk. The pointer refers to an
// element of files_, so it is valid only while this catalogue lives.
const std::shared_ptr<const CatalogFile>* Catalog::Find(std::string_view name) const {
  for (const auto& file : files_) {
    if (file->name() == name) return &file;
  }
  return nullptr;
}

// Copies the list of shared pointers, not the file texts. The return inside the loop matters,
// since `file` is empty once moved from.
std::shared_ptr<const Catalog> Catalog::With(std::shared_ptr<const CatalogFile> file) const {
  auto copy = std::make_shared<Catalog>(*this);
  for (auto& f : copy->files_) {
    if (f->name() == file->name()) {
      f = std::move(file);
      return copy;
    }
  }
  copy->files_.push_back(std::move(file));
  return copy;
}

// ---- the source ----

CatalogSource::CatalogSource(fs::path folder, Vanished vanished)
    : folder_(std::move(folder)), vanished_(vanished) {}

// The mutex is held during disk reads too, so concurrent callers wait and then see the same
// result. Later calls look at each listed name and read again only what the identity does not
// settle.
std::shared_ptr<const Catalog> CatalogSource::Current() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!catalog_) {
    catalog_ = Catalog::Load(folder_);
    return catalog_;
  }
  std::vector<std::string> names = Catalog::FileNames();
  for (const std::string& name : names) {
    const auto* held = catalog_->Find(name);
    const FileIdentity now = CurrentIdentity(folder_, name);
    if (held != nullptr && now.present && (*held)->identity() == now) {
      kept_.erase(name);  // the copy served is the folder's again
      continue;
    }
    // Still absent and already held as an error: reading again would bring nothing new, so no new
    // catalogue is made.
    if (held != nullptr && !now.present && !(*held)->ok()) continue;
    auto file = CatalogFile::Read(folder_, name);
    if (Replaces(name, held, file)) catalog_ = catalog_->With(std::move(file));
  }
  return catalog_;
}

bool CatalogSource::Replaces(const std::string& name,
                             const std::shared_ptr<const CatalogFile>* held,
                             const std::shared_ptr<const CatalogFile>& file) {
  // Keeping needs a held copy that was read whole. Opening the failed file throws its DataError,
  // whose message becomes the recorded reason.
  if (vanished_ == Vanished::KeepsLastRead && !file->ok() && held != nullptr && (*held)->ok()) {
    try {
      (void)file->Open();
      kept_[name] = "the file could not be read";
    } catch (const DataError& error) {
      kept_[name] = error.what();
    }
    return false;
  }
  kept_.erase(name);
  return true;
}

std::vector<CatalogSource::KeptFile> CatalogSource::KeptFiles() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<KeptFile> kept;
  for (const auto& [name, reason] : kept_)
    kept.push_back({name, reason});
  return kept;
}

std::shared_ptr<const CatalogFile> CatalogSource::CurrentFile(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!catalog_) {
    // Starts a catalogue with this one file, so a single lookup does not read the whole folder.
    // Current later finds the other names not held and reads them then.
    auto empty = std::make_shared<Catalog>();
    empty->folder_ = folder_;
    catalog_ = empty->With(CatalogFile::Read(folder_, name));
    return *catalog_->Find(name);
  }
  const auto* held = catalog_->Find(name);
  const FileIdentity now = CurrentIdentity(folder_, name);
  if (held != nullptr && now.present && (*held)->identity() == now) {
    kept_.erase(name);
    return *held;
  }
  auto file = CatalogFile::Read(folder_, name);
  // Replaces returns false only when `held` is non-null and readable, so the dereference is valid.
  if (!Replaces(name, held, file)) return *held;
  catalog_ = catalog_->With(file);
  return file;
}

}  // namespace pistra
