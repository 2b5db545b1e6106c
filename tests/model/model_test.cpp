// Solid models of the shipped catalogue: one part number of every mount family and of every
// accessory kind, each checked against the drawing it comes from (extents of the side and
// end views, the rod's section, the pivot or pin hole) and written as STEP and STL files
// that gmsh and admesh read back.

#include <BRepAdaptor_Surface.hxx>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "app/cli_catalog.h"
#include "data/errors.h"
#include "data/outfile.h"
#include "data/readers.h"
#include "data/revision.h"
#include "model/probe.h"
#include "support/tempdir.h"

namespace pistra::test {
namespace {

// The value after "label :" on the first line of `text` that starts with `label`.
double ReportValue(const std::string& text, const std::string& label) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind(label, 0) != 0) continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) break;
    return std::stod(line.substr(colon + 1));
  }
  ADD_FAILURE() << "no \"" << label << "\" in\n" << text;
  return std::nan("");
}

// The lines of `text` that start with `label`, without it.
std::vector<std::string> ReportLines(const std::string& text, const std::string& label) {
  std::vector<std::string> found;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind(label, 0) == 0) found.push_back(line.substr(label.size()));
  }
  return found;
}

// Every facet of the mesh the STL and GLB files share lies within a thousandth of an inch of
// the face it stands for, and every point of it on that face. Call after a mesh was asked for.
void ExpectFacetsNearSurface(const PartModel& model) {
  for (const ModelPart& part : model.solid().parts) {
    ExpectMeshOnFaces(part.shape, 0.001 * model.solid().unitFactor, part.role);
  }
}

