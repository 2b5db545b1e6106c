// Safe file names for part numbers: a safe part number is its own name; any other becomes a
// name that cannot leave the folder and differs from every other part number's name.

#include "jobs/names.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

namespace pistra::jobs {
namespace {

TEST(SafeName, SafePartNumbersKeepTheirName) {
  for (const char* part : {"1500D01-01A", "M117008", "1500D1-04A-02A", "0750d01-01a", "1.5+2"}) {
    EXPECT_EQ(SafeName(part), part);
  }
  EXPECT_EQ(SafeName(std::string(100, 'A')), std::string(100, 'A'));
}

TEST(SafeName, AnyOtherGetsADistinctNameThatStaysInTheFolder) {
  // clang-format off
  const std::string hostile[] = {
      "", ".", "..", "../x", "a/b", "/etc/passwd", "a\\b", ".hidden", "-rf", "_x",
      "M117008\t", "M117008\n", std::string("A\0B", 3), std::string("A\0C", 3),
      "\xD8" "1500", "\xD9" "1500", std::string(101, 'A'), std::string(102, 'A'),
      "1500D01-01A ", "1500D01-01A/..", "a b", "a_b",
  };
  // clang-format on
  const std::regex shape("_[A-Za-z0-9_+-]{0,40}_[0-9a-f]{16}");
  std::set<std::string> names;
  for (const std::string& part : hostile) {
    const std::string name = SafeName(part);
    EXPECT_TRUE(std::regex_match(name, shape)) << name;
    EXPECT_EQ(name.find(".."), std::string::npos) << name;
    names.insert(name);
  }
  EXPECT_EQ(names.size(), std::size(hostile)) << "two part numbers share a name";
  // No hashed name is also the name of a safe part number.
  for (const std::string& n : names)
    EXPECT_NE(SafeName(n), n);
}

// Every part of the name in its one place, each left out at its default.
TEST(FileName, SaysWhatTheFileShowsInOneOrder) {
  const auto parts = [](bool mm, const char* stroke, bool noDims, const char* paper,
                        bool datasheet) {
    FileNameParts p;
    p.millimetres = mm;
    p.stroke = stroke;
    p.noDims = noDims;
    p.paper = paper;
    p.datasheet = datasheet;
    return p;
  };
  struct Case {
    FileNameParts parts;
    const char* extension;
    const char* name;
  };
  const Case cases[] = {
      {parts(false, "", false, "", false), "dxf", "1500D01-01A.dxf"},
      {parts(false, "", false, "", false), "cad.dxf", "1500D01-01A.cad.dxf"},
      {parts(true, "", false, "", false), "step", "1500D01-01A_mm.step"},
      {parts(false, "mid", false, "", false), "svg", "1500D01-01A_mid.svg"},
      {parts(false, "0", false, "", false), "svg", "1500D01-01A.svg"},
      {parts(false, "", true, "", false), "png", "1500D01-01A_nodims.png"},
      {parts(false, "", false, "a3", false), "pdf", "1500D01-01A_a3.pdf"},
      {parts(false, "", false, "", true), "pdf", "1500D01-01A_datasheet.pdf"},
      {parts(true, "full", true, "tabloid", true), "pdf",
       "1500D01-01A_mm_full_nodims_tabloid_datasheet.pdf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileName("1500D01-01A", c.parts, c.extension), c.name);
  }
  // A part number that is no safe name keeps its safe form before the choices.
  EXPECT_EQ(FileName("a/b", parts(true, "", false, "", false), "dxf"), SafeName("a/b") + "_mm.dxf");
  EXPECT_EQ(PaperFileName(Paper::Auto), "");
  EXPECT_EQ(PaperFileName(Paper::Letter), "letter");
}

}  // namespace
}  // namespace pistra::jobs
