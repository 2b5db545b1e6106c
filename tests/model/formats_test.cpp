// The IGES, OBJ and 3MF files of the models, read back by programs that are not ours: gmsh
// opens the IGES files (solids, their names, colours and volumes in the file's unit),
// FreeCAD's mesh reader the OBJ files (closed pieces, one per part, of the parts' volumes),
// Python's zip and XML modules the 3MF files. One part number of every mount family and every
// accessory kind.

#include <Quantity_Color.hxx>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data/outfile.h"
#include "model/probe.h"
#include "support/tempdir.h"

namespace pistra::test {
namespace {

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lines of `text` that start with `label`, without it.
std::vector<std::string> LinesAfter(const std::string& text, const std::string& label) {
  std::vector<std::string> found;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(label, 0) == 0) found.push_back(line.substr(label.size()));
  }
  return found;
}

// A finish's colour as a reader of the file gets it back: linear, 0 to 255.
std::array<int, 3> LinearColour(Finish finish) {
  const PartLook look = LookOfFinish(finish);
  const Quantity_Color colour(look.r, look.g, look.b, Quantity_TOC_sRGB);
  return {static_cast<int>(colour.Red() * 255), static_cast<int>(colour.Green() * 255),
          static_cast<int>(colour.Blue() * 255)};
}

// Each part reaches along x as far as the model has it, where its placement puts it (the rod
// drawn out by the stroke): the "extent: XMIN XMAX NAME" lines of a reader, `scale` reader's
// units per drawing unit, within `tolerance` of them.
void ExpectExtents(const PartModel& model, const std::string& report, double scale,
                   double tolerance) {
  const std::vector<std::string> lines = LinesAfter(report, "extent: ");
  for (const ModelPart& part : model.solid().parts) {
    const std::string name = model.partNumber() + " " + part.role;
    const Extents e = ModelExtents(part.Placed());
    bool found = false;
    for (const std::string& line : lines) {
      std::istringstream fields(line);
      double lo = 0, hi = 0;
      fields >> lo >> hi;
      std::string rest;
      std::getline(fields, rest);
      if (rest != " " + name) continue;
      found = true;
      EXPECT_NEAR(lo, e.lo[0] * scale, tolerance) << name;
      EXPECT_NEAR(hi, e.hi[0] * scale, tolerance) << name;
    }
    EXPECT_TRUE(found) << name << "\n" << report;
  }
}

// gmsh finds one solid per part, named as the part, of its volume and coloured by its
// finish, where the model places it; the header's unit is the drawing's.
void CheckIges(const PartModel& model, const std::filesystem::path& file) {
  const std::string text = ReadAll(file);
  ASSERT_GT(text.size(), 80u * 4);
  // The global section (its lines marked G in column 73) names the unit.
  std::string global;
  for (const std::string& line : LinesAfter(text, "")) {
    // Blanks fill each line after its last field.
    if (line.size() < 73 || line[72] != 'G') continue;
    const std::string fields = line.substr(0, 72);
    global += fields.substr(0, fields.find_last_not_of(' ') + 1);
  }
  EXPECT_NE(global.find(model.millimetres() ? ",2HMM," : ",4HINCH,"), std::string::npos) << global;
  EXPECT_NE(global.find(model.partNumber()), std::string::npos) << global;

  const Ran read =
      Run(std::string(PISTRA_PYTHON) + " " + PISTRA_READ_CAD + " '" + file.string() + "' 2>&1");
  ASSERT_EQ(read.status, 0) << read.out;
  const auto& parts = model.solid().parts;
  const std::vector<std::string> solids = LinesAfter(read.out, "solid: ");
  ASSERT_EQ(solids.size(), parts.size()) << read.out;
  const double mm3 = std::pow(model.millimetres() ? 1.0 : 25.4, 3);
  for (const ModelPart& part : parts) {
    const std::string name = model.partNumber() + " " + part.role;
    bool found = false;
    for (const std::string& line : solids) {
      std::istringstream fields(line);
      double volume = 0;
      int r = 0, g = 0, b = 0;
      fields >> volume >> r >> g >> b;
      std::string rest;
      std::getline(fields, rest);
      if (rest != " " + name) continue;
      found = true;
      const double expected = SolidVolume(part.shape) * mm3;
      EXPECT_NEAR(volume, expected, expected * 1e-4) << name;
      const std::array<int, 3> colour = LinearColour(part.finish);
      EXPECT_NEAR(r, colour[0], 1) << name;
      EXPECT_NEAR(g, colour[1], 1) << name;
      EXPECT_NEAR(b, colour[2], 1) << name;
    }
    EXPECT_TRUE(found) << name << "\n" << read.out;
  }
  ExpectExtents(model, read.out, model.millimetres() ? 1.0 : 25.4, 1e-3);
}

