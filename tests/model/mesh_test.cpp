// The mesh the STL and glTF files share, on the faces it is hardest on: a tube's rolled end,
// a slender ring whose points are laid out on a grid, whole and with a notch cut in it.

#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "model/probe.h"

namespace pistra::test {
namespace {

// A tube of radius 0.75 in, 2 in long, both ends rolled over on a 0.021 in radius, as the
// catalogue's tubes are.
TopoDS_Shape RolledTube() {
  constexpr double kRadius = 0.75, kRoll = 0.021, kLength = 2.0;
  const double in = kRoll * (1 - M_SQRT1_2);
  return RevolvedOutline({{0, 0},
                          {0, kRadius - kRoll},
                          {in, kRadius - in, true},
                          {kRoll, kRadius},
                          {kLength - kRoll, kRadius},
                          {kLength - in, kRadius - in, true},
                          {kLength, kRadius - kRoll},
                          {kLength, 0}});
}

// The same with a notch in its front end, part way into the rolled edge: the ring there is
// no longer whole, and no longer the rectangle of its parameters either.
TopoDS_Shape NotchedTube() {
  return Cut(RolledTube(), {Box(gp_Pnt(-1, -0.2, 0.2), gp_Pnt(0.012, 0.2, 1))}, "notched");
}

int Rings(const TopoDS_Shape& shape) {
  int rings = 0;
  for (TopExp_Explorer e(shape, TopAbs_FACE); e.More(); e.Next()) {
    if (BRepAdaptor_Surface(TopoDS::Face(e.Current())).GetType() == GeomAbs_Torus) ++rings;
  }
  return rings;
}

struct MeshCase {
  const char* name;
  TopoDS_Shape (*shape)();
  double unitFactor;  // drawing units per inch
};

class RingMesh : public testing::TestWithParam<MeshCase> {};

// Every point of the mesh on its face and every facet within the thousandth, in inches and in
// millimetres; the STL's facets close around the solid.
TEST_P(RingMesh, StaysOnItsFaces) {
  const MeshCase& c = GetParam();
  TopoDS_Shape shape = c.shape();
  if (c.unitFactor != 1) {
    gp_Trsf scale;
    scale.SetScale(gp::Origin(), c.unitFactor);
    shape = BRepBuilderAPI_Transform(shape, scale, true).Shape();
  }
  ASSERT_EQ(Rings(shape), 2) << "the fixture must have both rolled ends";
  PartModel::Solid model;
  model.partNumber = c.name;
  model.unitFactor = c.unitFactor;
  model.parts.push_back({"body", "tube", Finish::Anodised, shape, {}});
  model.shape = shape;
  const std::string stl = StlBytes(model, c.unitFactor == 1);
  ExpectMeshOnFaces(shape, 0.001 * c.unitFactor, c.name);
  // 80 bytes of header, the count, 50 bytes a facet. Closed: each side of a facet, from one
  // corner to the next, is run the other way by exactly one other facet.
  ASSERT_GE(stl.size(), 84u);
  const std::size_t facets = (stl.size() - 84) / 50;
  ASSERT_EQ(stl.size(), 84 + 50 * facets);
  std::map<std::pair<std::string, std::string>, int> sides;
  for (std::size_t f = 0; f < facets; ++f) {
    const std::size_t at = 84 + 50 * f + 12;  // after the normal
    std::string corner[3];
    for (int k = 0; k < 3; ++k) corner[k] = stl.substr(at + 12 * k, 12);
    for (int k = 0; k < 3; ++k) ++sides[{corner[k], corner[(k + 1) % 3]}];
  }
  int unmatched = 0;
  for (const auto& [side, count] : sides) {
    const auto back = sides.find({side.second, side.first});
    if (count != 1 || back == sides.end() || back->second != 1) ++unmatched;
  }
  EXPECT_EQ(unmatched, 0) << "sides of facets not closed by one facet the other way";
}

// clang-format off
const MeshCase kMeshCases[] = {
    {"Whole",         RolledTube,  1},
    {"WholeMm",       RolledTube,  25.4},
    {"Notched",       NotchedTube, 1},
    {"NotchedMm",     NotchedTube, 25.4},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Tube, RingMesh, testing::ValuesIn(kMeshCases),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace pistra::test
