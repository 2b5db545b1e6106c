// What the exchange files carry for a CAD program beyond the shapes: the rod as an occurrence
// the program can drive along the axis, the same product at every stroke; the header naming
// the program that wrote the file.

#include <STEPCAFControl_Reader.hxx>
#include <TDF_LabelSequence.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "data/outfile.h"
#include "data/revision.h"
#include "pistra_version.h"
#include "model/probe.h"
#include "support/tempdir.h"

namespace pistra::test {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    lines.push_back(line);
  return lines;
}

// The STEP text with its long records joined again: the writer breaks them into lines.
std::string Flat(const std::string& step) {
  std::string flat;
  for (std::size_t i = 0; i < step.size(); ++i) {
    if (step[i] != '\n') {
      flat += step[i];
      continue;
    }
    while (i + 1 < step.size() && step[i + 1] == ' ')
      ++i;
  }
  return flat;
}

// The values of the header record `name` ("FILE_NAME"), split at its top-level commas, each
// as written (strings with their quotes, lists with their parentheses).
std::vector<std::string> HeaderValues(const std::string& step, const std::string& name) {
  const std::string flat = Flat(step);
  const std::size_t at = flat.find(name + "(");
  if (at == std::string::npos) return {};
  std::vector<std::string> values(1);
  int depth = 0;
  bool quoted = false;
  for (std::size_t i = at + name.size() + 1; i < flat.size(); ++i) {
    const char ch = flat[i];
    if (ch == '\'') quoted = !quoted;
    if (!quoted && ch == '(') ++depth;
    if (!quoted && ch == ')' && depth-- == 0) break;
    if (!quoted && ch == ',' && depth == 0) {
      values.emplace_back();
      continue;
    }
    values.back() += ch;
  }
  return values;
}

// The placement of each component of the file's one assembly, by the component's name, as a
// CAD program reads it: the translation of its occurrence, in millimetres (the reader turns
// the file's unit into its own).
std::map<std::string, gp_XYZ> ReadPlacements(const std::string& path) {
  std::map<std::string, gp_XYZ> placements;
  Handle(TDocStd_Document) doc;
  XCAFApp_Application::GetApplication()->NewDocument("MDTV-XCAF", doc);
  STEPCAFControl_Reader reader;
  reader.SetNameMode(true);
  if (reader.ReadFile(path.c_str()) != IFSelect_RetDone || !reader.Transfer(doc)) {
    ADD_FAILURE() << "cannot read " << path;
    return placements;
  }
  const Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(doc->Main());
  TDF_LabelSequence roots;
  shapes->GetFreeShapes(roots);
  EXPECT_EQ(roots.Length(), 1);
  for (Standard_Integer i = 1; i <= roots.Length(); ++i) {
    TDF_LabelSequence components;
    XCAFDoc_ShapeTool::GetComponents(roots.Value(i), components);
    for (Standard_Integer k = 1; k <= components.Length(); ++k) {
      TDF_Label referred;
      XCAFDoc_ShapeTool::GetReferredShape(components.Value(k), referred);
      Handle(TDataStd_Name) name;
      if (!referred.FindAttribute(TDataStd_Name::GetID(), name)) continue;
      const TopLoc_Location where = XCAFDoc_ShapeTool::GetLocation(components.Value(k));
      // Pure translations only: anything else is reported as an impossible one.
      const gp_Trsf move = where.Transformation();
      const bool turned = move.VectorialPart().Subtracted(gp_Mat(1, 0, 0, 0, 1, 0, 0, 0, 1))
                              .Column(1).Modulus() > 1e-12 ||
                          move.VectorialPart().Subtracted(gp_Mat(1, 0, 0, 0, 1, 0, 0, 0, 1))
                              .Column(2).Modulus() > 1e-12;
      placements[TCollection_AsciiString(name->Get()).ToCString()] =
          turned ? gp_XYZ(1e9, 1e9, 1e9) : move.TranslationPart();
    }
  }
  XCAFApp_Application::GetApplication()->Close(doc);
  return placements;
}

struct StrokePair {
  const char* name;
  const char* part;
  std::uint8_t pos1, mid1, pos2, mid2;  // the two strokes drawn
  int units;
  double shift;  // how far the rod is out at the second, less at the first, inches
};

// clang-format off
const StrokePair kStrokePairs[] = {
    {"NoseMount",     "1500D01-02A",    0, 0, 1, 0, 0, 2.0},
    {"ThroughRod",    "1500D03-02A",    0, 0, 1, 0, 0, 2.0},
    {"HexRod",        "1500N01-02A",    0, 0, 1, 0, 0, 2.0},
    {"WrenchFlats",   "2000D02-01D",    0, 0, 1, 0, 1, 1.1875},
    {"Multiposition", "1500D1-04A-02A", 1, 1, 1, 0, 0, 2.0},
};
// clang-format on

class RodOccurrence : public ::testing::TestWithParam<StrokePair> {};