// FreeCAD reads one closed piece per part, of the part's volume in the unit asked for; the
// OBJ names each part's group and material, and each material is in the material file it
// names.
void CheckObj(const PartModel& model, const std::filesystem::path& dir, bool inches) {
  const auto file = dir / "part.obj";
  const auto materials = dir / "part.mtl";
  const PartModel::ObjFiles obj =
      model.Obj("part.mtl", inches ? PartModel::StlUnit::Inches : PartModel::StlUnit::Millimetres);
  WriteOutputFile(file, obj.obj);
  WriteOutputFile(materials, obj.mtl);
  EXPECT_EQ(LinesAfter(obj.obj, "mtllib "), std::vector<std::string>{"part.mtl"});
  std::vector<std::string> groups = LinesAfter(obj.obj, "g ");
  std::vector<std::string> roles;
  for (const ModelPart& part : model.solid().parts)
    roles.push_back(model.partNumber() + " " + part.role);
  std::sort(groups.begin(), groups.end());
  std::sort(roles.begin(), roles.end());
  EXPECT_EQ(groups, roles);
  const std::vector<std::string> defined = LinesAfter(obj.mtl, "newmtl ");
  std::set<std::string> used;
  for (const std::string& name : LinesAfter(obj.obj, "usemtl "))
    used.insert(name);
  std::set<Finish> finishes;
  for (const ModelPart& part : model.solid().parts)
    finishes.insert(part.finish);
  EXPECT_EQ(used.size(), finishes.size());
  for (const std::string& name : used) {
    EXPECT_NE(std::find(defined.begin(), defined.end(), name), defined.end()) << name;
  }
  EXPECT_EQ(LinesAfter(obj.mtl, "Kd ").size(), defined.size());

  const auto report = dir / "report.txt";
  const Ran read = Run("PISTRA_OBJ='" + file.string() + "' PISTRA_REPORT='" + report.string() +
                       "' " + PISTRA_FREECAD + " " + PISTRA_READ_OBJ + " 2>&1");
  ASSERT_EQ(read.status, 0) << read.out;
  const std::string seen = ReadAll(report);
  const std::vector<std::string> readParts = LinesAfter(seen, "part: ");
  EXPECT_EQ(readParts.size(), model.solid().parts.size()) << seen;
  const double scale = inches ? 1.0 / model.solid().unitFactor : (model.millimetres() ? 1.0 : 25.4);
  for (const ModelPart& part : model.solid().parts) {
    const std::string name = model.partNumber() + " " + part.role;
    bool found = false;
    for (const std::string& line : readParts) {
      std::istringstream fields(line);
      double volume = 0;
      int solid = 0;
      fields >> volume >> solid;
      std::string rest;
      std::getline(fields, rest);
      if (rest != " " + name) continue;
      found = true;
      EXPECT_EQ(solid, 1) << name << " is open, inside out or in pieces";
      // The facets lie within a thousandth of an inch of the surface.
      const double expected = SolidVolume(part.shape) * std::pow(scale, 3);
      EXPECT_NEAR(volume, expected, expected * 0.01) << name;
    }
    EXPECT_TRUE(found) << name << "\n" << seen;
  }
  // Within the mesh's deflection, a thousandth of an inch, of the surface's extremes.
  ExpectExtents(model, seen, scale, 0.0011 * scale * model.solid().unitFactor);
}

