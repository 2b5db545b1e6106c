// The catalogue's revision: the same for copies of the same files in any folder and with any
// time stamps, another one for a changed byte of any file it is read from, and dated by the
// date the catalogue states.

#include "data/revision.h"

#include <gtest/gtest.h>

#include <utime.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <iterator>
#include <optional>
#include <set>

#include "support/tempdir.h"

namespace pistra {
namespace {

namespace fs = std::filesystem;

// A copy of the shipped catalogue, its time stamps kept as a copy by tar or cp -p keeps them.
void CopyCatalogue(const fs::path& to) {
  fs::create_directories(to);
  for (const auto& entry : fs::directory_iterator(PISTRA_CATALOG_DIR)) {
    const fs::path target = to / entry.path().filename();
    fs::copy_file(entry.path(), target);
    fs::last_write_time(target, fs::last_write_time(entry.path()));
  }
}

TEST(CatalogRevision, CopiesAgreeAndOneChangedByteDiffers) {
  test::TempDir dir;
  CopyCatalogue(dir / "a");
  CopyCatalogue(dir / "deeper" / "b");
  const CatalogRevision original = RevisionOfFolder(PISTRA_CATALOG_DIR);
  const CatalogRevision a = RevisionOfFolder(dir / "a");
  const CatalogRevision b = RevisionOfFolder(dir / "deeper" / "b");
  EXPECT_EQ(a.text(), original.text());
  EXPECT_EQ(b.text(), original.text());
  ASSERT_EQ(a.hash.size(), 8u);
  EXPECT_EQ(a.hash.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(a.text(), a.date + "." + a.hash);

  // One byte of the order text changed, its time stamp put back: only the hash can tell.
  const fs::path changed = dir / "deeper" / "b" / "order.dat";
  const auto stamp = fs::last_write_time(changed);
  std::string bytes = test::TempDir::ReadFile(changed);
  ASSERT_FALSE(bytes.empty());
  bytes[0] = bytes[0] == 'x' ? 'y' : 'x';
  test::TempDir::WriteFile(changed, bytes);
  fs::last_write_time(changed, stamp);
  const CatalogRevision after = RevisionOfFolder(dir / "deeper" / "b");
  EXPECT_NE(after.hash, a.hash);
  EXPECT_EQ(after.date, a.date);
}

// Noon UTC of a day, as a file's modification time.
void Stamp(const fs::path& file, int y, unsigned m, unsigned d) {
  const auto noon = std::chrono::sys_days{std::chrono::year{y} / m / d} + std::chrono::hours{12};
  const std::time_t t = std::chrono::system_clock::to_time_t(noon);
  const utimbuf times{t, t};
  ASSERT_EQ(::utime(file.c_str(), &times), 0);
}

// A copy made on another day (cp without -p, a fresh clone, an image) has other time stamps:
// the revision stays, and so does the time a STEP header or a PDF records.
TEST(CatalogRevision, FileTimesDoNotCount) {
  test::TempDir dir;
  CopyCatalogue(dir / "copy");
  for (const auto& entry : fs::directory_iterator(dir / "copy"))
    Stamp(entry.path(), 2031, 7, 4);
  const CatalogRevision original = RevisionOfFolder(PISTRA_CATALOG_DIR);
  const CatalogRevision copy = RevisionOfFolder(dir / "copy");
  EXPECT_EQ(copy.text(), original.text());
  EXPECT_EQ(copy.seconds(), original.seconds());
  // The shipped catalogue states its date.
  EXPECT_NE(original.date, kUnstatedDate);
  const auto fault = RevisionLineFault(*Catalog::Load(PISTRA_CATALOG_DIR));
  EXPECT_FALSE(fault) << fault->what();
}

// The date is the first line of REVISION.DAT when that is a date; otherwise the placeholder,
// and the fault is reported at its line. Every file counts toward the hash, the optional
// ones and a missing one too.
TEST(CatalogRevision, DatedByTheRevisionLine) {
  struct Case {
    const char* name;
    std::optional<std::string> bytes;  // REVISION.DAT, none: no such file
    std::string date;
    int faultLine;  // -1: no fault
  };
  const Case cases[] = {
      {"stated", "2025-11-30\r\nnotes of the author\r\n", "2025-11-30", -1},
      {"blanks around it", "  2024-02-29 \n", "2024-02-29", -1},
      {"no file", std::nullopt, kUnstatedDate, -1},
      {"empty file", "", kUnstatedDate, 1},
      {"no such day", "2025-02-29\r\n", kUnstatedDate, 1},
      {"other form", "30.11.2025\r\n", kUnstatedDate, 1},
      {"text after it", "2025-11-30 second edition\r\n", kUnstatedDate, 1},
  };
  std::set<std::string> hashes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    dir.WriteLines("CYLINFO1.DAT", {"one"});
    Stamp(dir / "CYLINFO1.DAT", 2030, 1, 2);
    if (c.bytes) test::TempDir::WriteFile(dir / "REVISION.DAT", *c.bytes);
    const CatalogRevision revision = RevisionOfFolder(dir.path());
    EXPECT_EQ(revision.date, c.date);
    hashes.insert(revision.hash);
    const auto fault = RevisionLineFault(*Catalog::Load(dir.path()));
    if (c.faultLine < 0) {
      EXPECT_FALSE(fault) << fault->what();
    } else {
      ASSERT_TRUE(fault);
      EXPECT_EQ(fault->file(), "REVISION.DAT");
      EXPECT_EQ(fault->line(), c.faultLine);
    }
  }
  EXPECT_EQ(hashes.size(), std::size(cases)) << "a revision file's bytes did not count";

  test::TempDir dir;
  dir.WriteLines("CYLINFO1.DAT", {"one"});
  const CatalogRevision without = RevisionOfFolder(dir.path());
  dir.WriteLines("SETTINGS.DAT", {"1 1 1"});
  EXPECT_NE(RevisionOfFolder(dir.path()).hash, without.hash) << "an optional file did not count";

  test::TempDir empty;
  EXPECT_EQ(RevisionOfFolder(empty.path()).date, kUnstatedDate);
}

// Midnight UTC of the stated day; the epoch for none.
TEST(CatalogRevision, SecondsOfTheDate) {
  EXPECT_EQ((CatalogRevision{"1970-01-02", "00000000"}.seconds()), 86400);
  EXPECT_EQ((CatalogRevision{"2026-12-15", "00000000"}.seconds()), 1797292800);
  EXPECT_EQ((CatalogRevision{kUnstatedDate, "00000000"}.seconds()), 0);
}

// A PDF's creation time becomes the revision's day, its length and so the offsets kept.
TEST(CatalogRevision, PdfDatedByTheRevision) {
  std::string pdf = "%PDF-1.4\n<< /CreationDate (D:20270102212517Z) >>\n";
  const std::size_t size = pdf.size();
  DatePdfByRevision(pdf, CatalogRevision{"2026-12-15", "00000000"});
  EXPECT_EQ(pdf, "%PDF-1.4\n<< /CreationDate (D:20261215000000Z) >>\n");
  EXPECT_EQ(pdf.size(), size);
  std::string other = "%PDF-1.4\n<< /Title (x) >>\n";
  const std::string before = other;
  DatePdfByRevision(other, CatalogRevision{"2026-12-15", "00000000"});
  EXPECT_EQ(other, before);
}

}  // namespace
}  // namespace pistra