// The STEP file holds one named solid per part, each of its volume, in the declared unit;
// admesh finds the millimetre STL closed and consistent, one piece per part; the GLB parses,
// names every part and carries a coloured material for each finish, in metres.
void CheckFiles(const PartModel& model) {
  TempDir dir;
  const auto step = dir / "model.step";
  const auto stl = dir / "model.stl";
  const auto glb = dir / "model.glb";
  WriteOutputFile(step, model.Step());
  WriteOutputFile(stl, model.Stl());
  WriteOutputFile(glb, model.Glb());
  ExpectFacetsNearSurface(model);
  const double mmPerUnit = model.millimetres() ? 1.0 : 25.4;
  const double mm3 = std::pow(mmPerUnit, 3);
  const auto& parts = model.solid().parts;
  ASSERT_FALSE(parts.empty());

  const Ran read =
      Run(std::string(PISTRA_PYTHON) + " " + PISTRA_READ_STEP + " '" + step.string() + "' 2>&1");
  ASSERT_EQ(read.status, 0) << read.out;
  EXPECT_EQ(ReportValue(read.out, "solids"), static_cast<double>(parts.size())) << read.out;
  const std::vector<std::string> solids = ReportLines(read.out, "volume: ");
  for (const ModelPart& part : parts) {
    const std::string name = model.partNumber() + " " + part.role;
    const auto found = std::find_if(solids.begin(), solids.end(), [&](const std::string& line) {
      return line.size() >= name.size() &&
             line.compare(line.size() - name.size(), name.size(), name) == 0;
    });
    ASSERT_NE(found, solids.end()) << name << "\n" << read.out;
    const double volume = SolidVolume(part.shape) * mm3;
    EXPECT_NEAR(std::stod(*found), volume, volume * 0.001) << name;
  }

  EXPECT_EQ(StrictReadFaults(step.string()), "");
  // FreeCAD opens it as a designer would: each part by its name, of its volume, where the
  // assembly places it (its own preferences kept in a home of the test's own).
  const Ran freecad = Run("HOME='" + dir.path().string() + "' " + PISTRA_PYTHON + " " +
                          PISTRA_READ_STEP_FREECAD + " '" + step.string() + "' 2>&1");
  ASSERT_EQ(freecad.status, 0) << freecad.out;
  EXPECT_EQ(ReportValue(freecad.out, "parts"), static_cast<double>(parts.size())) << freecad.out;
  const std::vector<std::string> opened = ReportLines(freecad.out, "part: ");
  for (const ModelPart& part : parts) {
    const std::string name = model.partNumber() + " " + part.role;
    const auto found = std::find_if(opened.begin(), opened.end(), [&](const std::string& line) {
      return line.rfind(name + " | ", 0) == 0;
    });
    ASSERT_NE(found, opened.end()) << name << "\n" << freecad.out;
    std::istringstream values(found->substr(name.size() + 3));
    double volume = 0, x = 0, y = 0, z = 0;
    std::string bar;
    values >> volume >> bar >> x >> y >> z;
    const double expected = SolidVolume(part.shape) * mm3;
    EXPECT_NEAR(volume, expected, expected * 1e-6) << name;
    const gp_XYZ placed = part.placement.TranslationPart() * mmPerUnit;
    EXPECT_NEAR(x, placed.X(), 1e-6) << name;
    EXPECT_NEAR(y, placed.Y(), 1e-6) << name;
    EXPECT_NEAR(z, placed.Z(), 1e-6) << name;
  }
  // The header names the maker, as the catalogue's ordering information gives it first.
  std::ifstream order(std::filesystem::path(PISTRA_CATALOG_DIR) / "order.dat");
  std::string maker;
  std::getline(order, maker);
  if (!maker.empty() && maker.back() == '\r') maker.pop_back();
  ASSERT_FALSE(maker.empty());
  const std::string text = model.Step();
  const std::size_t fileName = text.find("FILE_NAME(");
  ASSERT_NE(fileName, std::string::npos);
  EXPECT_NE(text.find("('" + maker + "')", fileName), std::string::npos) << text.substr(0, 600);

  const Ran mesh = Run("admesh '" + stl.string() + "' 2>&1");
  ASSERT_EQ(mesh.status, 0) << mesh.out;
  EXPECT_NE(mesh.out.find("All facets connected."), std::string::npos) << mesh.out;
  EXPECT_EQ(ReportValue(mesh.out, "Number of parts"), static_cast<double>(parts.size()))
      << mesh.out;
  for (const char* label :
       {"Total disconnected facets", "Degenerate facets", "Edges fixed", "Facets removed",
        "Facets added", "Facets reversed", "Backwards edges", "Normals fixed"}) {
    EXPECT_EQ(ReportValue(mesh.out, label), 0) << label << "\n" << mesh.out;
  }
  // The facets lie within a thousandth of an inch of the surface: the volumes agree.
  const std::size_t volume = mesh.out.find("Volume   :");
  ASSERT_NE(volume, std::string::npos) << mesh.out;
  const double meshVolume = std::stod(mesh.out.substr(volume + 10));
  EXPECT_NEAR(meshVolume, model.Volume() * mm3, model.Volume() * mm3 * 0.01);

  const Ran gltf =
      Run(std::string(PISTRA_PYTHON) + " " + PISTRA_READ_GLB + " '" + glb.string() + "' 2>&1");
  ASSERT_EQ(gltf.status, 0) << gltf.out;
  const std::vector<std::string> meshes = ReportLines(gltf.out, "mesh: ");
  for (const ModelPart& part : parts) {
    const std::string name = model.partNumber() + " " + part.role;
    EXPECT_NE(std::find(meshes.begin(), meshes.end(), name), meshes.end()) << name << "\n"
                                                                           << gltf.out;
  }
  // One material for each part, named after it and its finish, none a mirror.
  const std::vector<std::string> materials = ReportLines(gltf.out, "material: ");
  EXPECT_EQ(materials.size(), parts.size()) << gltf.out;
  const std::vector<std::string> meshMaterials = ReportLines(gltf.out, "mesh material: ");
  std::set<std::string> distinct;
  for (const ModelPart& part : parts) {
    const std::string name = model.partNumber() + " " + part.role;
    const auto used =
        std::find_if(meshMaterials.begin(), meshMaterials.end(),
                     [&](const std::string& l) { return l.rfind(name + " = ", 0) == 0; });
    ASSERT_NE(used, meshMaterials.end()) << name << "\n" << gltf.out;
    const std::string material = used->substr(name.size() + 3);
    EXPECT_EQ(material.rfind(name + ", ", 0), 0u) << material;
    distinct.insert(material);
  }
  EXPECT_EQ(distinct.size(), parts.size()) << gltf.out;
  for (const std::string& material : materials) {
    const double roughness = std::stod(material.substr(material.rfind(' ') + 1));
    EXPECT_GE(roughness, 0.1) << material;
    EXPECT_LE(roughness, 0.8) << material;
    EXPECT_NE(material.find(" metallic 1.000 "), std::string::npos) << material;
  }
  // The Khronos validator finds nothing wrong, nor anything to warn about.
  const Ran valid =
      Run(std::string(PISTRA_NODE) + " " + PISTRA_VALIDATE_GLB + " '" + glb.string() + "' 2>&1");
  EXPECT_EQ(valid.status, 0) << valid.out;
  EXPECT_EQ(ReportValue(valid.out, "errors"), 0) << valid.out;
  EXPECT_EQ(ReportValue(valid.out, "warnings"), 0) << valid.out;
  // The mesh's corners lie on the surface, within the mesh's deflection of the extremes.
  const Extents m = ModelExtents(model.solid().shape);
  const double metres = mmPerUnit / 1000;
  const double meshTol = 0.0011 * 0.0254;
  std::istringstream lo(ReportLines(gltf.out, "min: ").at(0));
  std::istringstream hi(ReportLines(gltf.out, "max: ").at(0));
  for (int axis = 0; axis < 3; ++axis) {
    double low = 0, high = 0;
    lo >> low;
    hi >> high;
    EXPECT_NEAR(low, m.lo[axis] * metres, meshTol) << axis;
    EXPECT_NEAR(high, m.hi[axis] * metres, meshTol) << axis;
  }
}

void ExpectRange(const Extents& model, int axis, double lo, double hi, double tol,
                 const std::string& what) {
  EXPECT_NEAR(model.lo[axis], lo, tol) << what << " low";
  EXPECT_NEAR(model.hi[axis], hi, tol) << what << " high";
}

// ---------------------------------------------------------------------------- cylinders

struct CylinderCase {
  const char* name;
  const char* part;
  std::uint8_t strokePos;
  std::uint8_t midStroke;
  int units;
};

