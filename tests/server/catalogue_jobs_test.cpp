// What the server's jobs make of a catalogue folder, without a listening server: two
// replicas on copies of the same catalogue, made at different times and places, tag the same
// drawing alike and give the same bytes.

#include <gtest/gtest.h>

#include <utime.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "data/revision.h"
#include "server/jobs.h"
#include "support/tempdir.h"

namespace pistra::server {
namespace {

namespace fs = std::filesystem;

TEST(CatalogueJobs, CopiesOfOneCatalogueAreOneVersion) {
  test::TempDir dir;
  const fs::path copy = dir / "replica-2" / "catalog";
  fs::create_directories(copy);
  std::time_t t = std::time(nullptr) + 86400 * 400;
  for (const auto& entry : fs::directory_iterator(PISTRA_CATALOG_DIR)) {
    fs::copy_file(entry.path(), copy / entry.path().filename());
    const utimbuf times{t, t};
    ASSERT_EQ(::utime((copy / entry.path().filename()).c_str(), &times), 0);
    t -= 7200;
  }
  const Jobs original(PISTRA_CATALOG_DIR), other(copy);
  const Snapshot a = original.Current(), b = other.Current();
  EXPECT_EQ(a.version, b.version);
  EXPECT_EQ(a.revision, b.revision);
  EXPECT_EQ(a.newest, b.newest);
  EXPECT_EQ(a.newest, RevisionOfFolder(PISTRA_CATALOG_DIR).seconds());
  for (const Format format : {Format::Pdf, Format::Datasheet, Format::Dxf}) {
    SCOPED_TRACE(static_cast<int>(format));
    DrawingParams params;
    params.partNumber = "1500D01-01A";
    params.format = format;
    const DrawingResult one = original.Draw(a, params), two = other.Draw(b, params);
    ASSERT_FALSE(one.bytes.empty());
    EXPECT_TRUE(one.bytes == two.bytes);
  }

  // One changed byte is another version.
  std::string order = test::TempDir::ReadFile(copy / "order.dat");
  order[0] = order[0] == 'x' ? 'y' : 'x';
  test::TempDir::WriteFile(copy / "order.dat", order);
  EXPECT_NE(Jobs(copy).Current().version, a.version);
}

}  // namespace
}  // namespace pistra::server
