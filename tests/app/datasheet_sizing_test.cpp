// The datasheet's forces, air and buckling: the lines the sizing gives, on the page, in the
// drawing's units; none for an accessory; without the catalogue's sizing file, what is missing.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/catalog.h"
#include "sizing/answer.h"
#include "support/dxfcheck.h"
#include "support/tempdir.h"

#ifdef PISTRA_WITH_PICTURES

namespace pistra {
namespace {

using test::ShellQuote;
using test::TempDir;

class DatasheetSizing : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "no poppler";
  }
  // The text of the datasheet of `part` drawn from `data`, or what went wrong.
  std::string Sheet(const std::filesystem::path& data, const std::string& part,
                    const std::string& units) {
    const std::string command = "cd " + ShellQuote(dir.path().string()) + " && " +
                                ShellQuote(PISTRA_CLI) + " --data " + ShellQuote(data.string()) +
                                " draw " + part + " --units " + units +
                                " --datasheet d.pdf >out 2>err && pdftotext d.pdf sheet.txt";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << dir.Read("err");
    return dir.Read("sheet.txt");
  }
  TempDir dir;
};

TEST_F(DatasheetSizing, TheSizingsLinesInTheDrawingsUnits) {
  const DataFolder data(Catalog::Load(PISTRA_CATALOG_DIR));
  struct Case {
    const char* units;
    sizing::Units shown;
    const char* example;  // worked by hand: 1.7671 in^2 x 250 psi; (1.7671 - 0.19635) x 250
  } cases[] = {
      {"in", sizing::Units::Inches, "250 psi: extends 441.8 lbf, retracts 392.7 lbf"},
      {"mm", sizing::Units::Millimetres, "17.24 bar: extends 1965.2 N, retracts 1746.8 N"},
  };
  for (const Case& c : cases) {
    const std::string text = Sheet(PISTRA_CATALOG_DIR, "1500D02-04A", c.units);
    EXPECT_NE(text.find("FORCES, AIR AND BUCKLING"), std::string::npos) << text;
    const std::vector<std::string> lines = sizing::DatasheetLines(data, "1500D02-04A", 0, c.shown);
    ASSERT_GE(lines.size(), 4u);
    for (const std::string& line : lines)
      EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_EQ(lines[2].rfind(c.example, 0), 0u) << lines[2];
    EXPECT_NE(lines[3].find("longest stroke safe against buckling"), std::string::npos);
  }
  // An accessory has no forces.
  EXPECT_EQ(Sheet(PISTRA_CATALOG_DIR, "M117008", "in").find("FORCES"), std::string::npos);
}

TEST_F(DatasheetSizing, WithoutTheSizingFileTheSheetSaysWhatIsMissing) {
  TempDir catalogue;
  for (const auto& entry : std::filesystem::directory_iterator(PISTRA_CATALOG_DIR)) {
    if (entry.path().filename() != sizing::kSizingFile) {
      std::filesystem::copy_file(entry.path(), catalogue / entry.path().filename().string());
    }
  }
  const std::string text = Sheet(catalogue.path(), "1500D02-04A", "in");
  EXPECT_NE(text.find("not given: rated pressure range: the catalogue has no SIZING.DAT"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find(" psi: extends"), std::string::npos);
}

}  // namespace
}  // namespace pistra

#endif