// clang-format off
const CylinderCase kCylinders[] = {
    {"NoseMount",               "1500D01-02A",    0, 0, 0},
    {"RearPivot",               "1500D02-02A",    0, 0, 0},
    {"ThroughRodIn",            "1500D03-02A",    0, 0, 0},
    {"ThroughRodOut",           "1500D03-02A",    1, 0, 0},
    {"DoubleNose",              "1500D04-02A",    0, 0, 0},
    {"FrontBlock",              "1500D05-02A",    0, 0, 0},
    {"Trunnion",                "1500D06-02A",    0, 0, 0},
    {"AcetalNoseOut",           "1500DC1-02A",    1, 0, 0},
    {"AcetalPivot",             "1500DC2-02A",    0, 0, 0},
    {"AcetalThroughRod",        "1500DC3-02A",    0, 0, 0},
    {"CushionedNose",           "1500DG1-02A",    0, 0, 0},
    {"CushionedPivotTurned",    "1500DG2-02A",    0, 0, 0},
    {"HollowThroughRod",        "1500DH3-02A",    1, 0, 0},
    {"HexRodNose",              "1500N01-02A",    0, 0, 0},
    {"HexRodPivotOut",          "1500N02-02A",    1, 0, 0},
    {"ReverseNoseOut",          "1500R01-02A",    1, 0, 0},
    {"ReversePivotIn",          "1500R02-02A",    0, 0, 0},
    {"SpringReturnNose",        "1500S01-02A",    0, 0, 0},
    {"SpringReturnPivot",       "1500S02-02A",    0, 0, 0},
    {"VolumeChamber",           "1500V01-02A",    0, 0, 0},
    {"MultipositionMid",        "1500D1-04A-02A", 1, 1, 0},
    {"MultipositionFull",       "1500D1-04A-02A", 1, 0, 0},
    {"SmallBoreNoseMillimetres","0750D01-03H",    1, 0, 1},
    {"TrunnionMillimetres",     "0750D06-01A",    0, 0, 1},
    {"PivotMillimetresOut",     "2000D02-01D",    1, 0, 1},
    {"PivotPortsTurned",        "1500D02-02A-20", 0, 0, 0},
    {"NoseSidePorts",           "1500D01-02A-50", 0, 0, 0},
};
// clang-format on

class CylinderSolid : public ::testing::TestWithParam<CylinderCase> {};

