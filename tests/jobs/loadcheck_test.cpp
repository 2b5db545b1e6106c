// A damaged catalogue is refused when it is loaded, at the file at fault: emptied, cut in
// half, replaced by other bytes, without a file, or with its shape library emptied or
// lacking a shape a drawing needs.

#include "jobs/loadcheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "jobs/drawjob.h"
#include "support/tempdir.h"

namespace pistra::jobs {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

void CopyCatalogue(const fs::path& to) {
  fs::create_directories(to);
  for (const auto& entry : fs::directory_iterator(PISTRA_CATALOG_DIR))
    fs::copy_file(entry.path(), to / entry.path().filename());
}

// The file's text without the lines from the one equal to `line` up to the next name line
// of the library (a line that is no number).
std::string WithoutShape(const std::string& text, const std::string& line) {
  const std::string framed = "\r\n" + text;
  const std::size_t at = framed.find("\r\n" + line + "\r\n");
  if (at == std::string::npos) return text;
  std::size_t end = at + line.size() + 2;  // in `text`, past the name line
  while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) ||
                               text[end] == '-' || text[end] == ' ' || text[end] == '.')) {
    end = text.find("\r\n", end);
    end = end == std::string::npos ? text.size() : end + 2;
  }
  return text.substr(0, at) + text.substr(end);
}

TEST(LoadCheck, TheShippedCatalogueDraws) {
  EXPECT_NO_THROW(CheckCatalogueDraws(Catalog::Load(PISTRA_CATALOG_DIR)));
  // The optional files may be missing.
  TempDir dir;
  CopyCatalogue(dir.path());
  for (const char* optional : {"SETTINGS.DAT", "order.dat", "REVISION.DAT"})
    fs::remove(dir / optional);
  EXPECT_NO_THROW(CheckCatalogueDraws(Catalog::Load(dir.path())));
}

TEST(LoadCheck, ADamagedCatalogueIsRefusedAtItsFile) {
  const std::string cylinders = TempDir::ReadFile(fs::path(PISTRA_CATALOG_DIR) / "CYLINFO1.DAT");
  const std::string shapes = TempDir::ReadFile(fs::path(PISTRA_CATALOG_DIR) / "FINAL.QZW");
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> damage;
    std::string file;  // the file the refusal names
    bool cheap;        // found without drawing
  };
  const Case cases[] = {
      {"empty cylinder file", [](const fs::path& d) { TempDir::WriteFile(d / "CYLINFO1.DAT", ""); },
       "CYLINFO1.DAT", true},
      {"cylinder file cut in half",
       [&](const fs::path& d) {
         TempDir::WriteFile(d / "CYLINFO1.DAT", cylinders.substr(0, cylinders.size() / 2));
       },
       "CYLINFO1.DAT", false},
      {"cylinder file of other bytes",
       [](const fs::path& d) { TempDir::WriteFile(d / "CYLINFO1.DAT", "garbage\r\n\x01\x02\r\n"); },
       "CYLINFO1.DAT", false},
      {"no error texts", [](const fs::path& d) { fs::remove(d / "erLEADER.DAT"); }, "erLEADER.DAT",
       true},
      {"a folder in place of the accessory list",
       [](const fs::path& d) {
         fs::remove(d / "PACCESS.DAT");
         fs::create_directory(d / "PACCESS.DAT");
       },
       "PACCESS.DAT", true},
      {"settings file of other bytes",
       [](const fs::path& d) { TempDir::WriteFile(d / "SETTINGS.DAT", "garbage\r\nx\r\n"); },
       "SETTINGS.DAT", false},
      {"empty shape library", [](const fs::path& d) { TempDir::WriteFile(d / "FINAL.QZW", ""); },
       "FINAL.QZW", true},
      {"shape library without the rod of the first bore",
       [&](const fs::path& d) { TempDir::WriteFile(d / "FINAL.QZW", WithoutShape(shapes, "fHN")); },
       "FINAL.QZW", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    CopyCatalogue(dir.path());
    c.damage(dir.path());
    const auto catalog = Catalog::Load(dir.path());
    try {
      CheckCatalogueDraws(catalog);
      ADD_FAILURE() << "accepted";
    } catch (const DataError& e) {
      EXPECT_EQ(e.file(), c.file) << e.what();
    }
    if (c.cheap) {
      EXPECT_THROW(CheckCatalogueFiles(*catalog), DataError);
    }
  }
}

// The title block's lines of order.dat are bounded: a megabyte line is refused at once at
// its line instead of holding a drawing (and a server's thread) while it is fitted.
TEST(LoadCheck, ATitleLineBeyondReachIsRefusedAtItsLine) {
  for (const int line : {1, 2}) {
    SCOPED_TRACE(line);
    TempDir dir;
    CopyCatalogue(dir.path());
    const std::string huge(1 << 20, 'W');
    TempDir::WriteFile(dir / "order.dat",
                       line == 1 ? huge + "\r\nRound-body\r\n" : "Maker\r\n" + huge + "\r\n");
    Drawer drawer(Catalog::Load(dir.path()));
    const TypedCheck checked = drawer.Check("1500D01-01A");
    ASSERT_EQ(checked.code, 0);
    drawer.Build("1500D01-01A", checked, StrokeChoice::Initial);
    try {
      (void)drawer.Title();
      ADD_FAILURE() << "a line of a megabyte went into the title block";
    } catch (const DataError& e) {
      EXPECT_EQ(e.file(), "order.dat");
      EXPECT_EQ(e.line(), line);
    }
  }
  // A name of sensible length is taken.
  TempDir dir;
  CopyCatalogue(dir.path());
  TempDir::WriteFile(dir / "order.dat", std::string(200, 'M') + "\r\nRound-body\r\n");
  Drawer drawer(Catalog::Load(dir.path()));
  const TypedCheck checked = drawer.Check("1500D01-01A");
  drawer.Build("1500D01-01A", checked, StrokeChoice::Initial);
  EXPECT_EQ(drawer.Title().maker, std::string(200, 'M'));
}

}  // namespace
}  // namespace pistra::jobs
