// Solid models from a small catalogue written by each test (the cylinder tests' fixture, its
// shapes mere markers), so that every expected position follows from the record's numbers:
// where the rod tip, the head and the cap stand, which way the pivot hole runs, how wide the
// rod-end thread is; and what the two files carry.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "cylinder/fixture.h"
#include "data/errors.h"
#include "model/probe.h"

namespace pistra::test {
namespace {

// The fixture's 1500D01 in inches: thread 1.0, rod extension 1.25, rod 0.5, base length 3.75,
// head 2.0 across, cap 1.75 across, stroke 1 (01A); its rear face stands at
// stroke + base length - rod extension.
constexpr double kThread = 1.0, kRodExtension = 1.25, kRod = 0.5, kBase = 3.75;
constexpr double kHead = 2.0, kStroke = 1.0;

struct StrokeCase {
  const char* name;
  std::uint8_t strokePos;
  int units;
};

// clang-format off
const StrokeCase kStrokeCases[] = {
    {"RodInInches",      0, 0},
    {"RodOutInches",     1, 0},
    {"RodInMillimetres", 0, 1},
    {"RodOutMillimetres",1, 1},
};
// clang-format on

class FixtureSolid : public ::testing::TestWithParam<StrokeCase> {};

TEST_P(FixtureSolid, StandsWhereTheRecordPutsTheDrawing) {
  const StrokeCase& c = GetParam();
  Catalogue catalogue;
  Drawing d(catalogue, "1500D01-01A", c.strokePos, 0, c.units);
  d.Build();
  const PartModel model(d.ctx(), d.request);
  const double u = d.ctx().ItemList.unitFactor;
  const Extents m = ModelExtents(model.solid().shape);
  const double tol = 1e-6 * u;
  EXPECT_NEAR(m.lo[0], (-kRodExtension - kThread - c.strokePos * kStroke) * u, tol);
  EXPECT_NEAR(m.hi[0], (kStroke + kBase - kRodExtension) * u, tol);
  for (int axis : {1, 2}) {
    EXPECT_NEAR(m.lo[axis], -kHead / 2 * u, tol) << axis;
    EXPECT_NEAR(m.hi[axis], kHead / 2 * u, tol) << axis;
  }
  // Without a rod-end shape in the library the thread is modelled at the rod's diameter.
  const SectionEdges thread = SectionAt(model.solid().shape, m.lo[0] + kThread / 2 * u);
  ASSERT_EQ(thread.circleRadii.size(), 1u);
  EXPECT_NEAR(thread.circleRadii[0], kRod / 2 * u, tol);
}

INSTANTIATE_TEST_SUITE_P(Record, FixtureSolid, ::testing::ValuesIn(kStrokeCases),
                         [](const auto& test) { return std::string(test.param.name); });

// The rod-end shape draws the thread narrower than the rod; its widest line left of the
// shoulder gives the thread's diameter, whatever the shape draws beside the shoulder.
TEST(FixtureSolidThread, FollowsTheRodEndShape) {
  Catalogue catalogue;
  const std::string name = "RE" + BoreLetter("1500") + "rthd";
  catalogue.shapes.insert(catalogue.shapes.end(),
                          {name, "1 -2.25 0.1875 -1.25 0.1875 0", "1 -2.25 0.15 -1.25 0.15 1",
                           "1 -1.25 0.25 0.125 0.25 0", "1 -1.25 -0.25 -1.25 0.25 0", "0 0 0"});
  Drawing d(catalogue, "1500D01-01A");
  d.Build();
  const PartModel model(d.ctx(), d.request);
  const SectionEdges thread = SectionAt(model.solid().shape, -kRodExtension - kThread / 2);
  ASSERT_EQ(thread.circleRadii.size(), 1u);
  EXPECT_NEAR(thread.circleRadii[0], 0.1875, 1e-7);
  const SectionEdges rod = SectionAt(model.solid().shape, -kRodExtension / 2);
  ASSERT_EQ(rod.circleRadii.size(), 1u);
  EXPECT_NEAR(rod.circleRadii[0], kRod / 2, 1e-7);
}

// A pivot tongue 0.5 wide, its boss 0.3125, the hole 0.25 across: the hole runs toward the
// viewer, or up and down on a cushioned cylinder whose pivot is turned a quarter turn.
struct PivotCase {
  const char* name;
  const char* mount;
  gp_Dir hole;
  gp_Dir across;
  double halfHigh, halfWide;
};

// clang-format off
const PivotCase kPivotCases[] = {
    {"Plain",  "D02", gp_Dir(0, 0, 1), gp_Dir(0, 1, 0), 0.3125, 0.25},
    {"Turned", "DG2", gp_Dir(0, 1, 0), gp_Dir(0, 0, 1), 0.25,   0.3125},
};
// clang-format on

class FixturePivot : public ::testing::TestWithParam<PivotCase> {};

TEST_P(FixturePivot, HoleRunsAcrossTheTongue) {
  const PivotCase& c = GetParam();
  Catalogue catalogue;
  MainRecord pivot = catalogue.main();
  pivot.key = std::string("1500") + c.mount;
  pivot.words = "HD1 CP2 RE";
  catalogue.mains.push_back(pivot);
  // Cap 1.75 across; clevis 0.5; pivot 0.375 behind the cap face; hole 0.25; boss 0.3125;
  // tube end 1.0 forward of the pivot; rear port 0.5; tongue reaching 0.3125 past the pivot.
  catalogue.record("CCP2").v = {1.75, 0, 0, 0, 0.5, 0, 0.375, 0.25, 0.3125, 1.0, 0.5, 0.3125};
  Drawing d(catalogue, pivot.key + "-01A");
  d.Build();
  const PartModel model(d.ctx(), d.request);
  ASSERT_NE(FindPart(model, "body"), nullptr);
  const TopoDS_Shape& shape = FindPart(model, "body")->shape;
  const double pivotX = kStroke + kBase - kRodExtension;
  const Extents m = ModelExtents(shape);
  EXPECT_NEAR(m.hi[0], pivotX + 0.3125, 1e-6);
  const gp_Pnt pivotCentre(pivotX, 0, 0);
  EXPECT_EQ(Crossings(shape, pivotCentre, c.hole), 0);
  EXPECT_GE(Crossings(shape, pivotCentre, c.across), 2);
  // The tongue's own section behind the hole: as high and as wide as the case says.
  const SectionEdges tongue = SectionAt(shape, pivotX + 0.25);
  ExpectNearRange(tongue.extents, 1, c.halfHigh);
  ExpectNearRange(tongue.extents, 2, c.halfWide);
}

INSTANTIATE_TEST_SUITE_P(Record, FixturePivot, ::testing::ValuesIn(kPivotCases),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(FixtureSolidRefused, WhenNothingWasDrawn) {
  Catalogue catalogue;
  Drawing d(catalogue, "1500D01-01A");
  EXPECT_THROW((PartModel{d.ctx(), d.request}), OutputError);  // no build yet
  d.Build();
  tcyl other = d.request;
  other.partNumber = "1500D01-02A";
  EXPECT_THROW((PartModel{d.ctx(), other}), OutputError);  // not the drawing that was built
  d.request.partNumber = "0";
  d.Build();
  EXPECT_THROW((PartModel{d.ctx(), d.request}), OutputError);
}

// STEP names the product, its parts and the maker, and carries the drawing's unit; the STL
// holds whole facets whose corners lie on the model, in millimetres unless inches are asked
// for, and its header says which.
struct FileCase {
  const char* name;
  int units;
  PartModel::StlUnit stlUnit;
  const char* stepUnit;
  const char* stlHeader;
  double stlPerInch;
};

// clang-format off
const FileCase kFileCases[] = {
    {"Inches",            0, PartModel::StlUnit::Millimetres, "CONVERSION_BASED_UNIT('INCH'",
     "1500D01-01A, millimetres", 25.4},
    {"InchesStlInInches", 0, PartModel::StlUnit::Inches,      "CONVERSION_BASED_UNIT('INCH'",
     "1500D01-01A, inches",      1.0},
    {"Millimetres",       1, PartModel::StlUnit::Millimetres, "SI_UNIT(.MILLI.,.METRE.)",
     "1500D01-01A, millimetres", 25.4},
    {"MillimetresStlInInches", 1, PartModel::StlUnit::Inches, "SI_UNIT(.MILLI.,.METRE.)",
     "1500D01-01A, inches",      1.0},
};
// clang-format on

class FixtureFiles : public ::testing::TestWithParam<FileCase> {};

TEST_P(FixtureFiles, CarryTheUnitAndThePart) {
  const FileCase& c = GetParam();
  Catalogue catalogue;
  Drawing d(catalogue, "1500D01-01A", 0, 0, c.units);
  d.Build();
  const PartModel model(d.ctx(), d.request);
  const std::string step = model.Step();
  EXPECT_EQ(step.rfind("ISO-10303-21;", 0), 0u);
  EXPECT_NE(step.find("AUTOMOTIVE_DESIGN"), std::string::npos);
  EXPECT_NE(step.find("FILE_NAME('1500D01-01A'"), std::string::npos);
  EXPECT_NE(step.find(c.stepUnit), std::string::npos);
  if (c.units == 1) {
    EXPECT_EQ(step.find("'INCH'"), std::string::npos);
  }
  // The product and its parts, named and described; no modelling kernel in the header. The
  // writer breaks long records into lines.
  std::string flat;
  for (std::size_t i = 0; i < step.size(); ++i) {
    if (step[i] != '\n') {
      flat += step[i];
      continue;
    }
    while (i + 1 < step.size() && step[i + 1] == ' ')
      ++i;
  }
  EXPECT_NE(flat.find("PRODUCT('1500D01-01A','1500D01-01A','1 1/2\" Bore, "), std::string::npos);
  EXPECT_NE(flat.find("PRODUCT('1500D01-01A body','1500D01-01A body','Body"), std::string::npos);
  EXPECT_NE(flat.find("PRODUCT('1500D01-01A rod','1500D01-01A rod','Piston rod"),
            std::string::npos);
  EXPECT_EQ(step.find("Open CASCADE"), std::string::npos);
  EXPECT_NE(step.find("COLOUR_RGB"), std::string::npos);

  const std::string stl = model.Stl(c.stlUnit);
  ASSERT_GE(stl.size(), 84u);
  EXPECT_EQ(stl.rfind(c.stlHeader, 0), 0u) << stl.substr(0, 80);
  std::uint32_t facets = 0;
  std::memcpy(&facets, stl.data() + 80, 4);
  ASSERT_GT(facets, 0u);
  ASSERT_EQ(stl.size(), 84u + 50u * facets);
  const Extents m = ModelExtents(model.solid().shape);
  const double scale = c.stlPerInch / d.ctx().ItemList.unitFactor;
  const double tol = 1e-4 * c.stlPerInch;
  Extents corners;
  for (std::uint32_t f = 0; f < facets; ++f) {
    for (int v = 0; v < 3; ++v) {
      float xyz[3];
      std::memcpy(xyz, stl.data() + 84 + 50 * f + 12 + 12 * v, 12);
      for (int axis = 0; axis < 3; ++axis)
        corners.Add(axis, xyz[axis]);
    }
  }
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(corners.lo[axis], m.lo[axis] * scale, tol) << axis;
    EXPECT_NEAR(corners.hi[axis], m.hi[axis] * scale, tol) << axis;
  }
}

INSTANTIATE_TEST_SUITE_P(Record, FixtureFiles, ::testing::ValuesIn(kFileCases),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace pistra::test