TEST_P(CylinderSolid, AgreesWithItsDrawing) {
  const CylinderCase& c = GetParam();
  Drawn d(PISTRA_CATALOG_DIR, c.part, c.strokePos, c.midStroke, c.units);
  ASSERT_EQ(d.checkCode, 0) << c.part;
  const PartModel model(d.ctx(), d.ctx().request);
  const TopoDS_Shape& shape = model.solid().shape;
  ASSERT_GT(model.Volume(), 0);
  const double tol = kAgreeInches * d.u();
  const rout& r = *d.ctx().CylRout;
  const rlod& cyl = d.ctx().CylInfo;
  const auto& side = r.sideOutline;
  const Extents m = ModelExtents(shape);

  // Side view: along the axis and up and down, as its primary outline reaches.
  const Extents sideView =
      OutlineExtents(d.list(), (r.leftX + side.leftX) / 2, (side.rightX + r.rightX) / 2);
  ASSERT_FALSE(sideView.empty());
  ExpectRange(m, 0, sideView.lo[0], sideView.hi[0], tol, "side view x");
  ExpectRange(m, 1, sideView.lo[1], sideView.hi[1], tol, "side view y");

  // The tube's ends rolled over where the side view draws crimp rings: a quarter circle
  // from the tube's outside down to the face it is crimped onto. Halfway round it the body
  // stands as high as the drawn quarter circle, on one side of the ring's centre (on the
  // other the tube or the head goes on at their full height).
  int rolls = 0;
  const double tubeRadius = cyl.TubeDiameter / 2;
  for (const pdwgitem& e : d.list()) {
    if (e.kind != kArc || BasePen(e.pen) != kPrimaryPen || e.y1 <= 0) continue;
    if (std::fabs(e.y1 + e.r - tubeRadius) > 1e-9 || e.r > tubeRadius / 2) continue;
    ++rolls;
    SCOPED_TRACE("crimp ring at x " + std::to_string(e.x1));
    const double halfway = e.y1 + e.r * M_SQRT1_2, above = 2 * cyl.HeadHeight;
    const double before = TopAt(shape, e.x1 - e.r * M_SQRT1_2, above);
    const double after = TopAt(shape, e.x1 + e.r * M_SQRT1_2, above);
    EXPECT_TRUE(std::fabs(before - halfway) < 1e-5 * d.u() ||
                std::fabs(after - halfway) < 1e-5 * d.u())
        << "the body stands " << before << " and " << after << " high, the roll " << halfway;
    EXPECT_GE(std::max(before, after), tubeRadius - 1e-9);
  }
  // Two at each tube's ends: one tube, or two beside a multiposition cylinder's coupling.
  if (cyl.FrontEndCode != "VOL") {
    EXPECT_EQ(rolls, c.part[6] == '-' ? 4 : 2);
  }

  // End views: seen from the rod end the viewer's right is +z, from the rear it is -z.
  const Extents front = ShapeExtents(d.ctx(), r.frontViewShape);
  const Extents rear = ShapeExtents(d.ctx(), r.rearViewShape);
  ASSERT_FALSE(front.empty()) << r.frontViewShape;
  ASSERT_FALSE(rear.empty()) << r.rearViewShape;
  ExpectRange(m, 1, front.lo[1], front.hi[1], tol, "front view y");
  ExpectRange(m, 2, front.lo[0], front.hi[0], tol, "front view z");
  ExpectRange(m, 1, rear.lo[1], rear.hi[1], tol, "rear view y");
  ExpectRange(m, 2, -rear.hi[0], -rear.lo[0], tol, "rear view z");

  // Sections through the middle of the plain rod: a circle of the rod's diameter, or the
  // hexagon of a non-rotating rod with its corners on that diameter. Where the rod has
  // wrench flats they stand there, and the flats' section below takes its place.
  const bool wrenchFlats =
      cyl.WrenchFlats > 0 && c.part[4] != 'N' && !NoteByNumber(6, r.leaderList).empty();
  std::vector<double> rodMiddles;
  if (cyl.RodDiameter > 0 && !wrenchFlats)
    rodMiddles.push_back((side.leftX + cyl.ThreadLength) / 2);
  if (cyl.RodDiameter > 0 && c.part[6] == '3' && !wrenchFlats) {
    rodMiddles.push_back((side.rearX + side.rightX - cyl.ThreadLength) / 2);
  }
  for (double x : rodMiddles) {
    const SectionEdges s = SectionAt(shape, x);
    const double r2 = cyl.RodDiameter / 2;
    if (c.part[4] == 'N') {
      EXPECT_EQ(s.lines, 6) << "x " << x;
      EXPECT_TRUE(s.circleRadii.empty());
      ExpectRange(s.extents, 1, -r2, r2, tol, "hexagon y");
      ExpectRange(s.extents, 2, -r2 * std::sqrt(3.0) / 2, r2 * std::sqrt(3.0) / 2, tol,
                  "hexagon z");
    } else {
      // A hollow rod shows its bore inside, as its note sizes it.
      const double bore = c.part[5] == 'H' ? 0.175 / 2 * d.u() : 0;
      EXPECT_EQ(s.lines + s.others + s.otherCircles, 0) << "x " << x;
      ASSERT_FALSE(s.circleRadii.empty()) << "x " << x;
      for (double radius : s.circleRadii) {
        EXPECT_TRUE(std::fabs(radius - r2) < 1e-7 || std::fabs(radius - bore) < 1e-7)
            << "x " << x << " radius " << radius;
      }
    }
  }

  // The wrench flats the rod note names, where the note points (the middle of the flats,
  // at both ends of a through rod): a section there is the rod's circle cut by two flats
  // facing up and down, the record's across-flats size apart.
  if (wrenchFlats) {
    const double fromShoulder = (cyl.RodExtension - cyl.Extension1A) / 2;
    std::vector<double> flats{side.leftX + cyl.ThreadLength + fromShoulder};
    if (c.part[6] == '3') flats.push_back(side.rightX - cyl.ThreadLength - fromShoulder);
    const ModelPart* rodPart = FindPart(model, "rod");
    ASSERT_NE(rodPart, nullptr);
    for (double x : flats) {
      const SectionEdges s = SectionAt(rodPart->Placed(), x);
      EXPECT_EQ(s.lines, 2) << "flats at x " << x;
      ExpectRange(s.extents, 1, -cyl.WrenchFlats / 2, cyl.WrenchFlats / 2, tol, "flats y");
      ExpectRange(s.extents, 2, -cyl.RodDiameter / 2, cyl.RodDiameter / 2, tol, "flats z");
      // Between the flats the rod's own round, and inside it a hollow rod's bore.
      const double bore = c.part[5] == 'H' ? 0.175 / 2 * d.u() : 0;
      EXPECT_EQ(s.others + s.otherCircles, 0) << "x " << x;
      for (double radius : s.circleRadii) {
        EXPECT_TRUE(std::fabs(radius - cyl.RodDiameter / 2) < 1e-7 ||
                    std::fabs(radius - bore) < 1e-7)
            << "x " << x << " radius " << radius;
      }
    }
  }

  // The STEP file names the rod's threaded ends after the rod note's thread (its first two
  // words: "7/16-20 UNF" of "7/16-20 UNF - .175 Thru Hole"), so a CAD program can show them
  // as threads: one face of the rod per threaded end, turned at the thread's diameter.
  const std::string rodNote = NoteByNumber(3, r.leaderList);
  if (cyl.RodDiameter > 0 && cyl.FrontEndCode != "VOL" && !rodNote.empty()) {
    const std::size_t second = rodNote.find(' ', rodNote.find(' ') + 1);
    const std::string rodThread = rodNote.substr(0, second) + " thread";
    const ModelPart* rodPart = FindPart(model, "rod");
    ASSERT_NE(rodPart, nullptr);
    int faces = 0;
    for (const NamedFace& f : rodPart->namedFaces) {
      if (f.name != rodThread) continue;
      ++faces;
      // Turned about the axis, no wider than the rod, along the drawing's thread length at
      // one end, where the rod stands drawn, from its shoulder to the tip's chamfer (the
      // tip's diagonal in the rod-end outline; none where it draws none).
      const BRepAdaptor_Surface surface(TopoDS::Face(f.face));
      ASSERT_EQ(surface.GetType(), GeomAbs_Cylinder);
      EXPECT_LE(surface.Cylinder().Radius(), cyl.RodDiameter / 2 + 1e-9) << rodThread;
      double chamfer = 0;
      {
        itemlist rodEnd;
        rodEnd.unitFactor = d.u();
        InsertShape(d.ctx().data, rodEnd, cyl.RodEndCode + r.boreLetter + "rthd", 0, 0, 0, false,
                    0, 0);
        const Extents outline = OutlineExtents(rodEnd, -1e9, 1e9);
        for (const pdwgitem& item : rodEnd) {
          const bool diagonal = item.kind == kLine && BasePen(item.pen) == kPrimaryPen &&
                                std::fabs(item.x1 - item.x2) > 1e-9 &&
                                std::fabs(item.y1 - item.y2) > 1e-9;
          if (diagonal && std::fabs(std::min(item.x1, item.x2) - outline.lo[0]) < 1e-6 * d.u()) {
            chamfer = std::fabs(item.x1 - item.x2);
          }
        }
      }
      const double near = 1e-6 * d.u();
      const Extents e = ModelExtents(f.face.Moved(TopLoc_Location(rodPart->placement)));
      const bool atTip = std::fabs(e.lo[0] - side.leftX - chamfer) < near &&
                         std::fabs(e.hi[0] - side.leftX - cyl.ThreadLength) < near;
      const bool atRearTip = std::fabs(e.hi[0] - side.rightX + chamfer) < near &&
                             std::fabs(side.rightX - e.lo[0] - cyl.ThreadLength) < near;
      EXPECT_TRUE(atTip || atRearTip) << rodThread << " from x " << e.lo[0] << " to " << e.hi[0];
    }
    EXPECT_EQ(faces, c.part[6] == '3' ? 2 : 1) << rodThread;
    EXPECT_NE(model.Step().find("ADVANCED_FACE('" + rodThread + "',"), std::string::npos)
        << rodThread;
  }

  // The pivot hole: its axis meets no material of the body, a line just beside the hole
  // meets the tongue; the pin the drawing shows stands in it, as thick as drawn.
  const ModelPart* body = FindPart(model, "body");
  ASSERT_NE(body, nullptr);
  const ModelPart* pin = FindPart(model, "pin");
  EXPECT_EQ(pin != nullptr, cyl.PivotPin > 0 && cyl.ClevisWidth > 0) << cyl.PivotPin;
  if (cyl.ClevisWidth > 0 && cyl.PivotHoleDiameter > 0) {
    const gp_Dir across = c.part[5] == 'G' ? gp_Dir(0, 1, 0) : gp_Dir(0, 0, 1);
    EXPECT_EQ(Crossings(body->shape, gp_Pnt(side.rearX, 0, 0), across), 0);
    const double beside = cyl.PivotHoleDiameter / 2 + 0.01 * d.u();
    EXPECT_GE(Crossings(body->shape, gp_Pnt(side.rearX + beside, 0, 0), across), 2);
    if (pin) {
      EXPECT_EQ(Crossings(pin->shape, gp_Pnt(side.rearX, 0, 0), across), 2);
      // As wide as the hole, less the chamfers at its ends.
      const double radius = cyl.PivotHoleDiameter / 2, chamfer = 0.015 * d.u();
      EXPECT_NEAR(SolidVolume(pin->shape),
                  M_PI * radius * radius * cyl.PivotPin -
                      2 * M_PI * chamfer * chamfer * (radius - chamfer / 3),
                  1e-9 * d.u());
    }
  }
  // Ports: the rear port's axis is clear from the tube through the rear face, unless the
  // ports are on the side instead.
  const std::string leaders = r.leaderList;
  const bool rearPort = leaders.find(",7,") != std::string::npos || leaders.rfind("7,", 0) == 0;
  const bool sidePorts = std::string(c.part).ends_with("-50");
  if (rearPort && cyl.ClevisWidth <= 0 && c.part[6] != '3') {
    const double capFront = side.rearX - cyl.RearTubeEnd + 0.021 * d.u();
    EXPECT_EQ(CrossingsBetween(body->shape, gp_Pnt(capFront + 1e-4, 0, 0), gp_Dir(1, 0, 0), 0,
                               10 * d.u()),
              sidePorts ? 1 : 0);
    EXPECT_GE(CrossingsBetween(body->shape, gp_Pnt(capFront + 1e-4, 0.25 * d.u(), 0),
                               gp_Dir(1, 0, 0), 0, 10 * d.u()),
              1);
  }
  // The head's and cap's ports where the side view shows them: toward the viewer, from below
  // where the ports are turned. Each is open from outside as deep as its fitting's thread
  // reaches (a pipe thread's effective length L2 of ASME B1.20.1, eight threads of #10-32),
  // stopping 0.03 in short of the rod's bore where that is nearer; as wide as its tap drill,
  // with material just beside it and a bottom before the bore.
  struct Port {
    double x, radius;
    bool turned;
  };
  std::vector<Port> ports;
  const bool turnedPorts = std::string(c.part).ends_with("-20");
  const char acting = c.part[4];
  if (!NoteByNumber(0, leaders).empty() && cyl.FrontEndCode != "VOL") {
    const bool turned = turnedPorts && cyl.NoseLength >= 0 && (acting == 'D' || acting == 'R');
    ports.push_back({cyl.FrontPortX, cyl.HeadHeight / 2, turned});
    if (c.part[6] == '3')
      ports.push_back({side.rearX - cyl.FrontPortX, cyl.HeadHeight / 2, turned});
  }
  if (c.part[6] != '3' && cyl.RearPortX > 0 && (!NoteByNumber(1, leaders).empty() || sidePorts)) {
    ports.push_back({side.rearX - cyl.RearPortX, cyl.CapHeight / 2,
                     turnedPorts && (acting == 'D' || acting == 'S')});
  }
  const std::string portNote =
      NoteByNumber(0, leaders).empty() ? NoteByNumber(1, leaders) : NoteByNumber(0, leaders);
  const double drill = portNote.starts_with("#10-")   ? 0.159 * d.u()
                       : portNote.starts_with("1/8 ") ? 0.339 * d.u()
                                                      : 0.4375 * d.u();
  const double thread = portNote.starts_with("#10-")   ? 0.25 * d.u()
                        : portNote.starts_with("1/8 ") ? 0.2639 * d.u()
                        : portNote.starts_with("1/4 ") ? 0.4018 * d.u()
                                                       : 0.4078 * d.u();
  const double rodBore = (cyl.RodDiameter + 0.01 * d.u()) / 2;
  for (const Port& p : ports) {
    SCOPED_TRACE("port at x " + std::to_string(p.x));
    const gp_Dir out = p.turned ? gp_Dir(0, -1, 0) : gp_Dir(0, 0, 1);
    const gp_Vec across = p.turned ? gp_Vec(0, 0, 1) : gp_Vec(0, 1, 0);
    const double bottom = std::max(p.radius - thread, rodBore + 0.03 * d.u());
    const gp_Pnt axis(p.x, 0, 0);
    const gp_Pnt outside = axis.Translated(gp_Vec(out) * (p.radius + d.u()));
    const double depth = p.radius + d.u() - bottom;
    // Open down to the bottom on the axis and just inside the drill's edge, all round.
    const double inside = drill / 2 - 0.01 * d.u();
    for (const gp_Vec& off : {gp_Vec(0, 0, 0), gp_Vec(inside, 0, 0), gp_Vec(-inside, 0, 0),
                              across * inside, across * -inside}) {
      EXPECT_EQ(
          CrossingsBetween(body->shape, outside.Translated(off), out.Reversed(), 0, depth - 1e-4),
          0);
    }
    // The bottom, and material just outside the drill's edge.
    EXPECT_GE(CrossingsBetween(body->shape, outside, out.Reversed(), 0,
                               p.radius + d.u() - rodBore / 2),
              1)
        << "the port has no bottom";
    const double beyond = drill / 2 + 0.01 * d.u();
    for (const gp_Vec& off : {gp_Vec(beyond, 0, 0), gp_Vec(-beyond, 0, 0), across * beyond}) {
      EXPECT_GE(
          CrossingsBetween(body->shape, outside.Translated(off), out.Reversed(), 0, depth - 1e-4),
          1);
    }
  }
  // The front block's four tapped mounting holes, where the side view draws them end-on (a
  // circle of the tap tapDrill at the mount position, the mount size above and below the axis)
  // and as deep as the end views draw them from the block's sides.
  if (!NoteByNumber(8, leaders).empty() && cyl.NoseLength < 0) {
    const double x = cyl.HeadMountOffset - cyl.NoseLength, y = cyl.HeadMountSize;
    double tapDrill = 0, depth = 0;
    for (const pdwgitem& e : d.list()) {
      if (e.kind == kCircle && BasePen(e.pen) == kPrimaryPen && std::fabs(e.x1 - x) < 1e-9 &&
          std::fabs(std::fabs(e.y1) - y) < 1e-9) {
        tapDrill = 2 * e.r;
      }
    }
    ASSERT_GT(tapDrill, 0) << "the side view draws no mounting hole";
    for (const pdwgitem& e : d.list()) {
      const bool hidden = e.kind == kLine && BasePen(e.pen) == kHiddenPen;
      const double length = std::fabs(e.x1 - e.x2);
      if (hidden && std::fabs(e.y1 - e.y2) < 1e-9 && std::fabs(std::fabs(e.y1) - y) < tapDrill &&
          length < cyl.HeadHeight / 2) {
        depth = std::max(depth, length);
      }
    }
    ASSERT_GT(depth, 0) << "the end views draw no mounting hole";
    const double half = cyl.HeadHeight / 2;
    for (const double hy : {-y, y}) {
      for (const double face : {-1.0, 1.0}) {
        SCOPED_TRACE("mounting hole at y " + std::to_string(hy) + " z " + std::to_string(face));
        const gp_Pnt outside(x, hy, face * (half + d.u()));
        const gp_Dir in(0, 0, -face);
        const double reach = d.u() + depth;
        // Open on its axis and just inside its wall down to its bottom.
        const double wall = tapDrill / 2 - 0.01 * d.u();
        for (const gp_Vec& off : {gp_Vec(0, 0, 0), gp_Vec(wall, 0, 0), gp_Vec(0, -wall, 0)}) {
          EXPECT_EQ(CrossingsBetween(body->shape, outside.Translated(off), in, 0, reach - 1e-4), 0);
        }
        EXPECT_GE(CrossingsBetween(body->shape, outside, in, 0, reach + 1e-3), 1);
        EXPECT_GE(CrossingsBetween(body->shape,
                                   outside.Translated(gp_Vec(tapDrill / 2 + 0.01 * d.u(), 0, 0)),
                                   in, 0, reach - 1e-4),
                  1);
      }
    }
  }
  // The rod is a part of its own and lies in the body's bore without touching it.
  const ModelPart* rod = FindPart(model, "rod");
  ASSERT_EQ(rod != nullptr, cyl.RodDiameter > 0 && cyl.FrontEndCode != "VOL");
  if (rod && c.part[5] == 'H') {
    // The hollow rod's bore: its axis meets no material from tip to tip.
    EXPECT_EQ(Crossings(rod->shape, gp_Pnt(0, 0, 0), gp_Dir(1, 0, 0)), 0);
  }
  if (rod) {
    BRepAlgoAPI_Common overlap(body->shape, rod->Placed());
    EXPECT_NEAR(SolidVolume(overlap.Shape()), 0, 1e-9);
  }
  CheckFiles(model);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, CylinderSolid, ::testing::ValuesIn(kCylinders),
                         [](const auto& test) { return std::string(test.param.name); });