// The 3MF file, read with Python's own zip and XML modules as a printer's software reads one
// (neither gmsh nor FreeCAD reads 3MF): its unit, and for each part a closed, oriented mesh
// object of its name, volume, colour and place.
void CheckThreeMf(const PartModel& model, const std::filesystem::path& dir, bool inches) {
  const auto file = dir / "part.3mf";
  const std::string bytes =
      model.ThreeMf(inches ? PartModel::StlUnit::Inches : PartModel::StlUnit::Millimetres);
  WriteOutputFile(file, bytes);
  EXPECT_EQ(model.ThreeMf(inches ? PartModel::StlUnit::Inches : PartModel::StlUnit::Millimetres),
            bytes)
      << "no clock and no random identifier in the file";
  const Ran read =
      Run(std::string(PISTRA_PYTHON) + " " + PISTRA_READ_3MF + " '" + file.string() + "' 2>&1");
  ASSERT_EQ(read.status, 0) << read.out;
  EXPECT_EQ(LinesAfter(read.out, "unit: "),
            std::vector<std::string>{inches ? "inch" : "millimeter"});
  const double scale = inches ? 1.0 / model.solid().unitFactor : (model.millimetres() ? 1.0 : 25.4);
  const std::vector<std::string> objects = LinesAfter(read.out, "object: ");
  ASSERT_EQ(objects.size(), model.solid().parts.size()) << read.out;
  for (const ModelPart& part : model.solid().parts) {
    const std::string name = model.partNumber() + " " + part.role;
    bool found = false;
    for (const std::string& line : objects) {
      std::istringstream fields(line);
      double volume = 0;
      int closed = 0, r = 0, g = 0, b = 0;
      fields >> volume >> closed >> r >> g >> b;
      std::string rest;
      std::getline(fields, rest);
      if (rest != " " + name) continue;
      found = true;
      EXPECT_EQ(closed, 1) << name << " is open or inside out";
      const double expected = SolidVolume(part.shape) * std::pow(scale, 3);
      EXPECT_NEAR(volume, expected, expected * 0.01) << name;
      const PartLook look = LookOfFinish(part.finish);
      EXPECT_NEAR(r, look.r * 255, 1) << name;
      EXPECT_NEAR(g, look.g * 255, 1) << name;
      EXPECT_NEAR(b, look.b * 255, 1) << name;
    }
    EXPECT_TRUE(found) << name << "\n" << read.out;
  }
  ExpectExtents(model, read.out, scale, 0.0011 * scale * model.solid().unitFactor);
}

struct FormatCase {
  const char* name;
  const char* part;
  int units;                // 0 inches, 1 millimetres
  std::uint8_t stroke = 0;  // 1: the rod drawn out
};

// clang-format off
const FormatCase kFormatCases[] = {
    {"NoseMount",            "1500D01-02A",    0},
    {"NoseMountRodOut",      "1500D01-02A",    0, 1},
    {"ThroughRodOut",        "1500D03-02A",    0, 1},
    {"RearPivot",            "1500D02-02A",    0},
    {"ThroughRod",           "1500D03-02A",    0},
    {"DoubleNose",           "1500D04-02A",    0},
    {"FrontBlock",           "1500D05-02A",    0},
    {"Trunnion",             "1500D06-02A",    0},
    {"AcetalPivot",          "1500DC2-02A",    0},
    {"CushionedNose",        "1500DG1-02A",    0},
    {"HollowThroughRod",     "1500DH3-02A",    0},
    {"HexRodPivot",          "1500N02-02A",    0},
    {"ReverseNose",          "1500R01-02A",    0},
    {"SpringReturnPivot",    "1500S02-02A",    0},
    {"VolumeChamber",        "1500V01-02A",    0},
    {"Multiposition",        "1500D1-04A-02A", 0},
    {"PivotPortsTurned",     "1500D02-02A-20", 0},
    {"TrunnionMillimetres",  "0750D06-01A",    1},
    {"PivotMillimetres",     "2000D02-01D",    1},
    {"NoseMountBracket",     "M117002",        0},
    {"RodClevisMillimetres", "M127007",        1},
    {"PivotBracketForPin",   "M029002",        0},
    {"PivotBracketWithPin",  "M129002",        0},
    {"JamNut",               "M190104",        0},
    {"HexNutMillimetres",    "M190206",        1},
};
// clang-format on

class ExchangeFormats : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ExchangeFormats, ReadBackByOtherPrograms) {
  const FormatCase& c = GetParam();
  Drawn d(PISTRA_CATALOG_DIR, c.part, c.stroke, 0, c.units);
  ASSERT_EQ(d.checkCode, 0) << c.part;
  const PartModel model(d.ctx(), d.ctx().request);
  TempDir dir;
  const auto iges = dir / "part.igs";
  const std::string bytes = model.Iges();
  WriteOutputFile(iges, bytes);
  CheckIges(model, iges);
  // No clock in the file and no setting left by another writer: the same model gives the
  // same bytes after a STEP file was written.
  (void)model.Step();
  EXPECT_EQ(model.Iges(), bytes);
  // OBJ in millimetres and, for a drawing in inches, in inches as asked.
  CheckObj(model, dir.path(), false);
  if (!model.millimetres()) CheckObj(model, dir.path(), true);
  CheckThreeMf(model, dir.path(), false);
  if (!model.millimetres()) CheckThreeMf(model, dir.path(), true);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, ExchangeFormats, ::testing::ValuesIn(kFormatCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace pistra::test
