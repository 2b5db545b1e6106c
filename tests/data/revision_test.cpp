// The catalogue's revision: the same for copies of the same files in any folder, another one
// for a changed byte, and dated by the newest file.

#include "data/revision.h"

#include <gtest/gtest.h>

#include <utime.h>

#include <chrono>
#include <ctime>
#include <filesystem>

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

TEST(CatalogRevision, DatedByTheNewestFileAndCountsAMissingOne) {
  test::TempDir dir;
  dir.WriteLines("CYLINFO1.DAT", {"one"});
  dir.WriteLines("order.dat", {"two"});
  // Noon UTC of the day, as the file's modification time.
  const auto stamp = [](const fs::path& file, int y, unsigned m, unsigned d) {
    const auto noon = std::chrono::sys_days{std::chrono::year{y} / m / d} + std::chrono::hours{12};
    const std::time_t t = std::chrono::system_clock::to_time_t(noon);
    const utimbuf times{t, t};
    ASSERT_EQ(::utime(file.c_str(), &times), 0);
  };
  stamp(dir / "CYLINFO1.DAT", 2024, 3, 5);
  stamp(dir / "order.dat", 2025, 11, 30);
  const CatalogRevision both = RevisionOfFolder(dir.path());
  EXPECT_EQ(both.date, "2025-11-30");

  fs::remove(dir / "order.dat");
  const CatalogRevision one = RevisionOfFolder(dir.path());
  EXPECT_EQ(one.date, "2024-03-05");
  EXPECT_NE(one.hash, both.hash);

  test::TempDir empty;
  EXPECT_EQ(RevisionOfFolder(empty.path()).date, "0000-00-00");
}

}  // namespace
}  // namespace pistra
