// What pistra-cli writes for people who file drawings away: the paper and scale of PDF pages,
// the title block's words, white pictures, units in file names, and the datasheet.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "data/revision.h"
#include "support/dxfcheck.h"
#include "support/tempdir.h"

#ifdef PISTRA_WITH_PICTURES

#include <QImage>
#include <QString>

namespace pistra {
namespace {

using test::ShellQuote;
using test::TempDir;

class Documents : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v pdftotext >/dev/null 2>&1 && command -v pdfinfo >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "no poppler tools";
    }
  }
  // Runs pistra-cli on the shipped catalogue in `dir`; the exit code.
  int Cli(const std::string& arguments) {
    const std::string command = "cd " + ShellQuote(dir.path().string()) + " && " +
                                ShellQuote(PISTRA_CLI) + " --data " +
                                ShellQuote(PISTRA_CATALOG_DIR) + " " + arguments +
                                " >stdout 2>stderr";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + status;
  }
  // What a poppler tool prints about a file of `dir`.
  std::string Tool(const std::string& tool, const std::string& file) {
    const std::string command = "cd " + ShellQuote(dir.path().string()) + " && " + tool + " " +
                                ShellQuote(file) + " - >tool.txt 2>/dev/null";
    if (tool == "pdfinfo") {
      EXPECT_EQ(std::system(("cd " + ShellQuote(dir.path().string()) + " && pdfinfo " +
                             ShellQuote(file) + " >tool.txt").c_str()),
                0);
    } else {
      EXPECT_EQ(std::system(command.c_str()), 0);
    }
    return dir.Read("tool.txt");
  }
  TempDir dir;
};

// Each sheet is landscape; without --paper millimetres take A4 and inches Letter, or A3 and
// Tabloid when the drawing stands at no standard scale there with legible texts; fit takes
// the picture's shape and says the drawing is not to scale.
TEST_F(Documents, PdfPageSizeFollowsThePaper) {
  struct Case {
    const char* options;
    const char* pageSize;
    const char* scale;
  };
  const Case cases[] = {
      // With texts legible on paper the drawing stands at no scale on Letter or A4: asked
      // for, the sheet is kept and the drawing not to scale; by default the larger sheet.
      {"--paper a4", "842 x 595 pts (A4)", "NOT TO SCALE"},
      {"--paper a3", "1191 x 842 pts (A3)", "SCALE 1:1"},
      {"--paper letter", "792 x 612 pts (letter)", "NOT TO SCALE"},
      {"--paper tabloid", "1224 x 792 pts", "SCALE 1:1"},
      {"", "1224 x 792 pts", "SCALE 1:1"},
      {"--units mm", "1191 x 842 pts (A3)", "SCALE 1:1"},
      {"--paper fit --size 800x500", "600 x 375 pts", "NOT TO SCALE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    ASSERT_EQ(Cli(std::string("draw 1500D01-01A --pdf p.pdf ") + c.options), 0) << dir.Read("stderr");
    EXPECT_NE(Tool("pdfinfo", "p.pdf").find("Page size:       " + std::string(c.pageSize)),
              std::string::npos)
        << dir.Read("tool.txt");
    EXPECT_NE(Tool("pdftotext", "p.pdf").find(c.scale), std::string::npos) << dir.Read("tool.txt");
  }
}

// A short cylinder is drawn at a larger scale than a long one on the same sheet.
TEST_F(Documents, ShortAndLongCylindersTakeTheirOwnScale) {
  struct Case {
    const char* part;
    const char* scale;
  };
  for (const Case& c : {Case{"0313D01-01A", "SCALE 2:1"}, Case{"1500D01-12A", "SCALE 1:2"}}) {
    SCOPED_TRACE(c.part);
    ASSERT_EQ(Cli(std::string("draw ") + c.part + " --pdf p.pdf --paper tabloid"), 0);
    EXPECT_NE(Tool("pdftotext", "p.pdf").find(c.scale), std::string::npos) << dir.Read("tool.txt");
  }
}

// The page says what it is: units, part number, rod position and the catalogue's revision,
// in its text and in its document information.
TEST_F(Documents, PdfNamesUnitsPartNumberAndRevision) {
  const std::string revision = RevisionOfFolder(PISTRA_CATALOG_DIR).text();
  struct Case {
    const char* options;
    const char* units;
    const char* rod;
  };
  for (const Case& c : {Case{"", "DIMENSIONS IN INCHES", "ROD RETRACTED"},
                        Case{"--units mm --stroke full", "DIMENSIONS IN MILLIMETRES",
                             "ROD AT FULL STROKE"}}) {
    SCOPED_TRACE(c.units);
    ASSERT_EQ(Cli(std::string("draw 1500D01-01A --pdf p.pdf ") + c.options), 0);
    const std::string text = Tool("pdftotext", "p.pdf");
    for (const std::string& expected :
         {std::string(c.units), std::string(c.rod), std::string("1500D01-01A"),
          "CATALOGUE REVISION " + revision, std::string("mount: D01 - D/A Nose Mount")}) {
      EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
    }
    EXPECT_NE(Tool("pdfinfo", "p.pdf").find(revision), std::string::npos) << dir.Read("tool.txt");
  }
}

// Pictures for documents are dark on white; black is asked for.
TEST_F(Documents, PngIsWhiteUnlessBlackIsAskedFor) {
  for (const auto& [options, corner] :
       {std::pair<const char*, QRgb>{"", qRgb(255, 255, 255)},
        std::pair<const char*, QRgb>{"--background black", qRgb(0, 0, 0)}}) {
    SCOPED_TRACE(options);
    ASSERT_EQ(Cli(std::string("draw M127006 --png p.png --size 400x300 ") + options), 0);
    const QImage image(QString::fromStdString((dir / "p.png").string()));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, corner & 0xFFFFFF);
    EXPECT_EQ(image.pixel(399, 0) & 0xFFFFFF, corner & 0xFFFFFF);
  }
}

