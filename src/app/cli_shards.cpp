/*
 * Reads the shards' manifests into a map from part number to rows, draws the same batch undivided
 * into a scratch folder, then compares the two entry by entry and file by file. Faults in the
 * shards are collected and not thrown, so one run can report many of them, while trouble with the
 * whole batch ends the check by a return code or a DataError. The map must be complete before the
 * comparison starts, because a missing or doubled entry shows only once the folders have been
 * read. The scratch folder has to outlive the comparison, which reads its files back.
 */
#include "app/cli_shards.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "app/cli_jobs.h"
#include "data/errors.h"

namespace pistra::cli {

namespace {

namespace fs = std::filesystem;

// Skipped before the header is parsed; left in place it would become part of the first field,
// which must equal "part_number" exactly.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kManifest = "manifest.csv";
// Faults of one kind named one by one before the rest are only counted.
constexpr std::size_t kNamedFaults = 10;

// One row of a manifest, as the batch wrote it (texts in the manifest's own spelling: the
// two manifests compared are written by the same code).
struct Row {
  // Kept as text and never converted, so rows are compared by exact spelling. `files` is a list
  // parted by semicolons, which Split takes apart.
  std::string partNumber, status, error, files, catalogue;
};

// The fields of one CSV record; quoted fields may hold commas, quotes and line breaks.
std::vector<std::string> Fields(const std::string& record) {
  // Starts with one empty field and adds another at each comma outside quotes, so n such commas
  // give n + 1 fields and an empty record gives one. For example a,"b,""c""" gives the two fields
  // a and b,"c".
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < record.size(); ++i) {
    const char c = record[i];
    if (quoted) {
      // A doubled quote inside a quoted field stands for one quote. It has to be tested before the
      // closing quote, or the field would end at the first of the pair.
      if (c == '"' && i + 1 < record.size() && record[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      // Line breaks outside quotes are dropped, which takes off the carriage return of a CRLF
      // ending; inside quotes they are kept.
      fields.emplace_back();
    } else if (c != '\r' && c != '\n') {
      fields.back() += c;
    }
  }
  return fields;
}

// The rows of a manifest, in its order. Raises DataError when it is no batch's manifest.
std::vector<Row> ReadManifest(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw DataError(file.string(), 0, "cannot be read");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<Row> rows;
  // A text shorter than the mark compares as unequal, so reading then starts at 0.
  std::size_t at =
      text.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0 ? kByteOrderMark.size() : 0;
  bool header = true;
  int line = 0;
  while (at < text.size()) {
    // A record ends at a line feed outside quotes.
    std::size_t end = at;
    bool quoted = false;
    // A doubled quote flips the state twice and leaves it as it was, so this scan needs no case of
    // its own for it and agrees with Fields on where quotes are open.
    while (end < text.size() && (quoted || text[end] != '\n')) {
      if (text[end] == '"') quoted = !quoted;
      ++end;
    }
    const std::string record = text.substr(at, end - at);
    at = end + 1;
    // Counts records, the header being 1; a line break inside quotes does not advance it.
    ++line;
    const std::vector<std::string> f = Fields(record);
    if (header) {
      // The column count and the two outer names identify the header; the columns between are
      // taken by position below.
      if (f.size() != 8 || f[0] != "part_number" || f[7] != "catalogue") {
        throw DataError(file.string(), line, "is not a batch's manifest");
      }
      header = false;
      continue;
    }
    // A blank line is refused here too, since it yields one field and not eight. The line feed
    // that ends the last row starts no further record.
    if (end > text.size() || f.size() != 8) {
      throw DataError(file.string(), line, "holds a row cut short or of other columns");
    }
    rows.push_back({f[0], f[2], f[3], f[5], f[7]});
  }
  // Still set when no record was read: the file is empty or holds the byte order mark alone. A
  // header without rows is accepted and gives an empty list.
  if (header) throw DataError(file.string(), 0, "is empty");
  return rows;
}

// Empty names are dropped, so "a;;b" gives a and b, and a row without files gives an empty list.
std::vector<std::string> Split(const std::string& files) {
  std::vector<std::string> names;
  std::stringstream in(files);
  for (std::string name; std::getline(in, name, ';');) {
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

// Returns nothing when the file cannot be opened, which the caller must tell apart from an empty
// string, the content of an empty file.
std::optional<std::string> ReadWhole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Collects faults, naming the first few of each kind and counting the rest.
class Faults {
 public:
  // `kind` is both the key of the count and the wording of the closing line, so it is written as a
  // plural. With 13 faults of one kind, 10 are named and the end reads "and 3 more" with the kind.
  void Add(const std::string& kind, const std::string& text) {
    std::size_t& n = counts_[kind];
    if (++n <= kNamedFaults) lines_.push_back(text);
  }
  bool any() const { return !counts_.empty(); }
  void Write(std::ostream& err) const {
    // Named faults come out in the order they were found, kinds mixed; the counts follow in
    // alphabetical order of kind.
    for (const std::string& line : lines_)
      err << "pistra-cli: check-shards: " << line << '\n';
    for (const auto& [kind, n] : counts_) {
      if (n > kNamedFaults) {
        err << "pistra-cli: check-shards: and " << (n - kNamedFaults) << " more " << kind << '\n';
      }
    }
  }

 private:
  std::map<std::string, std::size_t> counts_;
  std::vector<std::string> lines_;
};

// A scratch folder for the whole batch, removed with this object.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "pistra-check-shards.XXXXXX").string();
    // mkdtemp replaces the X's in the buffer it is given, so the pattern must be a writable
    // string, and it holds the real name only after the call. When this throws, the destructor
    // does not run and there is no folder to remove.
    if (mkdtemp(pattern.data()) == nullptr) {
      throw OutputError(pattern, "the scratch folder for the whole batch cannot be made");
    }
    path_ = pattern;
  }
  ~Scratch() {
    // The error code form keeps a failed removal from throwing out of the destructor, which would
    // end the program.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

}  // namespace

int RunShardCheck(const fs::path& data, const BatchRequest& whole,
                  const std::vector<fs::path>& shards, std::ostream& out, std::ostream& err) {
  Faults faults;

  // The shards' rows, each with the folder it came from.
  struct Found {
    Row row;
    fs::path folder;
  };
  // Part number to all rows that name it, over the shards: one row is right, more are a doubled
  // entry, and no key means a missing one.
  std::map<std::string, std::vector<Found>> byPart;
  std::map<std::string, std::set<std::string>> revisions;  // revision -> folders
  std::size_t shardRows = 0;
  std::set<fs::path> seenFolders;
  for (const fs::path& folder : shards) {
    std::error_code ec;
    const fs::path canonical = fs::weakly_canonical(folder, ec);
    // Compared in canonical form, so "a" and "./a" count as one folder. Reading it twice would
    // report each of its entries as doubled. If the path cannot be resolved, its given spelling is
    // used.
    if (!seenFolders.insert(ec ? folder : canonical).second) {
      faults.Add("folders named twice", folder.string() + " is named twice");
      continue;
    }
    const fs::path manifest = folder / kManifest;
    // This fault does not skip the folder: a finished manifest beside the partial one is still
    // read, so its entries are not reported as missing as well.
    if (fs::exists(folder / (std::string(kManifest) + ".partial"))) {
      faults.Add("unfinished shards", folder.string() +
                                          ": the shard did not finish (a partial manifest "
                                          "is there)");
    }
    if (!fs::is_regular_file(manifest)) {
      faults.Add("shards without a manifest", folder.string() + ": no " + std::string(kManifest) +
                                                  " (the shard did not run or did not finish)");
      continue;
    }
    std::vector<Row> rows;
    try {
      rows = ReadManifest(manifest);
    } catch (const DataError& e) {
      faults.Add("unreadable manifests", e.what());
      continue;
    }
    // Begins with the manifest itself, which no row needs to name.
    std::set<std::string> named{std::string(kManifest)};
    for (const Row& row : rows) {
      revisions[row.catalogue].insert(folder.string());
      byPart[row.partNumber].push_back({row, folder});
      for (const std::string& file : Split(row.files))
        named.insert(file);
      ++shardRows;
    }
    // Looks at the folder's direct entries only; a subfolder is judged by its own name, not by its
    // contents.
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string name = entry.path().filename().string();
      if (!named.contains(name)) {
        faults.Add("files in no manifest",
                   (folder / name).string() + " is named by no row of the shard's manifest");
      }
    }
  }

  // Revisions are gathered from rows, so a shard whose manifest has only a header adds none.
  if (revisions.size() > 1) {
    std::string list;
    for (const auto& [revision, folders] : revisions) {
      list += (list.empty() ? "" : "; ") + revision + " in";
      for (const std::string& f : folders)
        list += ' ' + f;
    }
    faults.Add("torn catalogues", "the shards were drawn from " + std::to_string(revisions.size()) +
                                      " catalogue revisions, not one (the catalogue changed "
                                      "during the run): " +
                                      list);
  }

  // The same batch, whole, drawn here.
  Scratch scratch;
  BatchRequest request = whole;
  request.out = scratch.path() / "whole";
  request.manifest.clear();
  request.quiet = true;
  // Shard 1 of 1 is the undivided batch, whatever shard the caller's request carried.
  request.shard = request.shards = 1;
  std::istringstream none;
  std::ostringstream quiet;
  const int drawn = RunBatch(data, request, none, quiet);
  // Results up to kFileFailed go on to the comparison, where the status and error of each row are
  // checked like its files. A higher one is returned as this command's own.
  if (drawn > kFileFailed) {
    err << "pistra-cli: check-shards: the whole batch stopped (" << drawn << ")\n";
    return drawn;
  }
  // Unlike a shard's manifest, this one is read without a catch: a DataError here leaves the
  // function, and the scratch folder is removed on the way out.
  const std::vector<Row> expected = ReadManifest(request.out / kManifest);
  const std::string revision = expected.empty() ? std::string() : expected.front().catalogue;
  // Skipped when the shards disagree among themselves, which was reported above, and when there
  // are no rows to take a revision from.
  if (revisions.size() == 1 && !expected.empty() && revisions.begin()->first != revision) {
    faults.Add("other catalogues", "the shards were drawn from catalogue " +
                                       revisions.begin()->first + ", the catalogue in " +
                                       data.string() + " is " + revision);
  }

  std::set<std::string> wholeParts;
  std::size_t compared = 0;
  for (const Row& want : expected) {
    wholeParts.insert(want.partNumber);
    const auto found = byPart.find(want.partNumber);
    if (found == byPart.end()) {
      faults.Add("part numbers in no shard",
                 want.partNumber + " is in no shard (a shard is missing or did not finish)");
      continue;
    }
    // With several rows there is no telling which to compare, so the entry's files are left
    // unchecked.
    if (found->second.size() > 1) {
      std::string where;
      for (const Found& f : found->second)
        where += ' ' + f.folder.string();
      faults.Add("part numbers in more than one row",
                 want.partNumber + " is drawn " + std::to_string(found->second.size()) +
                     " times, in" + where + " (a shard run twice, or shards of other counts)");
      continue;
    }
    const Found& got = found->second.front();
    if (got.row.status != want.status || got.row.error != want.error ||
        got.row.files != want.files) {
      faults.Add("rows unlike the whole batch's",
                 (got.folder / kManifest).string() + ": " + want.partNumber + " is " +
                     got.row.status + " [" + got.row.files + "], the whole batch has it " +
                     want.status + " [" + want.files + "]");
      continue;
    }
    // The lists of files are equal by now, so either row's would serve.
    for (const std::string& file : Split(want.files)) {
      const auto mine = ReadWhole(got.folder / file);
      const auto theirs = ReadWhole(request.out / file);
      // A file lacking in the scratch folder leaves nothing to compare with and stops the check,
      // while one lacking in a shard is a fault of that shard.
      if (!theirs) throw DataError((request.out / file).string(), 0, "cannot be read back");
      if (!mine) {
        faults.Add("files missing", (got.folder / file).string() + " is missing");
        continue;
      }
      if (*mine != *theirs) {
        // Offset of the first difference, counted from 0. When one file is the beginning of the
        // other it is the shorter length: "abc" against "abcd" gives 3.
        std::size_t at = 0;
        while (at < mine->size() && at < theirs->size() && (*mine)[at] == (*theirs)[at])
          ++at;
        faults.Add("files unlike the whole batch's",
                   (got.folder / file).string() + " differs from the whole batch's at byte " +
                       std::to_string(at) + " (" + std::to_string(mine->size()) + " bytes, " +
                       std::to_string(theirs->size()) + " in the whole batch)");
        continue;
      }
      ++compared;
    }
  }
  // The opposite direction: rows in the shards that the batch does not have, which the loop over
  // the expected rows cannot see.
  for (const auto& [part, found] : byPart) {
    if (!wholeParts.contains(part)) {
      faults.Add("part numbers not in the batch", (found.front().folder / kManifest).string() +
                                                      ": " + part +
                                                      " is not an entry of the batch");
    }
  }

  if (faults.any()) {
    faults.Write(err);
    return kRefused;
  }
  out << "check-shards: " << shards.size() << " shards hold the " << expected.size()
      << " entries of the batch once each (" << shardRows << " rows), drawn from catalogue "
      << revision << "; " << compared << " files byte for byte as the whole batch draws them\n";
  return kDone;
}

}  // namespace pistra::cli