// The same part is the same STEP file, whatever the process built before it: the server
// answers with one ETag for it however long it has run. Models kept alive in between move
// where the next one's shapes lie in memory. The header's time is the catalogue's.
TEST(CylinderStep, SameBytesWhateverWasBuiltBefore) {
  const char* const others[] = {"1500D03-02A", "M129002", "1500D1-04A-02A",
                                "1500DG2-02A", "M190104", "1500D06-02A"};
  std::vector<std::unique_ptr<Drawn>> drawings;
  std::vector<PartModel> kept;
  std::string first;
  for (const char* other : others) {
    Drawn d(PISTRA_CATALOG_DIR, "1500D02-02A", 1);
    ASSERT_EQ(d.checkCode, 0);
    const std::string bytes = PartModel(d.ctx(), d.ctx().request).Step();
    if (first.empty()) {
      first = bytes;
    } else {
      EXPECT_TRUE(bytes == first) << "after " << kept.size() << " other models";
    }
    drawings.push_back(std::make_unique<Drawn>(PISTRA_CATALOG_DIR, other, 0));
    ASSERT_EQ(drawings.back()->checkCode, 0) << other;
    kept.emplace_back(drawings.back()->ctx(), drawings.back()->ctx().request);
    EXPECT_FALSE(kept.back().Step().empty());
  }
  // The time the header names is the catalogue's revision date, whatever its files' times.
  const std::string stamp = RevisionOfFolder(PISTRA_CATALOG_DIR).date + "T00:00:00";
  const std::size_t fileName = first.find("FILE_NAME(");
  ASSERT_NE(fileName, std::string::npos);
  EXPECT_NE(first.find(std::string("'") + stamp + "'", fileName), std::string::npos)
      << first.substr(fileName, 200);
}