// A batch in millimetres names its files so, next to the inch files of the same parts.
TEST_F(Documents, MillimetreFilesCarryTheirUnitsInTheName) {
  dir.WriteLines("list.txt", {"1500D01-01A", "M127006"});
  ASSERT_EQ(Cli("batch list.txt --out out --formats dxf,svg --jobs 1 --quiet"), 0)
      << dir.Read("stderr");
  ASSERT_EQ(Cli("batch list.txt --out out --formats dxf,svg --units mm --jobs 1 --quiet "
                "--manifest mm.csv"),
            0);
  for (const char* name : {"1500D01-01A.dxf", "1500D01-01A_mm.dxf", "1500D01-01A.svg",
                           "1500D01-01A_mm.svg", "M127006.dxf", "M127006_mm.dxf"}) {
    EXPECT_TRUE(std::filesystem::exists(dir / "out" / name)) << name;
  }
  EXPECT_NE(dir.Read("out/1500D01-01A.dxf"), dir.Read("out/1500D01-01A_mm.dxf"));
}

// The datasheet lists the accessories `accessories` lists for the part, and the ordering text.
TEST_F(Documents, DatasheetListsTheAccessoriesThatFit) {
  ASSERT_EQ(Cli("accessories 1500D01-01A"), 0);
  std::istringstream listed(dir.Read("stdout"));
  std::vector<std::string> fitting;
  for (std::string line; std::getline(listed, line);) {
    if (line.rfind("1500D01-01A ", 0) != 0) fitting.push_back(line.substr(0, line.find(' ')));
  }
  ASSERT_FALSE(fitting.empty());
  ASSERT_EQ(Cli("draw 1500D01-01A --datasheet d.pdf --units mm"), 0) << dir.Read("stderr");
  const std::string text = Tool("pdftotext", "d.pdf");
  for (const std::string& part : fitting) EXPECT_NE(text.find(part), std::string::npos) << part;
  for (const char* expected : {"ACCESSORIES THAT FIT", "stroke: 01A = 1 in (25.40 mm)",
                               "Quote the full part number with every order.",
                               "DIMENSIONS IN MILLIMETRES"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
  // The column of texts legible on paper takes more room than A4 has above the title block:
  // the automatic paper is then A3.
  EXPECT_NE(Tool("pdfinfo", "d.pdf").find("1191 x 842 pts (A3)"), std::string::npos);
}

// A hollow rod's through hole is a length of the catalogue's note: a millimetre drawing
// gives it in millimetres in every document (the CAD DXF, the PDF, the datasheet) and keeps
// the thread designation beside it; an inch drawing and the minimal DXF keep the note as the
// catalogue writes it.
TEST_F(Documents, MillimetreHollowRodNotesHaveNoInchLength) {
  struct Case {
    const char* part;
    const char* inches;  // the note as the catalogue writes it
    const char* mm;
  };
  const Case cases[] = {
      {"1062DH3-02A", "1/4-28 UNF - .100 Thru Hole", "1/4-28 UNF - 2.54 Thru Hole"},
      {"1250DH3-02A", "3/8-24 UNF - .150 Thru Hole", "3/8-24 UNF - 3.81 Thru Hole"},
      {"1500DH3-02A", "7/16-20 UNF - .175 Thru Hole", "7/16-20 UNF - 4.45 Thru Hole"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    const std::string part = c.part;
    ASSERT_EQ(Cli("draw " + part + " --units mm --dxf-format cad --dxf c.dxf --pdf p.pdf "
                  "--datasheet d.pdf"),
              0)
        << dir.Read("stderr");
    ASSERT_EQ(Cli("draw " + part + " --units mm --dxf m.dxf"), 0);
    ASSERT_EQ(Cli("draw " + part + " --dxf-format cad --dxf i.dxf"), 0);
    // pdftotext may break a line anywhere; the note's words are compared without spaces.
    const auto squeezed = [](std::string text) {
      std::erase_if(text, [](char ch) { return ch == ' ' || ch == '\n'; });
      return text;
    };
    const std::string cad = dir.Read("c.dxf");
    EXPECT_NE(cad.find(c.mm), std::string::npos);
    EXPECT_EQ(cad.find(c.inches), std::string::npos);
    for (const char* pdf : {"p.pdf", "d.pdf"}) {
      const std::string text = squeezed(Tool("pdftotext", pdf));
      EXPECT_NE(text.find(squeezed(c.mm)), std::string::npos) << pdf << "\n" << text;
      EXPECT_EQ(text.find(squeezed(c.inches)), std::string::npos) << pdf;
    }
    EXPECT_NE(dir.Read("m.dxf").find(c.inches), std::string::npos);
    EXPECT_NE(dir.Read("i.dxf").find(c.inches), std::string::npos);
  }
}

}  // namespace
}  // namespace pistra

#endif
