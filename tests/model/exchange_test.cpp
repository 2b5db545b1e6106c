// What the exchange files carry for a CAD program beyond the shapes: the rod as an occurrence
// the program can drive along the axis, the same product at every stroke; the header naming
// the program that wrote the file.

#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <STEPCAFControl_Reader.hxx>
#include <TDF_LabelSequence.hxx>
#include <TDataStd_Name.hxx>
#include <TDocStd_Document.hxx>
#include <XCAFApp_Application.hxx>
#include <XCAFDoc_Centroid.hxx>
#include <XCAFDoc_DocumentTool.hxx>
#include <XCAFDoc_Material.hxx>
#include <XCAFDoc_MaterialTool.hxx>
#include <XCAFDoc_ShapeTool.hxx>
#include <XCAFDoc_Volume.hxx>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "data/outfile.h"
#include "data/revision.h"
#include "model/probe.h"
#include "pistra_version.h"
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

// The records of a STEP file's data section by number, each record's text after "#N = ".
std::map<int, std::string> Records(const std::string& step) {
  std::map<int, std::string> records;
  const std::string flat = Flat(step);
  std::size_t at = flat.find("DATA;");
  while ((at = flat.find("#", at)) != std::string::npos) {
    const std::size_t equals = flat.find(" = ", at);
    const std::size_t end = flat.find(";", equals);
    if (equals == std::string::npos || end == std::string::npos) break;
    const std::string number = flat.substr(at + 1, equals - at - 1);
    if (number.find_first_not_of("0123456789") != std::string::npos) {
      ++at;
      continue;
    }
    records[std::stoi(number)] = flat.substr(equals + 3, end - equals - 3);
    at = end;
  }
  return records;
}

