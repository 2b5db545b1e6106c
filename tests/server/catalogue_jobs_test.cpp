// What the server's jobs make of a catalogue folder, without a listening server: two
// replicas on copies of the same catalogue, made at different times and places, tag the same
// drawing alike and give the same bytes.

#include <gtest/gtest.h>

#include <utime.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>

#include "data/errors.h"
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

void CopyCatalogue(const fs::path& to) {
  fs::create_directories(to);
  for (const auto& entry : fs::directory_iterator(PISTRA_CATALOG_DIR))
    fs::copy_file(entry.path(), to / entry.path().filename());
}

// As a deployment replaces a file: written beside it, renamed into place.
void Replace(const fs::path& file, const std::string& bytes) {
  test::TempDir::WriteFile(file.string() + ".new", bytes);
  fs::rename(file.string() + ".new", file);
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A changed catalogue that fails the load checks is not switched to: the last good one is
// served, and readiness, the kept list and the metrics say so until good files return.
TEST(CatalogueJobs, ABrokenChangeKeepsTheLastGoodCatalogue) {
  test::TempDir dir;
  CopyCatalogue(dir.path());
  const Jobs jobs(dir.path(), std::chrono::milliseconds(0));
  const std::string good = jobs.Current().revision;
  EXPECT_TRUE(jobs.Ready());
  EXPECT_TRUE(jobs.KeptFiles().empty());
  EXPECT_TRUE(Has(jobs.MetricsText(), "\npistra_catalogue_kept 0\n"));

  const std::string cylinders = test::TempDir::ReadFile(dir / "CYLINFO1.DAT");
  const std::string shapes = test::TempDir::ReadFile(dir / "FINAL.QZW");
  struct Case {
    const char* name;
    const char* file;
    std::string bytes;
  };
  const Case cases[] = {
      {"cylinder file cut in half", "CYLINFO1.DAT", cylinders.substr(0, cylinders.size() / 2)},
      {"cylinder file emptied", "CYLINFO1.DAT", ""},
      {"cylinder file of other bytes", "CYLINFO1.DAT", "\x7f\x45garbage\r\n"},
      {"shape library emptied", "FINAL.QZW", ""},
  };
  int refused = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Replace(dir / c.file, c.bytes);
    ++refused;
    EXPECT_EQ(jobs.Current().revision, good);
    EXPECT_TRUE(jobs.Ready());
    const auto kept = jobs.KeptFiles();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].first, c.file);
    EXPECT_TRUE(Has(kept[0].second, "serving the last good catalogue " + good)) << kept[0].second;
    const std::string metrics = jobs.MetricsText();
    EXPECT_TRUE(Has(metrics, "\npistra_catalogue_kept 1\n")) << metrics;
    EXPECT_TRUE(Has(metrics, "\npistra_catalogue_refused_total " + std::to_string(refused) + "\n"))
        << metrics;
    // Every cylinder is still drawn from the kept catalogue.
    EXPECT_FALSE(jobs.Check("3000D01-02A").refusal);
    DrawingParams params;
    params.partNumber = "3000D01-02A";
    const Snapshot snapshot = jobs.Current();
    EXPECT_FALSE(jobs.Draw(snapshot, params).bytes.empty());
    Replace(dir / "CYLINFO1.DAT", cylinders);
    Replace(dir / "FINAL.QZW", shapes);
    EXPECT_TRUE(jobs.KeptFiles().empty());
    EXPECT_TRUE(Has(jobs.MetricsText(), "\npistra_catalogue_kept 0\n"));
  }
}

// A drawing that needs a shape the library lacks fails with the file and the shape's name
// (the server answers it 500 and goes on), while others are drawn.
TEST(CatalogueJobs, AMissingShapeFailsTheDrawingThatNeedsIt) {
  test::TempDir dir;
  CopyCatalogue(dir.path());
  std::string shapes = test::TempDir::ReadFile(dir / "FINAL.QZW");
  const std::size_t at = shapes.find("\r\nCRMPB\r\n");
  ASSERT_NE(at, std::string::npos);
  shapes.replace(at, 9, "\r\nXXXXX\r\n");
  test::TempDir::WriteFile(dir / "FINAL.QZW", shapes);
  const Jobs jobs(dir.path());
  ASSERT_TRUE(jobs.Ready());  // the sample does not need it
  DrawingParams params;
  params.partNumber = "0563D01-12A";
  try {
    (void)jobs.Draw(jobs.Current(), params);
    ADD_FAILURE() << "drawn without its shape";
  } catch (const DataError& e) {
    EXPECT_EQ(e.file(), "FINAL.QZW");
    EXPECT_TRUE(Has(e.what(), "'CRMPB'")) << e.what();
  }
  params.partNumber = "1500D01-01A";
  EXPECT_FALSE(jobs.Draw(jobs.Current(), params).bytes.empty());
}

// Without any good catalogue the server is not ready, and says why at the file.
TEST(CatalogueJobs, NoGoodCatalogueIsNotReady) {
  test::TempDir dir;
  CopyCatalogue(dir.path());
  test::TempDir::WriteFile(dir / "CYLINFO1.DAT", "");
  const Jobs jobs(dir.path(), std::chrono::milliseconds(0));
  EXPECT_FALSE(jobs.Ready());
  try {
    jobs.Verify();
    ADD_FAILURE() << "an empty cylinder file passed";
  } catch (const DataError& e) {
    EXPECT_EQ(e.file(), "CYLINFO1.DAT");
  }
  EXPECT_TRUE(Has(jobs.MetricsText(), "\npistra_catalogue_ready 0\n"));
  // Good files make it ready.
  fs::copy_file(fs::path(PISTRA_CATALOG_DIR) / "CYLINFO1.DAT", dir / "CYLINFO1.new");
  fs::rename(dir / "CYLINFO1.new", dir / "CYLINFO1.DAT");
  EXPECT_TRUE(jobs.Ready());
  EXPECT_TRUE(Has(jobs.MetricsText(), "\npistra_catalogue_ready 1\n"));
}

}  // namespace
}  // namespace pistra::server
