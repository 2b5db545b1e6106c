// The simplified model of every mount family: the full model's extents and parts, its pivot
// hole and rod where the full one has them, no named threads, and a fraction of its faces.

#include <TopExp.hxx>
#include <TopTools_IndexedMapOfShape.hxx>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "model/probe.h"

namespace pistra::test {
namespace {

int FaceCount(const TopoDS_Shape& shape) {
  TopTools_IndexedMapOfShape faces;
  TopExp::MapShapes(shape, TopAbs_FACE, faces);
  return faces.Extent();
}

struct SimpleCase {
  const char* name;
  const char* part;
  int units;
};

// clang-format off
const SimpleCase kSimpleCases[] = {
    {"NoseMount",          "1500D01-02A",    0},
    {"NoseSidePorts",      "1500D01-02A-50", 0},
    {"RearPivot",          "1500D02-02A",    0},
    {"PivotPortsTurned",   "1500D02-02A-20", 0},
    {"ThroughRod",         "1500D03-02A",    0},
    {"DoubleNose",         "1500D04-02A",    0},
    {"FrontBlock",         "1500D05-02A",    0},
    {"Trunnion",           "1500D06-02A",    0},
    {"AcetalPivot",        "1500DC2-02A",    0},
    {"CushionedPivot",     "1500DG2-02A",    0},
    {"HollowThroughRod",   "1500DH3-02A",    0},
    {"HexRodPivot",        "1500N02-02A",    0},
    {"ReverseNose",        "1500R01-02A",    0},
    {"SpringReturnPivot",  "1500S02-02A",    0},
    {"VolumeChamber",      "1500V01-02A",    0},
    {"Multiposition",      "1500D1-04A-02A", 0},
    {"PivotMillimetres",   "2000D02-01D",    1},
};
// clang-format on

class SimpleModel : public ::testing::TestWithParam<SimpleCase> {};

TEST_P(SimpleModel, KeepsTheEnvelopeWithAFractionOfTheFaces) {
  const SimpleCase& c = GetParam();
  Drawn d(PISTRA_CATALOG_DIR, c.part, 0, 0, c.units);
  ASSERT_EQ(d.checkCode, 0) << c.part;
  const PartModel full(d.ctx(), d.ctx().request);
  const PartModel simple(d.ctx(), d.ctx().request, PartModel::Detail::Simple);
  // The same parts but the cushion adjustment screw (inside the envelope), each one valid
  // closed solid (the model confirms each), no thread named.
  std::vector<std::string> roles;
  for (const ModelPart& part : full.solid().parts) {
    if (part.role != "cushion screw") roles.push_back(part.role);
  }
  ASSERT_EQ(simple.solid().parts.size(), roles.size());
  for (std::size_t i = 0; i < roles.size(); ++i) {
    EXPECT_EQ(simple.solid().parts[i].role, roles[i]);
    EXPECT_TRUE(simple.solid().parts[i].namedFaces.empty()) << simple.solid().parts[i].role;
  }
  // The file says what it is.
  EXPECT_EQ(simple.solid().description, full.solid().description + ", simplified");
  // The same connection frames, where the full model has them: a designer mates against
  // either alike.
  std::vector<std::string> fullFrames, simpleFrames;
  const auto describe = [](const PartModel& m, std::vector<std::string>& into) {
    for (const ModelPart& part : m.solid().parts) {
      for (const ConnectionFrame& f : part.frames) {
        char text[160];
        std::snprintf(text, sizeof text, "%s %s %.9f %.9f %.9f %.6f %.6f %.6f", part.role.c_str(),
                      f.name.c_str(), f.origin.X(), f.origin.Y(), f.origin.Z(), f.z.X(), f.z.Y(),
                      f.z.Z());
        into.push_back(text);
      }
    }
  };
  describe(full, fullFrames);
  describe(simple, simpleFrames);
  EXPECT_FALSE(fullFrames.empty());
  EXPECT_EQ(simpleFrames, fullFrames);
  const Extents a = ModelExtents(full.solid().shape), b = ModelExtents(simple.solid().shape);
  const double tol = 1e-6 * d.u();
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(b.lo[axis], a.lo[axis], tol) << axis;
    EXPECT_NEAR(b.hi[axis], a.hi[axis], tol) << axis;
  }
  // The rod: as long, reaching as far.
  const ModelPart* rod = FindPart(full, "rod");
  const ModelPart* simpleRod = FindPart(simple, "rod");
  ASSERT_EQ(rod != nullptr, simpleRod != nullptr);
  if (rod) {
    const Extents r = ModelExtents(rod->shape), s = ModelExtents(simpleRod->shape);
    EXPECT_NEAR(s.lo[0], r.lo[0], tol);
    EXPECT_NEAR(s.hi[0], r.hi[0], tol);
  }
  // The pivot hole stays open: its axis meets no material, a line beside it the tongue.
  const rlod& cyl = d.ctx().CylInfo;
  const double rearX = d.ctx().CylRout->sideOutline.rearX;
  if (cyl.ClevisWidth > 0 && cyl.PivotHoleDiameter > 0) {
    const TopoDS_Shape& body = FindPart(simple, "body")->shape;
    const gp_Dir across = c.part[5] == 'G' ? gp_Dir(0, 1, 0) : gp_Dir(0, 0, 1);
    EXPECT_EQ(Crossings(body, gp_Pnt(rearX, 0, 0), across), 0);
    const double beside = cyl.PivotHoleDiameter / 2 + 0.01 * d.u();
    EXPECT_GE(Crossings(body, gp_Pnt(rearX + beside, 0, 0), across), 2);
  }
  // Without ports and rolled ends the body has at most three quarters of its faces (about
  // half where it has ports); the rod keeps its hexagon where it has one (it keeps what the
  // rod end carries from turning), and loses its flats. No less material than the full
  // model's.
  const int fullBody = FaceCount(FindPart(full, "body")->shape);
  const int simpleBody = FaceCount(FindPart(simple, "body")->shape);
  EXPECT_LE(simpleBody * 4, fullBody * 3) << simpleBody << " of " << fullBody;
  const int fullFaces = FaceCount(full.solid().shape);
  const int simpleFaces = FaceCount(simple.solid().shape);
  EXPECT_LT(simpleFaces, fullFaces);
  EXPECT_GE(simple.Volume(), full.Volume() * (1 - 1e-9));
}

INSTANTIATE_TEST_SUITE_P(Catalogue, SimpleModel, ::testing::ValuesIn(kSimpleCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace pistra::test
