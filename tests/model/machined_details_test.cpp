// What a part's machining shows that its envelope does not: the round spot faces fittings
// seat on at the ports, nuts' corners chamfered by a cone, the hollow rod's bore named in the
// model's unit.

#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <IntCurvesFace_ShapeIntersector.hxx>
#include <TopoDS.hxx>
#include <gp_Cone.hxx>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "data/outfile.h"
#include "model/probe.h"
#include "support/tempdir.h"

namespace pistra::test {
namespace {

// A word of `name` that is a decimal number of inches as the catalogue writes them: a point
// followed by three digits (".100", ".175").
bool HasInchDecimal(const std::string& name) {
  for (std::size_t at = name.find('.'); at != std::string::npos; at = name.find('.', at + 1)) {
    const bool wordStart = at == 0 || name[at - 1] == ' ';
    int digits = 0;
    while (at + 1 + digits < name.size() &&
           std::isdigit(static_cast<unsigned char>(name[at + 1 + digits]))) {
      ++digits;
    }
    if (wordStart && digits == 3) return true;
  }
  return false;
}

// The heights at which the line through `p` along z meets `shape`'s surface, lowest first.
std::vector<double> HitsAlongZ(const TopoDS_Shape& shape, const gp_Pnt& p) {
  IntCurvesFace_ShapeIntersector hits;
  hits.Load(shape, 1e-7);
  hits.Perform(gp_Lin(p, gp::DZ()), -1e6, 1e6);
  std::vector<double> z;
  for (int i = 1; hits.IsDone() && i <= hits.NbPnt(); ++i)
    z.push_back(hits.Pnt(i).Z());
  std::sort(z.begin(), z.end());
  return z;
}

// ------------------------------------------------------------------------ spot faces

struct SpotFaceCase {
  const char* name;
  const char* part;
  int units;
  const char* sizes;  // the port threads whose spot faces the model shows, in the notes' words
  // The ports without one: a spot face as wide as the fitting needs would take more than a
  // quarter of the thread away in so small a head.
  const char* unseated = "";
};

// clang-format off
const SpotFaceCase kSpotFaces[] = {
    {"Number10Nose",        "0750D01-01A",    0, "#10-32"},
    {"Number10Pivot",       "0563D02-01A",    0, "#10-32", "port_1"},
    {"EighthNptNose",       "0875D01-01A",    0, "1/8 NPT"},
    {"EighthNptDoubleNose", "1062D04-01A",    0, "1/8 NPT"},
    {"QuarterNptNose",      "1500D01-02A",    0, "1/4 NPT"},
    {"QuarterNptBlock",     "1500D05-02A",    0, "1/4 NPT"},
    {"QuarterNptTrunnion",  "1500D06-02A",    0, "1/4 NPT"},
    {"QuarterNptTurned",    "1500D02-02A-20", 0, "1/4 NPT"},
    {"QuarterNptSidePorts", "1500D01-02A-50", 0, "1/4 NPT"},
    {"QuarterNptThroughRod","1500D03-02A",    0, "1/4 NPT"},
    {"QuarterNptMm",        "2000D02-01D",    1, "1/4 NPT"},
    {"ThreeEighthsNptNose", "3000D01-02A",    0, "3/8 NPT"},
    {"ThreeEighthsNptPivot","3000D02-02A",    0, "3/8 NPT"},
};
// clang-format on

// The spot face's diameter in inches a port of this thread needs: the thread's major
// diameter and 1/8 in, so that the fitting's hex (or a #10-32 fitting's washer) seats whole.
double SpotFaceInches(const std::string& thread) {
  if (thread.starts_with("#10-32")) return 0.190 + 0.125;
  if (thread.starts_with("1/8 NPT")) return 0.405 + 0.125;
  if (thread.starts_with("1/4 NPT")) return 0.540 + 0.125;
  if (thread.starts_with("3/8 NPT")) return 0.675 + 0.125;
  return 0;
}

void PrintTo(const SpotFaceCase& c, std::ostream* os) {
  *os << c.part;
}

class PortSpotFace : public ::testing::TestWithParam<SpotFaceCase> {};

// Every port stands on a round spot face sunk a sixty-fourth of an inch into the face it opens
// in, as wide as its fitting needs: probed along the port from outside, just outside the spot
// face's edge the body begins at the port's frame, on that face; inside the edge a
// sixty-fourth deeper.
TEST_P(PortSpotFace, AsWideAsTheFittingNeeds) {
  const SpotFaceCase& c = GetParam();
  Drawn d(PISTRA_CATALOG_DIR, c.part, 0, 0, c.units);
  ASSERT_EQ(d.checkCode, 0) << c.part;
  const PartModel model(d.ctx(), d.ctx().request);
  const ModelPart* body = FindPart(model, "body");
  ASSERT_NE(body, nullptr);
  const double u = d.u(), depth = u / 64, probe = 0.005 * u, above = u;
  std::string seen;
  int ports = 0;
  for (const ConnectionFrame& f : body->frames) {
    if (!f.name.starts_with("port_")) continue;
    SCOPED_TRACE(f.name);
    ++ports;
    // The port's thread: the named face turned about the frame's axis.
    std::string thread;
    double drill = 0;
    for (const NamedFace& named : body->namedFaces) {
      const BRepAdaptor_Surface surface(TopoDS::Face(named.face));
      if (surface.GetType() != GeomAbs_Cylinder) continue;
      const gp_Ax1 axis = surface.Cylinder().Axis();
      if (axis.Direction().IsParallel(f.z, 1e-9) && gp_Lin(axis).Distance(f.origin) < 1e-7 * u) {
        thread = named.name;
        drill = surface.Cylinder().Radius();
      }
    }
    ASSERT_FALSE(thread.empty()) << "no threaded face at the port";
    const double seat = SpotFaceInches(thread) / 2 * u;
    ASSERT_GT(seat, drill);
    if (std::string(c.unseated).find(f.name) != std::string::npos) {
      // No round face of the spot face's size about the port's axis.
      for (TopExp_Explorer e(body->shape, TopAbs_FACE); e.More(); e.Next()) {
        const BRepAdaptor_Surface surface(TopoDS::Face(e.Current()));
        if (surface.GetType() != GeomAbs_Cylinder) continue;
        const gp_Cylinder round = surface.Cylinder();
        EXPECT_FALSE(std::fabs(round.Radius() - seat) < 1e-6 * u &&
                     gp_Lin(round.Axis()).Distance(f.origin) < 1e-7 * u);
      }
      continue;
    }
    const gp_Dir y = f.z.Crossed(f.x);
    // How far below the frame's origin the line at `off` beside the axis, coming from
    // outside, first meets the body: 0 on the frame's face, the spot face's depth on its
    // floor; -1 at neither.
    const auto firstHit = [&](const gp_Vec& off) {
      const gp_Pnt from = f.origin.Translated(off + gp_Vec(f.z) * above);
      for (const double at : {0.0, depth}) {
        const bool clear =
            CrossingsBetween(body->shape, from, f.z.Reversed(), 0, above + at - 1e-5 * u) == 0;
        const bool met =
            CrossingsBetween(body->shape, from, f.z.Reversed(), 0, above + at + 1e-5 * u) >= 1;
        if (clear && met) return at;
      }
      return -1.0;
    };
    for (const gp_Dir& side : {f.x, f.x.Reversed(), y, y.Reversed()}) {
      // The floor between the drill and the spot face's edge; the face round it just outside.
      EXPECT_EQ(firstHit(gp_Vec(side) * ((drill + seat) / 2)), depth);
      EXPECT_EQ(firstHit(gp_Vec(side) * (seat - probe)), depth) << "the spot face is narrower";
      EXPECT_EQ(firstHit(gp_Vec(side) * (seat + probe)), 0.0) << "the spot face is wider";
    }
    if (seen.find(thread) == std::string::npos) seen += thread + "; ";
  }
  EXPECT_GT(ports, 0);
  EXPECT_NE(seen.find(c.sizes), std::string::npos) << seen;

  // The simplified model leaves them out with the ports.
  const PartModel simple(d.ctx(), d.ctx().request, PartModel::Detail::Simple);
  const ModelPart* envelope = FindPart(simple, "body");
  ASSERT_NE(envelope, nullptr);
  for (TopExp_Explorer e(envelope->shape, TopAbs_FACE); e.More(); e.Next()) {
    const BRepAdaptor_Surface surface(TopoDS::Face(e.Current()));
    if (surface.GetType() != GeomAbs_Cylinder) continue;
    EXPECT_TRUE(surface.Cylinder().Axis().Direction().IsParallel(gp::DX(), 1e-9) ||
                std::fabs(surface.Cylinder().Radius() - SpotFaceInches(c.sizes) / 2 * u) > 1e-6)
        << "a spot face in the simplified model";
  }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, PortSpotFace, ::testing::ValuesIn(kSpotFaces),
                         [](const auto& test) { return std::string(test.param.name); });

// --------------------------------------------------------------------------------- nuts

struct NutCase {
  const char* name;
  const char* part;
  const char* role;  // the nut's part: a nut alone, or a rod clevis's jam nut
  int units;
};

// clang-format off
const NutCase kNuts[] = {
    {"SmallestJamNut",      "M190101", "nut",     0},
    {"JamNut",              "M190104", "nut",     0},
    {"ThinLargeHexNut",     "M190209", "nut",     0},
    {"HexNutMillimetres",   "M190206", "nut",     1},
    {"ClevisJamNut",        "M127003", "jam nut", 0},
    {"ClevisJamNutMm",      "M127007", "jam nut", 1},
};
// clang-format on

void PrintTo(const NutCase& c, std::ostream* os) {
  *os << c.part;
}

class NutChamfer : public ::testing::TestWithParam<NutCase> {};

// Each corner is taken off at both faces by a cone at 30 degrees to the face, as nuts are
// made: the bearing face is a circle about as wide as the flats, the chamfer falls at 30
// degrees from it to the corners, and halfway through the nut the corners stand sharp.
TEST_P(NutChamfer, CornersCutByAThirtyDegreeCone) {
  const NutCase& c = GetParam();
  Drawn d(PISTRA_CATALOG_DIR, c.part, 0, 0, c.units);
  ASSERT_EQ(d.checkCode, 0) << c.part;
  const PartModel model(d.ctx(), d.ctx().request);
  const ModelPart* part = FindPart(model, c.role);
  ASSERT_NE(part, nullptr);
  EXPECT_NO_THROW(ConfirmSolid(part->shape, c.part));
  // In the nut's own frame: its axis along z, its faces at z = 0 and z = minus its thickness,
  // a corner on +x. A clevis's jam nut is turned with its axis along the clevis's.
  TopoDS_Shape nut = part->shape;
  if (std::string(c.role) == "jam nut") {
    gp_Trsf back;
    back.SetRotation(gp_Ax1(gp::Origin(), gp::DY()), -M_PI / 2);
    nut = BRepBuilderAPI_Transform(nut, back, true).Shape();
  }
  const rlod& sizes = d.ctx().CylInfo;
  const double f = sizes.NutAcrossFlats, t = sizes.NutThickness, u = d.u();
  const double corner = f / std::sqrt(3.0), slope = std::tan(M_PI / 6);
  const Extents whole = ModelExtents(nut);
  EXPECT_NEAR(whole.lo[2], -t, 1e-6 * u);
  EXPECT_NEAR(whole.hi[2], 0, 1e-6 * u);
  EXPECT_NEAR(whole.hi[1], f / 2, 1e-6 * u);  // the flats
  // Halfway through, the corners as sharp as the end view draws them.
  EXPECT_NEAR(whole.hi[0], corner, 1e-4 * u);

  // Cones on both faces, their generators at 30 degrees to the face (60 to the axis), about
  // the nut's axis; each face's bearing circle inside the flats.
  int above = 0, below = 0;
  double bearing = 0;
  for (TopExp_Explorer e(nut, TopAbs_FACE); e.More(); e.Next()) {
    const TopoDS_Face face = TopoDS::Face(e.Current());
    const BRepAdaptor_Surface surface(face);
    if (surface.GetType() == GeomAbs_Cone) {
      const gp_Cone cone = surface.Cone();
      EXPECT_NEAR(std::fabs(cone.SemiAngle()), M_PI / 3, 1e-9);
      EXPECT_TRUE(cone.Axis().Direction().IsParallel(gp::DZ(), 1e-9));
      EXPECT_LT(gp_Lin(cone.Axis()).Distance(gp::Origin()), 1e-9 * u);
      const Extents box = ModelExtents(face);
      (box.lo[2] > -t / 2 - 1e-9 * u ? above : below)++;
    }
    if (surface.GetType() == GeomAbs_Plane &&
        surface.Plane().Axis().Direction().IsParallel(gp::DZ(), 1e-9)) {
      const Extents box = ModelExtents(face);
      bearing = std::max({bearing, box.hi[0], -box.lo[0], box.hi[1], -box.lo[1]});
    }
  }
  EXPECT_GT(above, 0) << "no chamfer cone on the front face";
  EXPECT_GT(below, 0) << "no chamfer cone on the back face";
  EXPECT_EQ(above, below);
  EXPECT_GT(bearing, 0.9 * f / 2);
  EXPECT_LT(bearing, f / 2);

  // Along a line parallel to the axis near each corner, the nut stands between the two
  // chamfers, each 30 degrees down from its bearing circle; at a flat's middle, nearly to
  // the faces.
  for (int k = 0; k < 6; ++k) {
    SCOPED_TRACE("corner " + std::to_string(k));
    const double a = k * M_PI / 3, r = 0.97 * corner;
    const std::vector<double> z = HitsAlongZ(nut, gp_Pnt(r * std::cos(a), r * std::sin(a), 0));
    ASSERT_EQ(z.size(), 2u);
    const double drop = (r - bearing) * slope;
    EXPECT_NEAR(z[1], -drop, 1e-4 * u);
    EXPECT_NEAR(z[0], -t + drop, 1e-4 * u);
  }
  const std::vector<double> middle = HitsAlongZ(nut, gp_Pnt(0, 0.99 * f / 2, 0));
  ASSERT_EQ(middle.size(), 2u);
  EXPECT_NEAR(middle[1], -(0.99 * f / 2 - bearing) * slope, 1e-4 * u);

  // Read back by a strict reader with every edge on its faces.
  TempDir dir;
  const auto step = dir / "nut.step";
  WriteOutputFile(step, model.Step());
  EXPECT_EQ(StrictReadFaults(step.string()), "");
}

INSTANTIATE_TEST_SUITE_P(Catalogue, NutChamfer, ::testing::ValuesIn(kNuts),
                         [](const auto& test) { return std::string(test.param.name); });

// --------------------------------------------------------------------------- hollow rod

struct HollowCase {
  const char* part;
  int units;
  const char* name;  // the bore's face name
  double inches;     // the bore's diameter as the rod note gives it
};

// clang-format off
const HollowCase kHollowRods[] = {
    {"1062DH3-02A", 1, "2.54 Thru Hole", 0.100},
    {"1250DH3-02A", 1, "3.81 Thru Hole", 0.150},
    {"1500DH3-02A", 1, "4.45 Thru Hole", 0.175},
    {"1062DH3-02A", 0, ".100 Thru Hole", 0.100},
    {"1500DH3-02A", 0, ".175 Thru Hole", 0.175},
};
// clang-format on

void PrintTo(const HollowCase& c, std::ostream* os) {
  *os << c.part;
}

class HollowRodBore : public ::testing::TestWithParam<HollowCase> {};

// The hollow rod's bore carries the rod note's words for it in the STEP file, its length in
// the model's unit as the drawing gives the note: no inch decimal on a millimetre model.
TEST_P(HollowRodBore, IsNamedInTheModelsUnit) {
  const HollowCase& c = GetParam();
  Drawn d(PISTRA_CATALOG_DIR, c.part, 0, 0, c.units);
  ASSERT_EQ(d.checkCode, 0) << c.part;
  const PartModel model(d.ctx(), d.ctx().request);
  const ModelPart* rod = FindPart(model, "rod");
  ASSERT_NE(rod, nullptr);
  int faces = 0;
  for (const NamedFace& f : rod->namedFaces) {
    if (f.name != c.name) continue;
    ++faces;
    const BRepAdaptor_Surface surface(TopoDS::Face(f.face));
    ASSERT_EQ(surface.GetType(), GeomAbs_Cylinder);
    EXPECT_NEAR(surface.Cylinder().Radius(), c.inches / 2 * d.u(), 1e-9 * d.u());
    EXPECT_TRUE(surface.Cylinder().Axis().Direction().IsParallel(gp::DX(), 1e-9));
  }
  EXPECT_GE(faces, 1) << "no face named \"" << c.name << "\"";
  const std::string step = model.Step();
  EXPECT_NE(step.find(std::string("ADVANCED_FACE('") + c.name + "',"), std::string::npos);
  if (c.units != 0) {
    for (const ModelPart& part : model.solid().parts) {
      for (const NamedFace& f : part.namedFaces)
        EXPECT_FALSE(HasInchDecimal(f.name)) << part.role << ": " << f.name;
    }
  }
  // The simplified model has no bore through the rod, and so no name for it.
  const PartModel simple(d.ctx(), d.ctx().request, PartModel::Detail::Simple);
  EXPECT_EQ(simple.Step().find("Thru Hole"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, HollowRodBore, ::testing::ValuesIn(kHollowRods),
                         [](const auto& test) {
                           std::string name = test.param.part;
                           name += test.param.units ? "_mm" : "_in";
                           for (char& ch : name)
                             if (ch == '-') ch = '_';
                           return name;
                         });

}  // namespace
}  // namespace pistra::test
