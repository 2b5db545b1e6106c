/*
 * Folds the names, presence and content hashes of the catalogue's files into one short hash, and
 * reads the stated day from the first line of the revision file. A day counts only if the strict
 * parser accepts it, and that parser serves the revision, its conversion to seconds and the fault
 * report alike, so the three agree on what a date is. The PDF step then writes those seconds over
 * an existing creation date.
 */
#include "data/revision.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace pistra {

namespace {

// Takes the value's bytes lowest first by shifting, so the result does not depend on the machine's
// byte order.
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
  // The length closes the text, so that "AB" then "C" hashes differently from "A" then "BC".
  Mix(hash, text.size());
}

std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && blank(text.back()))
    text.remove_suffix(1);
  return text;
}

// The day of a "YYYY-MM-DD" text that names one of the Gregorian calendar.
std::optional<std::chrono::year_month_day> DayOf(std::string_view text) {
  // With the length fixed at ten, the indexing below stays inside the text.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  int fields[3] = {0, 0, 0};
  const std::size_t starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
  for (int f = 0; f < 3; ++f) {
    for (std::size_t i = starts[f]; i < starts[f] + lengths[f]; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      fields[f] = fields[f] * 10 + (text[i] - '0');
    }
  }
  const std::chrono::year_month_day day{std::chrono::year{fields[0]},
                                        std::chrono::month{static_cast<unsigned>(fields[1])},
                                        std::chrono::day{static_cast<unsigned>(fields[2])}};
  // ok() rejects days such as 2026-02-30 but accepts year 0, hence the separate test.
  if (!day.ok() || fields[0] < 1) return std::nullopt;
  return day;
}

// The first line of the revision file, when the catalogue holds one it can read.
std::optional<std::string> RevisionLine(const Catalog& catalog) {
  const auto* file = catalog.Find(kRevisionFile);
  if (file == nullptr || !(*file)->ok()) return std::nullopt;
  TextFile reader = (*file)->Open();
  // An empty file yields an empty line, not nullopt: RevisionLineFault then reports it as no date
  // instead of as unreadable.
  if (reader.Eof()) return std::string();
  return reader.ReadLine();
}

}  // namespace

long long CatalogRevision::seconds() const {
  const auto day = DayOf(date);
  if (!day) return 0;
  // Counts whole days from 1970-01-01, so 1970-01-02 gives 86400 and earlier dates give negative
  // values.
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::sys_days{*day}.time_since_epoch())
      .count();
}

CatalogRevision RevisionOf(const Catalog& catalog) {
  // Every file the catalogue is read from, in the catalogue's own order, by name, an absent
  // one counted as absent: the folder they lie in, their inodes and time stamps are left out.
  std::uint64_t hash = 14695981039346656037ULL;
  for (const std::string& name : Catalog::FileNames()) {
    Mix(hash, name);
    const auto* file = catalog.Find(name);
    if (file == nullptr || !(*file)->ok()) {
      // The 0 or 1 after each name keeps an absent or unreadable file distinct from an empty one.
      Mix(hash, std::uint64_t{0});
      continue;
    }
    Mix(hash, std::uint64_t{1});
    Mix(hash, (*file)->contentHash());
  }
  CatalogRevision revision;
  char text[32];
  // XORs the upper and lower halves into 32 bits, zero-padded to eight digits: halves 0x12 and
  // 0x34 give "00000026".
  std::snprintf(text, sizeof text, "%08llx",
                static_cast<unsigned long long>((hash >> 32) ^ (hash & 0xFFFFFFFFULL)));
  revision.hash = text;
  revision.date = kUnstatedDate;
  try {
    if (const auto line = RevisionLine(catalog)) {
      const std::string_view stated = Trimmed(*line);
      // The view points into `line`, so the date is copied before `line` goes out of scope.
      if (DayOf(stated)) revision.date = std::string(stated);
    }
  } catch (const DataError&) {
    // An unreadable revision line states no date; RevisionLineFault says why.
  }
  return revision;
}

CatalogRevision RevisionOfFolder(const std::filesystem::path& folder) {
  return RevisionOf(*Catalog::Load(folder));
}

std::optional<DataError> RevisionLineFault(const Catalog& catalog) {
  const auto* file = catalog.Find(kRevisionFile);
  // Tests presence, not ok(): a file that exists but cannot be read must go on to be reported.
  if (file == nullptr || !(*file)->identity().present) return std::nullopt;
  try {
    const auto line = RevisionLine(catalog);
    if (!line) {
      (void)(*file)->Open();  // raises why the file cannot be read
      return DataError(kRevisionFile, 0, "cannot be read");
    }
    if (DayOf(Trimmed(*line))) return std::nullopt;
    return DataError(kRevisionFile, 1,
                     "the catalogue's revision date " + Excerpt(*line) +
                         " is no date YYYY-MM-DD; the catalogue is dated " + kUnstatedDate);
  } catch (const DataError& error) {
    return error;
  }
}

void DatePdfByRevision(std::string& pdf, const CatalogRevision& revision) {
  const std::string key = "/CreationDate (D:";
  const std::size_t at = pdf.find(key);
  if (at == std::string::npos) return;
  const std::size_t from = at + key.size();
  const std::size_t end = pdf.find(')', from);
  const std::time_t when = static_cast<std::time_t>(revision.seconds());
  std::tm utc{};
  gmtime_r(&when, &utc);
  char date[32];
  std::strftime(date, sizeof date, "%Y%m%d%H%M%SZ", &utc);
  // Only a date of equal length is replaced: "20240101120000Z" has the 15 characters needed, while
  // one ending in "+01'00'" has 21 and stays as it is.
  if (end == std::string::npos || end - from != std::strlen(date)) return;
  pdf.replace(from, end - from, date);
}

}  // namespace pistra