// --------------------------------------------------------------------------- accessories

struct AccessoryCase {
  const char* name;
  const char* part;
  int units;
};

// clang-format off
const AccessoryCase kAccessories[] = {
    {"NoseMountBracket",       "M117002", 0},
    {"NoseMountBracketLarge",  "M117009", 1},
    {"RodClevis",              "M127003", 0},
    {"RodClevisMillimetres",   "M127007", 1},
    {"PivotBracketForPin",     "M029002", 0},
    {"PivotBracketWithPin",    "M129002", 0},
    {"PivotBracketLarge",      "M229004", 1},
    {"JamNut",                 "M190104", 0},
    {"HexNutMillimetres",      "M190206", 1},
};
// clang-format on

class AccessorySolid : public ::testing::TestWithParam<AccessoryCase> {};

TEST_P(AccessorySolid, AgreesWithItsDrawing) {
  const AccessoryCase& c = GetParam();
  Drawn d(PISTRA_CATALOG_DIR, c.part, 0, 0, c.units);
  ASSERT_EQ(d.checkCode, 0) << c.part;
  const PartModel model(d.ctx(), d.ctx().request);
  ASSERT_GT(model.Volume(), 0);
  const double tol = kAgreeInches * d.u();
  const tacc& a = *d.ctx().Accessory;
  // The accessory itself: a clevis's jam nut, run up against its tapped end, is in none of its
  // views (see the jam nut's own test).
  const Extents m = ModelExtents(model.solid().parts.at(0).shape);

  // The view at the drawing's origin gives x and y; the view that shows the depth gives z.
  Extents atOrigin, depthView;
  int depthAxis = 1;
  gp_Pnt holeAt;
  gp_Dir holeAlong(0, 0, 1);
  if (dynamic_cast<const tnut*>(&a)) {
    const double flats = d.ctx().CylInfo.NutAcrossFlats;
    atOrigin = OutlineExtents(d.list(), -0.8 * flats, 1e9);
    depthView = OutlineExtents(d.list(), -1e9, -0.8 * flats);
    depthAxis = 0;
  } else if (dynamic_cast<const tpm*>(&a)) {
    atOrigin = ShapeExtents(d.ctx(), a.drawKey + "l", true);
    depthView = ShapeExtents(d.ctx(), a.drawKey + "t", true);
    holeAt = gp_Pnt(a.dim5 / 2 - a.dim15, a.dim14, 0);
  } else {
    atOrigin = ShapeExtents(d.ctx(), a.drawKey + "r");
    depthView = ShapeExtents(d.ctx(), a.drawKey + "t");
    if (dynamic_cast<const tnm*>(&a)) holeAt = gp_Pnt(0, a.dim14, 0);
    if (dynamic_cast<const trc*>(&a)) {
      holeAt = gp_Pnt(a.dim5 - a.dim8, 0, 0);
      holeAlong = gp_Dir(0, 1, 0);
    }
  }
  ASSERT_FALSE(atOrigin.empty());
  ASSERT_FALSE(depthView.empty());
  ExpectRange(m, 0, atOrigin.lo[0], atOrigin.hi[0], tol, "view x");
  ExpectRange(m, 1, atOrigin.lo[1], atOrigin.hi[1], tol, "view y");
  EXPECT_NEAR(m.hi[2] - m.lo[2], depthView.hi[depthAxis] - depthView.lo[depthAxis], tol) << "depth";

  // The hole the drawing dimensions (pin, nose or thread bore) is clear along its axis.
  const TopoDS_Shape& part = model.solid().parts.at(0).shape;
  EXPECT_EQ(Crossings(part, holeAt, holeAlong), 0);
  // A bracket's foot holes, as its top view places them, run clear through its plate; just
  // beside each the plate is solid.
  if (dynamic_cast<const tnm*>(&a) || dynamic_cast<const tpm*>(&a)) {
    ASSERT_GT(a.dim9, 0);
    for (const double x : {-a.dim7 / 2, a.dim7 / 2}) {
      const gp_Pnt hole(x, 0, -a.dim6 + a.dim8);
      EXPECT_EQ(Crossings(part, hole, gp_Dir(0, 1, 0)), 0) << "foot hole at x " << x;
      const gp_Pnt beside = hole.Translated(gp_Vec(a.dim9 / 2 + 0.01 * d.u(), 0, 0));
      EXPECT_GE(Crossings(part, beside, gp_Dir(0, 1, 0)), 2) << "beside x " << x;
    }
  }
  // A rod clevis's tapped bore, where its side view draws it in hidden lines from the end
  // face: open along the axis and just inside its wall as deep as the full thread, solid
  // just outside the wall and past the drill's point.
  if (dynamic_cast<const trc*>(&a)) {
    double radius = 0, depth = 0;
    for (const pdwgitem& e : d.list()) {
      const bool hidden = e.kind == kLine && BasePen(e.pen) == kHiddenPen;
      // In the view at the origin only: the top view above starts at the same x.
      if (!hidden || std::fabs(e.y1 - e.y2) > 1e-9 || std::fabs(std::min(e.x1, e.x2)) > 1e-9 ||
          e.y1 < atOrigin.lo[1] || e.y1 > atOrigin.hi[1]) {
        continue;
      }
      radius = std::max(radius, std::fabs(e.y1));
      depth = std::max(depth, std::max(e.x1, e.x2));
    }
    ASSERT_GT(radius, 0) << "the side view draws no bore";
    const gp_Dir along(1, 0, 0);
    const double inside = radius - 0.01 * d.u(), outside = radius + 0.01 * d.u();
    for (const gp_Pnt& p :
         {gp_Pnt(-d.u(), 0, 0), gp_Pnt(-d.u(), inside, 0), gp_Pnt(-d.u(), 0, -inside)}) {
      EXPECT_EQ(CrossingsBetween(part, p, along, 0, d.u() + depth - 1e-4), 0)
          << "bore at y " << p.Y();
    }
    EXPECT_GE(CrossingsBetween(part, gp_Pnt(-d.u(), outside, 0), along, 0, d.u() + depth), 1);
    EXPECT_GE(CrossingsBetween(part, gp_Pnt(-d.u(), 0, 0), along, 0, d.u() + depth + radius * 2), 1)
        << "the bore has no bottom";
  }
  // A pivot mount sold with its pin: the pin fills the hole across the bracket's depth.
  const ModelPart* pin = FindPart(model, "pin");
  EXPECT_EQ(pin != nullptr, std::string(c.name) == "PivotBracketWithPin");
  if (pin) {
    EXPECT_NEAR(SolidVolume(pin->shape), M_PI * a.dim16 * a.dim16 / 4 * a.dim6, 1e-9);
    EXPECT_EQ(Crossings(pin->shape, holeAt, holeAlong), 2);
    BRepAlgoAPI_Common overlap(part, pin->shape);
    EXPECT_NEAR(SolidVolume(overlap.Shape()), 0, 1e-9);
  }
  CheckFiles(model);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, AccessorySolid, ::testing::ValuesIn(kAccessories),
                         [](const auto& test) { return std::string(test.param.name); });

