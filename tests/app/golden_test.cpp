// Whole drawings of the shipped catalogue, one per mount family and one per accessory kind,
// compared with DXF files that were reviewed as pictures when they were made. A change of the
// build, of the DXF writer or of the catalogue shows up here as the first differing line.
//
// After an intended change: run with PISTRA_UPDATE_GOLDEN=1 (cli_tests --gtest_filter=Golden*),
// look at the pictures it leaves in the folder it names, and commit the files with the change.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "support/dxfcheck.h"
#include "support/tempdir.h"

namespace pistra::test {
namespace {

const std::filesystem::path kGoldenDir =
    std::filesystem::path(PISTRA_SOURCE_DIR) / "tests/app/golden";

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The first line where two texts differ, for the failure message.
std::string FirstDifference(const std::string& want, const std::string& got) {
  std::istringstream a(want), b(got);
  std::string la, lb;
  for (int line = 1;; ++line) {
    const bool moreA = static_cast<bool>(std::getline(a, la));
    const bool moreB = static_cast<bool>(std::getline(b, lb));
    if (!moreA && !moreB) return "same lines";
    if (!moreA || !moreB || la != lb) {
      return "line " + std::to_string(line) + ": expected \"" + la + "\", got \"" + lb + "\"";
    }
  }
}

TEST(Golden, DrawingsOfTheShippedCatalogue) {
  const bool update = std::getenv("PISTRA_UPDATE_GOLDEN") != nullptr;
  TempDir out;
  const std::filesystem::path pictures = std::filesystem::temp_directory_path() / "pistra-golden";
  if (update) std::filesystem::create_directories(pictures);
  // clang-format off
  const char* parts[] = {
      "1500D01-01A",     // nose mount
      "1500D03-01A",     // through rod
      "1500D06-02A",     // trunnion
      "1500DG2-02A",     // cushioned rear pivot, pivot turned a quarter
      "1500D1-04A-02A",  // multiposition
      "2000V01-02A",     // volume chamber
      "M117008",         // nose mount bracket
      "M127006",         // rod clevis with its jam nut
      "M129003",         // pivot bracket
      "M190208",         // hex nut
  };
  // clang-format on
  for (const char* part : parts) {
    SCOPED_TRACE(part);
    const std::filesystem::path golden = kGoldenDir / (std::string(part) + ".dxf");
    const std::filesystem::path drawn = update ? golden : out / (std::string(part) + ".dxf");
    std::string command = ShellQuote(PISTRA_CLI) + " --data " + ShellQuote(PISTRA_CATALOG_DIR) +
                          " draw " + part + " --dxf " + ShellQuote(drawn.string());
    if (update)
      command += " --png " + ShellQuote((pictures / (std::string(part) + ".png")).string());
    const int status = std::system((command + " >/dev/null").c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    if (update) {
      std::cout << "wrote " << golden << "\n";
      continue;
    }
    const std::string want = ReadFile(golden);
    const std::string got = ReadFile(drawn);
    ASSERT_FALSE(want.empty()) << "no golden file " << golden;
    EXPECT_TRUE(want == got) << FirstDifference(want, got);
    ExpectDxfReadsBack(golden);
  }
  if (update) std::cout << "pictures to review in " << pictures << "\n";
}

// The CAD-ready file of the same drawings carries the golden entities line for line, with
// every diameter sign written as %%C where the golden file keeps all but the first as the
// sign itself and texts placed vertically as the renderer places them, then the title block;
// ezdxf reads it strictly with nothing to audit.
// A DXF text with the groups that place its texts vertically (20 of the first point and 73)
// left out.
std::string TextsUnplaced(const std::string& dxf) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < dxf.size()) {
    std::size_t end = dxf.find('\n', at);
    if (end == std::string::npos) end = dxf.size();
    lines.push_back(dxf.substr(at, end - at));
    at = end + 1;
  }
  std::string out, type;
  for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
    if (lines[i] == "0\r") type = lines[i + 1];
    if (type == "TEXT\r" && (lines[i] == "20\r" || lines[i] == "73\r")) continue;
    out += lines[i] + "\n" + lines[i + 1] + "\n";
  }
  return out;
}

TEST(Golden, CadFormatCarriesTheGoldenEntities) {
  TempDir out;
  for (const char* part : {"1500D01-01A", "1500DG2-02A", "M127006"}) {
    SCOPED_TRACE(part);
    const std::filesystem::path drawn = out / (std::string(part) + ".dxf");
    const std::string command = ShellQuote(PISTRA_CLI) + " --data " +
                                ShellQuote(PISTRA_CATALOG_DIR) + " draw " + part +
                                " --dxf-format cad --dxf " + ShellQuote(drawn.string());
    const int status = std::system((command + " >/dev/null").c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    std::string want;
    for (char c : ReadFile(kGoldenDir / (std::string(part) + ".dxf"))) {
      want += c == '\xD8' ? std::string("%%C") : std::string(1, c);
    }
    const std::string got = ReadFile(drawn);
    const std::size_t entities = got.find("0\r\nSECTION\r\n2\r\nENTITIES\r\n");
    ASSERT_NE(entities, std::string::npos);
    EXPECT_EQ(got.rfind("0\r\nSECTION\r\n2\r\nHEADER\r\n", 0), 0u);
    // The title block follows the drawing's entities: the first of its entities is cut off.
    std::string section = got.substr(entities);
    const std::size_t title = section.find("\r\n8\r\nTITLE\r\n");
    ASSERT_NE(title, std::string::npos);
    const std::size_t start = section.rfind("0\r\n", title - 1);
    section = section.substr(0, start) + "0\r\nENDSEC\r\n0\r\nEOF\r\n";
    EXPECT_TRUE(TextsUnplaced(section) == TextsUnplaced(want))
        << FirstDifference(TextsUnplaced(want), TextsUnplaced(section));
    ExpectDxfReadsBack(drawn, DxfFrame::Cad);
  }
}

}  // namespace
}  // namespace pistra::test