// The rod is one product, byte for byte the same at either stroke; only its occurrence's
// placement differs, a translation along the axis toward the rod's tip by the stroke between
// the two. Everything else of the file is the same too.
TEST_P(RodOccurrence, MovesByItsPlacementAlone) {
  const StrokePair& c = GetParam();
  Drawn first(PISTRA_CATALOG_DIR, c.part, c.pos1, c.mid1, c.units);
  Drawn second(PISTRA_CATALOG_DIR, c.part, c.pos2, c.mid2, c.units);
  ASSERT_EQ(first.checkCode, 0);
  ASSERT_EQ(second.checkCode, 0);
  const PartModel a(first.ctx(), first.ctx().request), b(second.ctx(), second.ctx().request);
  const std::string stepA = a.Step(), stepB = b.Step();
  const std::vector<std::string> linesA = Lines(stepA), linesB = Lines(stepB);
  ASSERT_EQ(linesA.size(), linesB.size());
  std::vector<std::string> differ;
  for (std::size_t i = 0; i < linesA.size(); ++i) {
    if (linesA[i] != linesB[i]) differ.push_back(linesA[i] + "  |  " + linesB[i]);
  }
  ASSERT_EQ(differ.size(), 1u) << (differ.empty() ? std::string() : differ[0]);
  EXPECT_NE(differ[0].find("CARTESIAN_POINT"), std::string::npos) << differ[0];

  TempDir dir;
  const double u = first.u();
  const std::string partNumber = c.part;
  std::vector<gp_XYZ> rods;
  for (const auto& [model, name] : {std::pair{&a, "a.step"}, {&b, "b.step"}}) {
    const auto file = dir / name;
    WriteOutputFile(file, model->Step());
    const auto placements = ReadPlacements(file.string());
    ASSERT_TRUE(placements.count(partNumber + " rod")) << name;
    ASSERT_TRUE(placements.count(partNumber + " body")) << name;
    EXPECT_LT(placements.at(partNumber + " body").Modulus(), 1e-12);
    rods.push_back(placements.at(partNumber + " rod"));
  }
  const gp_XYZ moved = rods[1] - rods[0];
  EXPECT_NEAR(moved.X(), -c.shift * 25.4, 1e-9);
  EXPECT_NEAR(moved.Y(), 0, 1e-12);
  EXPECT_NEAR(moved.Z(), 0, 1e-12);
  // The rod with the rod in is where the assembly's frame has it: drawn out, its placement is
  // how far the drawing has it out.
  const double mm = u > 1 ? 1.0 : 25.4;
  const ModelPart* rod = FindPart(a, "rod");
  ASSERT_NE(rod, nullptr);
  EXPECT_NEAR(rods[0].X(), rod->placement.TranslationPart().X() * mm, 1e-9);
  EXPECT_NEAR(rods[0].X(), -first.ctx().CylRout->sideOutline.rodShift * mm, 1e-9);

  // The GLB: the same meshes, byte for byte, the rod's node translated along the axis.
  std::vector<std::string> reports;
  for (const auto& [model, name] : {std::pair{&a, "a.glb"}, {&b, "b.glb"}}) {
    const auto file = dir / name;
    WriteOutputFile(file, model->Glb());
    const Ran read = test::Run(std::string(PISTRA_PYTHON) + " " + PISTRA_READ_GLB + " '" +
                         file.string() + "' 2>&1");
    ASSERT_EQ(read.status, 0) << read.out;
    reports.push_back(read.out);
  }
  const auto line = [](const std::string& report, const std::string& start) {
    for (const std::string& l : Lines(report)) {
      if (l.rfind(start, 0) == 0) return l.substr(start.size());
    }
    return std::string();
  };
  EXPECT_EQ(line(reports[0], "binary: "), line(reports[1], "binary: "));
  EXPECT_EQ(line(reports[0], "placed: " + partNumber + " body"), "");
  EXPECT_EQ(line(reports[1], "placed: " + partNumber + " body"), "");
  const auto placedX = [&](const std::string& report) {
    const std::string at = line(report, "placed: " + partNumber + " rod ");
    return at.empty() ? 0.0 : std::stod(at);
  };
  EXPECT_NEAR(placedX(reports[1]) - placedX(reports[0]), -c.shift * 0.0254, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, RodOccurrence, ::testing::ValuesIn(kStrokePairs),
                         [](const auto& test) { return std::string(test.param.name); });

// FILE_NAME's originating system and preprocessor are the program that wrote the file, with
// its version; its author, organisation and authorisation the maker. The description says the
// part and which catalogue, of which revision, it comes from.
TEST(StepHeader, NamesTheProgramAndTheCatalogue) {
  Drawn d(PISTRA_CATALOG_DIR, "1500D01-02A", 0);
  ASSERT_EQ(d.checkCode, 0);
  const PartModel model(d.ctx(), d.ctx().request);
  const std::string step = model.Step();
  const std::vector<std::string> name = HeaderValues(step, "FILE_NAME");
  ASSERT_EQ(name.size(), 7u) << Flat(step).substr(0, 600);
  const std::string program = std::string("'Pistra ") + kVersion + "'";
  EXPECT_EQ(name[0], "'1500D01-02A'");
  EXPECT_EQ(name[5], program);
  EXPECT_EQ(name[4], program);
  std::ifstream order(std::filesystem::path(PISTRA_CATALOG_DIR) / "order.dat");
  std::string maker;
  std::getline(order, maker);
  if (!maker.empty() && maker.back() == '\r') maker.pop_back();
  ASSERT_FALSE(maker.empty());
  EXPECT_EQ(name[2], "('" + maker + "')");
  EXPECT_EQ(name[3], "('" + maker + "')");
  EXPECT_EQ(name[6], "'" + maker + "'");
  const std::string revision = RevisionOf(*d.ctx().data.Catalogue()).text();
  ASSERT_FALSE(revision.empty());
  const std::vector<std::string> description = HeaderValues(step, "FILE_DESCRIPTION");
  ASSERT_EQ(description.size(), 2u);
  EXPECT_EQ(description[0], "('1500D01-02A: 1 1/2\" Bore cylinder, D/A Nose Mount, 2 in. stroke','" +
                                maker + " catalogue " + revision + "')");
  // Neither the catalogue nor the maker stands where a reader looks for the program.
  EXPECT_EQ(name[5].find(revision), std::string::npos);
  EXPECT_EQ(name[5].find(maker), std::string::npos);
}

}  // namespace
}  // namespace pistra::test