// -------------------------------------------------------------------- whole catalogue

// Every part number the program offers, its model read back by gmsh, admesh, FreeCAD and the
// glTF validator as CheckFiles does, and carrying its connection frames. Hours on one core:
// it runs only under the CTest label "catalogue" (configure with -DPISTRA_WHOLE_CATALOGUE=ON,
// then ctest -L catalogue), in shards that PISTRA_CATALOGUE_SHARD="K/N" names.
TEST(WholeCatalogue, DISABLED_EveryOfferedModelIsReadBack) {
  int shard = 1, shards = 1;
  if (const char* named = std::getenv("PISTRA_CATALOGUE_SHARD")) {
    ASSERT_EQ(std::sscanf(named, "%d/%d", &shard, &shards), 2) << named;
  }
  ASSERT_TRUE(shard >= 1 && shard <= shards);
  int index = 0, checked = 0;
  for (const std::string& pn : cli::OfferedPartNumbers(PISTRA_CATALOG_DIR)) {
    if (index++ % shards != shard - 1) continue;
    SCOPED_TRACE(pn);
    Drawn d(PISTRA_CATALOG_DIR, pn, 1);
    ASSERT_EQ(d.checkCode, 0);
    const PartModel model(d.ctx(), d.ctx().request);
    bool framed = false;
    for (const ModelPart& part : model.solid().parts)
      framed = framed || !part.frames.empty();
    EXPECT_TRUE(framed) << "no connection frame";
    CheckFiles(model);
    ++checked;
  }
  EXPECT_GT(checked, 0);
  RecordProperty("checked", checked);
}

}  // namespace
}  // namespace pistra::test
