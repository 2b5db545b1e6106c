/*
 * Checks how the program picks its catalogue folder: one asked for comes first, then the working
 * directory if it holds the file CYLINFO1.DAT, then the shipped catalogue. The shipped path is
 * worked out from the program's folder alone, so made-up prefixes serve for most tests, and only
 * the last one looks at the running executable.
 */
#include "data/shipped.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/tempdir.h"

namespace pistra {
namespace {

namespace fs = std::filesystem;

TEST(DataFolderChoice, AskedThenWorkingDirectoryWithTheCatalogueThenShipped) {
  struct Case {
    const char* name;
    const char* asked;        // nullptr: no --data
    const char* workingFile;  // a file (or, ending in '/', a folder) made in the working dir
    const char* expected;     // "asked", "working" or "shipped"
  };
  // clang-format off
  const Case cases[] = {
      {"asked wins over a catalogue here", "/srv/catalogue", "CYLINFO1.DAT", "asked"},
      {"asked wins over an empty folder",  "relative/cat",   nullptr,        "asked"},
      {"working directory holds it",       nullptr,          "CYLINFO1.DAT", "working"},
      {"in another letter case",           nullptr,          "cylinfo1.dat", "working"},
      {"other data files are not enough",  nullptr,          "LEADERS1.DAT", "shipped"},
      {"a folder of that name is not it",  nullptr,          "CYLINFO1.DAT/", "shipped"},
      {"nothing here",                     nullptr,          nullptr,        "shipped"},
  };
  // clang-format on
  const fs::path program = "/opt/pistra 2/bin";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir here;
    if (c.workingFile) {
      const std::string name = c.workingFile;
      // A trailing slash asks for a folder: "CYLINFO1.DAT/" loses the slash and becomes a
      // directory of that name, which must not pass for the catalogue file.
      if (name.back() == '/') {
        fs::create_directories(here / name.substr(0, name.size() - 1));
      } else {
        here.WriteLines(name, {"1500D01"});
      }
    }
    std::optional<fs::path> asked;
    // Left empty for a null row, because a path must not be built from a null pointer.
    if (c.asked) asked = c.asked;
    // An asked folder comes back just as given: it need not exist, and a relative one is not made
    // absolute.
    const fs::path chosen = ChooseDataFolder(asked, here.path(), program);
    const std::string kind = c.expected;
    const fs::path expected = kind == "asked"     ? fs::path(c.asked)
                              : kind == "working" ? here.path()
                                                  : ShippedCatalog(program);
    EXPECT_EQ(chosen, expected);
  }
}

TEST(DataFolderChoice, ShippedCatalogueLiesAtTheSamePlaceRelativeToAnyPrefix) {
  const fs::path a = ShippedCatalog("/usr/bin");
  const fs::path b = ShippedCatalog("/home/someone/my programs/pistra/bin");
  EXPECT_TRUE(a.is_absolute());
  // No "." or ".." steps may remain in the path.
  EXPECT_EQ(a, a.lexically_normal());
  EXPECT_EQ(a.lexically_relative("/usr/bin"),
            b.lexically_relative("/home/someone/my programs/pistra/bin"));
  EXPECT_EQ(a.filename(), "catalog");
  EXPECT_EQ(a.parent_path().filename(), "pistra");
  // Nothing of the catalogue's path comes from where the program was built.
  EXPECT_EQ(a.string().find(PISTRA_SOURCE_DIR), std::string::npos) << a;
}

TEST(DataFolderChoice, ProgramFolderIsWhereTheRunningExecutableLies) {
  const fs::path folder = ProgramFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(folder.is_absolute());
  // data_tests is the name of this test executable, so renaming the build target breaks this
  // check.
  EXPECT_TRUE(fs::is_regular_file(folder / "data_tests")) << folder;
}

}  // namespace
}  // namespace pistra
