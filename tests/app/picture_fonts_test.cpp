// The font pictures are drawn in without a desktop: Liberation Sans from its own folder
// (PISTRA_FONT_DIR, Debian's fonts-liberation by default), never a stand-in from the rest
// of the system. A folder without it refuses the picture with a message naming the folder;
// a folder holding nothing but it draws the very same picture as the default.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/dxfcheck.h"
#include "support/tempdir.h"

namespace pistra::test {
namespace {

namespace fs = std::filesystem;

#ifdef PISTRA_WITH_PICTURES

const fs::path kLiberation = "/usr/share/fonts/truetype/liberation";
const std::string kPart = "1500D01-01A";

struct Outcome {
  int code = -1;
  std::string err;
};

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class PictureFonts : public ::testing::Test {
 protected:
  // pistra-cli with `arguments`, PISTRA_FONT_DIR set to `fonts` unless empty, and fontconfig's
  // own caches kept in the scratch folder.
  Outcome Draw(const std::string& arguments, const std::string& fonts = {}) {
    std::string command = "XDG_CACHE_HOME=" + ShellQuote((dir / "cache").string()) + " ";
    if (!fonts.empty()) command += "PISTRA_FONT_DIR=" + ShellQuote(fonts) + " ";
    command += ShellQuote(PISTRA_CLI) + " --data " + ShellQuote(PISTRA_CATALOG_DIR) + " draw " +
               kPart + " " + arguments + " >/dev/null 2>" + ShellQuote((dir / "err").string());
    const int status = std::system(command.c_str());
    Outcome r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + status;
    r.err = ReadAll(dir / "err");
    return r;
  }
  std::string At(const std::string& name) const { return (dir / name).string(); }
  void SetUp() override {
    if (!fs::exists(kLiberation / "LiberationSans-Regular.ttf")) {
      GTEST_SKIP() << "fonts-liberation is not installed (scripts/deps installs it)";
    }
  }

  TempDir dir;
};

// The base fonts a PDF names, without the subset's tag (ABCDEF+).
std::set<std::string> PdfFonts(const std::string& pdf) {
  std::set<std::string> names;
  const std::regex name(R"(/(?:BaseFont|FontName) */(?:[A-Z]{6}\+)?([A-Za-z0-9-]+))");
  for (std::sregex_iterator it(pdf.begin(), pdf.end(), name), end; it != end; ++it)
    names.insert((*it)[1]);
  return names;
}

TEST_F(PictureFonts, DrawingAndDatasheetAreSetInLiberationSans) {
  const Outcome r =
      Draw("--pdf " + ShellQuote(At("a.pdf")) + " --datasheet " + ShellQuote(At("d.pdf")));
  ASSERT_EQ(r.code, 0) << r.err;
  for (const char* file : {"a.pdf", "d.pdf"}) {
    EXPECT_EQ(PdfFonts(ReadAll(dir / file)), std::set<std::string>{"LiberationSans"}) << file;
  }
}

TEST_F(PictureFonts, AFolderWithoutTheDrawingFontRefusesEveryPicture) {
  // Empty, and holding only another face of the same family's makers: neither may stand in.
  fs::create_directories(dir / "empty");
  fs::create_directories(dir / "mono");
  fs::copy_file(kLiberation / "LiberationMono-Regular.ttf",
                dir / "mono" / "LiberationMono-Regular.ttf");
  for (const char* folder : {"empty", "mono", "missing"}) {
    for (const char* option : {"--png", "--svg", "--pdf", "--datasheet"}) {
      SCOPED_TRACE(std::string(folder) + " " + option);
      const fs::path out = dir / "out.file";
      const Outcome r = Draw(std::string(option) + " " + ShellQuote(out.string()), At(folder));
      EXPECT_EQ(r.code, 2) << r.err;
      EXPECT_NE(r.err.find("pistra-cli: " + At(folder) + ": no Liberation Sans here"),
                std::string::npos)
          << r.err;
      EXPECT_FALSE(fs::exists(out));
    }
  }
}

TEST_F(PictureFonts, AFolderOfTheDrawingFontAloneDrawsTheSamePictures) {
  // A name the font configuration's own syntax would misread unless it is escaped.
  const std::string folder = "sans & <fonts> \"1\"";
  fs::create_directories(dir / folder);
  fs::copy_file(kLiberation / "LiberationSans-Regular.ttf",
                dir / folder / "LiberationSans-Regular.ttf");
  for (const char* kind : {"png", "svg", "pdf"}) {
    SCOPED_TRACE(kind);
    const std::string usual = At(std::string("usual.") + kind);
    const std::string alone = At(std::string("alone.") + kind);
    ASSERT_EQ(Draw(std::string("--") + kind + " " + ShellQuote(usual)).code, 0);
    const Outcome r = Draw(std::string("--") + kind + " " + ShellQuote(alone), At(folder));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_GT(fs::file_size(usual), 100u);
    EXPECT_TRUE(ReadAll(usual) == ReadAll(alone)) << "the pictures differ";
  }
}

#endif

}  // namespace
}  // namespace pistra::test