// The "user defined attributes" of each part, by the part's name: key to value as written
// (a text without its quotes, a measure as its record).
std::map<std::string, std::map<std::string, std::string>> UserAttributes(const std::string& step) {
  std::map<std::string, std::map<std::string, std::string>> byPart;
  const std::map<int, std::string> records = Records(step);
  const std::regex item(R"(DESCRIPTIVE_REPRESENTATION_ITEM\('([^']*)','([^']*)'\))");
  const std::regex measure(R"(MEASURE_REPRESENTATION_ITEM\('([^']*)',(\w+\([^)]*\)),#\d+\))");
  for (const auto& [number, text] : records) {
    if (text.rfind("REPRESENTATION('user defined attributes',(", 0) != 0) continue;
    std::map<std::string, std::string> values;
    const std::regex reference(R"(#(\d+))");
    const std::string list = text.substr(0, text.rfind("),"));
    for (std::sregex_iterator r(list.begin(), list.end(), reference), end; r != end; ++r) {
      const auto found = records.find(std::stoi((*r)[1]));
      if (found == records.end()) continue;
      std::smatch m;
      if (std::regex_match(found->second, m, item) || std::regex_match(found->second, m, measure)) {
        values[m[1]] = m[2];
      }
    }
    byPart[values["name"]] = values;
  }
  return byPart;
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
      const bool turned =
          move.VectorialPart().Subtracted(gp_Mat(1, 0, 0, 0, 1, 0, 0, 0, 1)).Column(1).Modulus() >
              1e-12 ||
          move.VectorialPart().Subtracted(gp_Mat(1, 0, 0, 0, 1, 0, 0, 0, 1)).Column(2).Modulus() >
              1e-12;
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

struct PropertyCase {
  const char* name;
  const char* part;
  int units;
  const char* words;  // what the part's description says, in part
};

// clang-format off
const PropertyCase kPropertyCases[] = {
    {"CylinderWithOptions", "0750D02-01A-03", 0, "3/4\" Bore, D/A Rear Pivot Mount, Magnet, 1 in (25.40 mm) stroke"},
    {"CylinderMillimetres", "1500D01-02A",    1, "1 1/2\" Bore, D/A Nose Mount, 2 in (50.80 mm) stroke"},
    {"BracketWithPin",      "M129002",        0, "Pivot Bracket .188 with Pin"},
};
// clang-format on

class PartProperties : public ::testing::TestWithParam<PropertyCase> {};

// Each part carries, in STEP and in GLB alike, its part number, name, the product in words,
// the maker, the catalogue's revision, its material and density, and its mass, volume and
// centre of gravity, which agree with the solid's own and with each other. A CAD program's
// reader (the kernel's) finds the validation properties and the material with its density.
TEST_P(PartProperties, TravelWithTheFiles) {
  const PropertyCase& c = GetParam();
  Drawn d(PISTRA_CATALOG_DIR, c.part, 1, 0, c.units);
  ASSERT_EQ(d.checkCode, 0);
  const PartModel model(d.ctx(), d.ctx().request);
  const double mmPerUnit = model.millimetres() ? 1.0 : 25.4;
  std::ifstream order(std::filesystem::path(PISTRA_CATALOG_DIR) / "order.dat");
  std::string maker;
  std::getline(order, maker);
  if (!maker.empty() && maker.back() == '\r') maker.pop_back();
  const std::string revision = RevisionOf(*d.ctx().data.Catalogue()).text();
  const std::string step = model.Step();
  const auto attributes = UserAttributes(step);
  TempDir dir;
  const auto glb = dir / "model.glb";
  WriteOutputFile(glb, model.Glb());
  const Ran gltf = test::Run(std::string(PISTRA_PYTHON) + " " + PISTRA_READ_GLB + " '" +
                             glb.string() + "' 2>&1");
  ASSERT_EQ(gltf.status, 0) << gltf.out;
  const auto extra = [&](const std::string& node, const std::string& key) {
    const std::string start = "extras: " + node + " | " + key + " = ";
    for (const std::string& l : Lines(gltf.out)) {
      if (l.rfind(start, 0) == 0) return l.substr(start.size());
    }
    ADD_FAILURE() << "no " << key << " for " << node << "\n" << gltf.out;
    return std::string();
  };
  const auto extraNumber = [&](const std::string& node, const std::string& key) {
    const std::string text = extra(node, key);
    return text.empty() ? std::nan("") : std::stod(text);
  };
  ASSERT_EQ(attributes.size(), model.solid().parts.size());
  for (const ModelPart& part : model.solid().parts) {
    const std::string name = std::string(c.part) + " " + part.role;
    SCOPED_TRACE(name);
    ASSERT_TRUE(attributes.count(name));
    const auto& a = attributes.at(name);
    EXPECT_EQ(a.at("part number"), c.part);
    EXPECT_EQ(a.at("description"), c.words);
    EXPECT_EQ(a.at("maker"), maker);
    EXPECT_EQ(a.at("catalogue revision"), revision);
    const bool aluminium = part.role == "body";
    EXPECT_EQ(a.at("material").find(aluminium ? "aluminium" : "steel") != std::string::npos, true)
        << a.at("material");
    const double density = aluminium ? 2700 : 7850;
    // The solid's own figures, taken afresh.
    GProp_GProps props;
    BRepGProp::VolumeProperties(part.shape, props);
    const double cubicMetres = props.Mass() * std::pow(mmPerUnit / 1000, 3);
    const double kilograms = cubicMetres * density;
    ASSERT_GT(kilograms, 0);
    const std::string mass = a.at("mass");
    ASSERT_TRUE(mass.ends_with(" kg")) << mass;
    EXPECT_NEAR(std::stod(mass), kilograms, kilograms * 1e-9);
    // The same in the GLB's extras, in SI units.
    EXPECT_EQ(extra(name, "part_number"), "\"" + std::string(c.part) + "\"");
    EXPECT_EQ(extra(name, "maker"), "\"" + maker + "\"");
    EXPECT_EQ(extra(name, "catalogue_revision"), "\"" + revision + "\"");
    EXPECT_EQ(extraNumber(name, "density_kg_per_m3"), density);
    EXPECT_NEAR(extraNumber(name, "volume_m3"), cubicMetres, cubicMetres * 1e-9);
    EXPECT_NEAR(extraNumber(name, "mass_kg"), kilograms, kilograms * 1e-9);
    const std::string centre = extra(name, "centre_of_gravity_m");
    std::istringstream xyz(centre.substr(1));
    double cx = 0, cy = 0, cz = 0;
    char comma = 0;
    xyz >> cx >> comma >> cy >> comma >> cz;
    const gp_Pnt g = props.CentreOfMass();
    EXPECT_NEAR(cx, g.X() * mmPerUnit / 1000, 1e-9) << centre;
    EXPECT_NEAR(cy, g.Y() * mmPerUnit / 1000, 1e-9) << centre;
    EXPECT_NEAR(cz, g.Z() * mmPerUnit / 1000, 1e-9) << centre;
  }

  // The kernel's reader, as a CAD program reads the file: each part's volume and centroid
  // as validation properties, and its material's density.
  const auto file = dir / "model.step";
  WriteOutputFile(file, step);
  Handle(TDocStd_Document) doc;
  XCAFApp_Application::GetApplication()->NewDocument("MDTV-XCAF", doc);
  STEPCAFControl_Reader reader;
  reader.SetNameMode(true);
  reader.SetPropsMode(true);
  reader.SetMatMode(true);
  ASSERT_EQ(reader.ReadFile(file.string().c_str()), IFSelect_RetDone);
  ASSERT_TRUE(reader.Transfer(doc));
  const Handle(XCAFDoc_ShapeTool) shapes = XCAFDoc_DocumentTool::ShapeTool(doc->Main());
  TDF_LabelSequence all;
  shapes->GetShapes(all);
  int found = 0;
  for (Standard_Integer i = 1; i <= all.Length(); ++i) {
    Handle(TDataStd_Name) label;
    if (!all.Value(i).FindAttribute(TDataStd_Name::GetID(), label)) continue;
    const std::string name = TCollection_AsciiString(label->Get()).ToCString();
    const ModelPart* part = nullptr;
    for (const ModelPart& p : model.solid().parts) {
      if (std::string(c.part) + " " + p.role == name) part = &p;
    }
    if (!part) continue;
    SCOPED_TRACE(name);
    ++found;
    Handle(XCAFDoc_Volume) volume;
    Handle(XCAFDoc_Centroid) centroid;
    ASSERT_TRUE(all.Value(i).FindAttribute(XCAFDoc_Volume::GetID(), volume));
    ASSERT_TRUE(all.Value(i).FindAttribute(XCAFDoc_Centroid::GetID(), centroid));
    const double mm3 = SolidVolume(part->shape) * std::pow(mmPerUnit, 3);
    EXPECT_NEAR(volume->Get(), mm3, mm3 * 1e-9);
    // The reader's own unit is the millimetre: the centroid in millimetres, the density in
    // grams per cubic millimetre.
    const gp_Pnt centre(part->centre.XYZ() * mmPerUnit);
    EXPECT_NEAR(centroid->Get().Distance(centre), 0, 1e-9);
    const double density = XCAFDoc_MaterialTool::GetDensityForShape(all.Value(i));
    EXPECT_NEAR(density, part->role == "body" ? 2.7e-3 : 7.85e-3, 1e-12) << "g/mm3";
  }
  EXPECT_EQ(found, static_cast<int>(model.solid().parts.size()));
  XCAFApp_Application::GetApplication()->Close(doc);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, PartProperties, ::testing::ValuesIn(kPropertyCases),
                         [](const auto& test) { return std::string(test.param.name); });

// A STEP record's numbers: the coordinates of a CARTESIAN_POINT or the ratios of a DIRECTION
// that record `reference` ("#12") names.
gp_XYZ Triple(const std::map<int, std::string>& records, const std::string& reference) {
  const auto found = records.find(std::stoi(reference.substr(1)));
  if (found == records.end()) return gp_XYZ(1e9, 1e9, 1e9);
  const std::string& text = found->second;
  std::istringstream in(text.substr(text.find("(", text.find(",")) + 1));
  double x = 0, y = 0, z = 0;
  char comma = 0;
  in >> x >> comma >> y >> comma >> z;
  return gp_XYZ(x, y, z);
}

struct FramesCase {
  const char* name;
  const char* part;
  std::uint8_t strokePos;
  const char* frames;  // the names the model must carry, in alphabetical order
};

// clang-format off
const FramesCase kFramesCases[] = {
    {"NoseMount",     "1500D01-02A",    1, "mount_face port_1 port_2 rod_end"},
    {"RearPivot",     "1500D02-02A",    0, "mount_face pivot_axis port_1 port_2 rod_end"},
    {"ThroughRod",    "1500D03-02A",    1, "mount_face mount_face_2 port_1 port_2 rod_end rod_end_2"},
    {"DoubleNose",    "1500D04-02A",    0, "mount_face mount_face_2 port_1 port_2 rod_end"},
    {"FrontBlock",    "1500D05-02A",    0, "mount_face port_1 port_2 rod_end"},
    {"Trunnion",      "1500D06-02A",    0, "pivot_axis port_1 port_2 rod_end"},
    {"TurnedPivot",   "1500DG2-02A",    0, "mount_face pivot_axis port_1 port_2 rod_end"},
    {"PortsTurned",   "1500D02-02A-20", 0, "mount_face pivot_axis port_1 port_2 rod_end"},
    {"SidePorts",     "1500D01-02A-50", 0, "mount_face port_1 port_2 rod_end"},
    {"Multiposition", "1500D1-04A-02A", 1, "mount_face port_1 port_2 rod_end"},
    {"NoseBracket",   "M117002",        0, "base_face mount_face"},
    {"RodClevis",     "M127003",        0, "pivot_axis rod_end"},
    {"PivotBracket",  "M129002",        0, "base_face pivot_axis"},
    {"JamNut",        "M190104",        0, "thread_axis"},
};
// clang-format on

class ConnectionFrames : public ::testing::TestWithParam<FramesCase> {};

// The places to mate against are where the drawing puts them, each origin on its face or axis
// and +Z out of the part; the STEP file carries each as a named coordinate frame of its part,
// the GLB as a named empty node under the part's node, the same.
TEST_P(ConnectionFrames, StandWhereTheDrawingSays) {
  const FramesCase& c = GetParam();
  Drawn d(PISTRA_CATALOG_DIR, c.part, c.strokePos);
  ASSERT_EQ(d.checkCode, 0);
  const PartModel model(d.ctx(), d.ctx().request);
  const double u = d.u(), eps = 0.01 * u, tol = 1e-7 * u;
  std::string names;
  for (const ModelPart& part : model.solid().parts) {
    for (const ConnectionFrame& f : part.frames)
      names += (names.empty() ? "" : " ") + f.name;
  }
  std::string sorted;
  {
    std::istringstream in(names);
    std::vector<std::string> list{std::istream_iterator<std::string>(in), {}};
    std::sort(list.begin(), list.end());
    for (const std::string& n : list)
      sorted += (sorted.empty() ? "" : " ") + n;
  }
  EXPECT_EQ(sorted, c.frames);

  // Probes in the assembly's frame: the face is at the origin where a line from just outside,
  // `off` beside the origin along +X, meets the part exactly there.
  const auto faceAt = [&](const TopoDS_Shape& shape, const gp_Pnt& o, const gp_Dir& z,
                          const gp_Dir& x, double off) {
    const gp_Pnt from = o.Translated(gp_Vec(x) * off + gp_Vec(z) * eps);
    return CrossingsBetween(shape, from, z.Reversed(), 0, eps * 0.999) == 0 &&
           CrossingsBetween(shape, from, z.Reversed(), 0, eps * 1.001) >= 1;
  };
  const rlod& cyl = d.ctx().CylInfo;
  const bool cylinder = d.ctx().CylRout != nullptr && c.part[0] != 'M';
  for (const ModelPart& part : model.solid().parts) {
    const TopoDS_Shape placed = part.Placed();
    const Extents box = ModelExtents(placed);
    for (const ConnectionFrame& f : part.frames) {
      SCOPED_TRACE(part.role + " " + f.name);
      EXPECT_NEAR(f.z.Dot(f.x), 0, 1e-12);
      const gp_Pnt o = f.origin.Transformed(part.placement);
      const gp_Dir z = f.z, x = f.x;
      if (cylinder) {
        const rout::SideOutline& side = d.ctx().CylRout->sideOutline;
        if (f.name == "rod_end" || f.name == "rod_end_2") {
          // The drawing's rod tip, front or rear; the tip's face there.
          EXPECT_NEAR(o.X(), f.name == "rod_end" ? side.leftX : side.rightX, tol);
          EXPECT_NEAR(z.X(), f.name == "rod_end" ? -1 : 1, 1e-12);
          EXPECT_TRUE(faceAt(placed, o, z, x, cyl.RodDiameter / 8));
        } else if (f.name.starts_with("mount_face")) {
          // The nose's shoulder or the block's front, where the side view steps out.
          const double faceX = cyl.NoseLength < 0 ? -cyl.NoseLength : cyl.HeadFace;
          const double expected =
              f.name == "mount_face"
                  ? faceX
                  : side.rearX - (c.part[6] == '4' ? cyl.CapLength : cyl.HeadFace);
          EXPECT_NEAR(o.X(), expected, tol);
          EXPECT_TRUE(faceAt(placed, o, z, x, (cyl.NoseDiameter / 2 + cyl.HeadHeight / 2) / 2));
        } else if (f.name == "pivot_axis") {
          // Through the pivot hole, clear of the tongue; or along the trunnion pins.
          if (c.part[6] == '6') {
            EXPECT_NEAR(o.X(), cyl.HeadMountOffset - cyl.NoseLength, tol);
            EXPECT_GE(Crossings(placed, o, z), 2);
          } else {
            EXPECT_NEAR(o.X(), side.rearX, tol);
            EXPECT_EQ(Crossings(placed, o, z), 0);
            EXPECT_GE(
                Crossings(placed, o.Translated(gp_Vec(x) * (cyl.PivotHoleDiameter / 2 + eps)), z),
                2);
          }
        } else if (f.name.starts_with("port_")) {
          // On a port the side view draws, or the rear port in the rear face; open along -Z,
          // the face round it at the origin.
          const std::vector<double> drawn{cyl.FrontPortX, side.rearX - cyl.FrontPortX,
                                          side.rearX - cyl.RearPortX, side.rearX};
          EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [&](double px) {
            return std::fabs(o.X() - px) < tol;
          })) << o.X();
          EXPECT_EQ(
              CrossingsBetween(placed, o.Translated(gp_Vec(z) * eps), z.Reversed(), 0, 2 * eps), 0);
          // Somewhere beside the hole, within the spot face, the face stands at the origin.
          bool face = false;
          for (int k = 1; k <= 100 && !face; ++k)
            face = faceAt(placed, o, z, z.Crossed(x), 0.005 * k * u);
          EXPECT_TRUE(face);
        }
        continue;
      }
      if (f.name == "pivot_axis" || f.name == "thread_axis" || f.name == "mount_face") {
        // Through the pin hole, the nut's bore or the nose's hole: clear along the axis.
        EXPECT_EQ(Crossings(placed, o, z), 0);
      }
      if (f.name == "mount_face" || f.name == "thread_axis") {
        EXPECT_NEAR(o.Z(), box.hi[2], tol);
      }
      if (f.name == "base_face") {
        EXPECT_NEAR(o.Y(), box.lo[1], tol);
        EXPECT_TRUE(faceAt(placed, o, z, x, 0));
      }
      if (f.name == "rod_end") {
        EXPECT_TRUE(faceAt(placed, o, z, gp_Dir(0, 1, 0), 0.8 * box.hi[1]));
      }
    }
  }

  // The files carry each frame: STEP in the part's own frame and the file's unit, GLB under
  // its part's node, in metres.
  const std::string step = model.Step();
  const std::map<int, std::string> records = Records(step);
  TempDir dir;
  const auto glb = dir / "model.glb";
  WriteOutputFile(glb, model.Glb());
  const Ran gltf = test::Run(std::string(PISTRA_PYTHON) + " " + PISTRA_READ_GLB + " '" +
                             glb.string() + "' 2>&1");
  ASSERT_EQ(gltf.status, 0) << gltf.out;
  const double metres = (model.millimetres() ? 1.0 : 25.4) / 1000;
  for (const ModelPart& part : model.solid().parts) {
    for (const ConnectionFrame& f : part.frames) {
      SCOPED_TRACE(part.role + " " + f.name);
      int inStep = 0;
      for (const auto& [number, text] : records) {
        if (text.rfind("AXIS2_PLACEMENT_3D('" + f.name + "',", 0) != 0) continue;
        const std::string args = text.substr(text.find(',') + 1);
        std::vector<std::string> refs;
        std::istringstream in(args.substr(0, args.find(')')));
        for (std::string ref; std::getline(in, ref, ',');)
          refs.push_back(ref);
        ASSERT_EQ(refs.size(), 3u) << text;
        if (Triple(records, refs[0]).IsEqual(f.origin.XYZ(), tol) &&
            Triple(records, refs[1]).IsEqual(f.z.XYZ(), 1e-12) &&
            Triple(records, refs[2]).IsEqual(f.x.XYZ(), 1e-12)) {
          ++inStep;
        }
      }
      EXPECT_EQ(inStep, 1);
      const std::string start =
          "frame: " + std::string(c.part) + " " + part.role + " | " + f.name + " | ";
      std::string found;
      for (const std::string& l : Lines(gltf.out)) {
        if (l.rfind(start, 0) == 0) found = l.substr(start.size());
      }
      ASSERT_FALSE(found.empty()) << gltf.out;
      std::istringstream values(found);
      double v[9];
      std::string bar;
      values >> v[0] >> v[1] >> v[2] >> bar >> v[3] >> v[4] >> v[5] >> bar >> v[6] >> v[7] >> v[8];
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(v[k], f.origin.Coord(k + 1) * metres, 1e-9) << found;
        EXPECT_NEAR(v[3 + k], f.z.Coord(k + 1), 1e-9) << found;
        EXPECT_NEAR(v[6 + k], f.x.Coord(k + 1), 1e-9) << found;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, ConnectionFrames, ::testing::ValuesIn(kFramesCases),
                         [](const auto& test) { return std::string(test.param.name); });

// Written on several threads at once, inches and millimetres mixed, each STEP and GLB file is
// the one written alone: the translation under its lock, the rest of each file beside the
// others.
TEST(ExchangeFiles, SameBytesFromThreadsAtOnce) {
  const std::vector<std::pair<const char*, int>> parts{
      {"1500D02-02A", 0}, {"1500D01-02A", 1}, {"M129002", 0}, {"1500D1-04A-02A", 1}};
  std::vector<std::unique_ptr<Drawn>> drawn;
  std::vector<std::unique_ptr<PartModel>> models;
  for (const auto& [pn, units] : parts) {
    drawn.push_back(std::make_unique<Drawn>(PISTRA_CATALOG_DIR, pn, 1, 0, units));
    ASSERT_EQ(drawn.back()->checkCode, 0) << pn;
    models.push_back(std::make_unique<PartModel>(drawn.back()->ctx(), drawn.back()->ctx().request));
  }
  std::vector<std::string> steps, glbs;
  for (const auto& m : models) {
    steps.push_back(m->Step());
    glbs.push_back(m->Glb());
  }
  constexpr int kRounds = 3;
  std::vector<std::vector<std::string>> stepsOf(models.size()), glbsOf(models.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < models.size(); ++i) {
    threads.emplace_back([&, i] {
      for (int round = 0; round < kRounds; ++round) {
        stepsOf[i].push_back(models[i]->Step());
        glbsOf[i].push_back(models[i]->Glb());
      }
    });
  }
  for (std::thread& t : threads)
    t.join();
  for (std::size_t i = 0; i < models.size(); ++i) {
    for (int round = 0; round < kRounds; ++round) {
      EXPECT_TRUE(stepsOf[i][round] == steps[i]) << parts[i].first << " round " << round;
      EXPECT_TRUE(glbsOf[i][round] == glbs[i]) << parts[i].first << " round " << round;
    }
  }
}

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
  EXPECT_EQ(description[0],
            "('1500D01-02A: 1 1/2\" Bore, D/A Nose Mount, 2 in (50.80 mm) stroke','" + maker +
                " catalogue " + revision + "')");
  // Neither the catalogue nor the maker stands where a reader looks for the program.
  EXPECT_EQ(name[5].find(revision), std::string::npos);
  EXPECT_EQ(name[5].find(maker), std::string::npos);
}

}  // namespace
}  // namespace pistra::test
