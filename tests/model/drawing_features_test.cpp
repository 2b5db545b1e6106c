// What the drawing shows, the model has: the threads its notes name, as named faces of the
// STEP file where those threads are cut (nose, rear pilot, ports, rear port, the block's
// tapped holes, the rod end, even where the thread is as wide as the rod); ports as deep as
// the fitting their note names needs, probed on the solid.

#include <BRepAdaptor_Surface.hxx>
#include <TopoDS.hxx>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "data/readers.h"
#include "model/probe.h"

namespace pistra::test {
namespace {

struct Named {
  const char* role;
  const char* name;
  int faces;
};

struct ThreadCase {
  const char* label;
  const char* part;
  std::vector<Named> named;
};

// The notes of LEADERS1.DAT for each: nose (2), rear pilot (5), rod end (3), ports (0, 1),
// rear port (7), tapped mounting holes (8); a through rod has both ends threaded and a port
// in each head.
const ThreadCase kThreadCases[] = {
    {"NoseMount",
     "1500D01-02A",
     {{"body", "1-14 UNS thread", 1},
      {"body", "1/4 NPT thread", 2},
      {"rod", "7/16-20 UNF thread", 1}}},
    {"RearPivot",
     "1500D02-02A",
     {{"body", "1-14 UNS thread", 1},
      {"body", "1/4 NPT thread", 2},
      {"rod", "7/16-20 UNF thread", 1}}},
    {"ThroughRod",
     "1500D03-02A",
     {{"body", "1-14 UNS thread", 2},
      {"body", "1/4 NPT thread", 2},
      {"rod", "7/16-20 UNF thread", 2}}},
    {"DoubleNose",
     "1500D04-02A",
     {{"body", "1-14 UNS thread", 2},
      {"body", "1/4 NPT thread", 2},
      {"rod", "7/16-20 UNF thread", 1}}},
    {"FrontBlock",
     "1500D05-02A",
     {{"body", "1/4 NPT thread", 2},
      {"body", "1/4-20 UNC thread", 4},
      {"rod", "7/16-20 UNF thread", 1}}},
    {"HollowRod",
     "1500DH3-02A",
     {{"body", "1-14 UNS thread", 2}, {"rod", "7/16-20 UNF thread", 2}}},
    {"SmallRodThreadAsWideAsTheRod",
     "0313D01-02A",
     {{"body", "5/16-32 UNEF thread", 1},
      {"body", "#10-32 UNF thread", 2},
      {"rod", "#5-40 UNC thread", 1}}},
    {"LargeBore", "3000D01-02A", {{"body", "3/8 NPT thread", 2}}},
};

class NamedThreads : public ::testing::TestWithParam<ThreadCase> {};

// Each thread the notes name is on as many faces as the drawing has threads of it, each face
// turned about the thread's axis; the STEP file carries the names.
TEST_P(NamedThreads, WhereTheNotesNameThem) {
  const ThreadCase& c = GetParam();
  Drawn d(PISTRA_CATALOG_DIR, c.part, 0);
  ASSERT_EQ(d.checkCode, 0);
  const PartModel model(d.ctx(), d.ctx().request);
  const std::string step = model.Step();
  for (const Named& n : c.named) {
    SCOPED_TRACE(std::string(n.role) + ": " + n.name);
    const ModelPart* part = FindPart(model, n.role);
    ASSERT_NE(part, nullptr);
    int faces = 0;
    for (const NamedFace& f : part->namedFaces) {
      if (f.name != n.name) continue;
      ++faces;
      EXPECT_EQ(BRepAdaptor_Surface(TopoDS::Face(f.face)).GetType(), GeomAbs_Cylinder);
    }
    EXPECT_EQ(faces, n.faces);
    EXPECT_NE(step.find(std::string("ADVANCED_FACE('") + n.name + "',"), std::string::npos);
  }
  // The simplified model names none.
  const PartModel simple(d.ctx(), d.ctx().request, PartModel::Detail::Simple);
  for (const ModelPart& part : simple.solid().parts)
    EXPECT_TRUE(part.namedFaces.empty()) << part.role;
}

INSTANTIATE_TEST_SUITE_P(Catalogue, NamedThreads, ::testing::ValuesIn(kThreadCases),
                         [](const auto& test) { return std::string(test.param.label); });

// The nose thread's face is the nose, the ports' faces are where the side view places the
// ports.
TEST(NamedThreads, FacesStandWhereTheDrawingPutsThem) {
  Drawn d(PISTRA_CATALOG_DIR, "1500D02-02A", 0);
  ASSERT_EQ(d.checkCode, 0);
  const PartModel model(d.ctx(), d.ctx().request);
  const rlod& cyl = d.ctx().CylInfo;
  const double rearX = d.ctx().CylRout->sideOutline.rearX;
  std::vector<double> portXs;
  for (const NamedFace& f : FindPart(model, "body")->namedFaces) {
    const BRepAdaptor_Surface surface(TopoDS::Face(f.face));
    const gp_Cylinder round = surface.Cylinder();
    const Extents e = ModelExtents(f.face);
    if (f.name == "1-14 UNS thread") {
      EXPECT_NEAR(round.Radius(), cyl.NoseDiameter / 2, 1e-9);
      // From the nose's chamfer (see NoseChamfer) back to the head's face.
      EXPECT_GE(e.lo[0], 0);
      EXPECT_LT(e.lo[0], cyl.NoseDiameter / 14);
      EXPECT_NEAR(e.hi[0], cyl.HeadFace, 1e-6);
    } else {
      ASSERT_EQ(f.name, "1/4 NPT thread");
      EXPECT_NEAR(round.Radius(), 0.4375 / 2, 1e-9);  // its tap drill
      EXPECT_TRUE(round.Axis().Direction().IsParallel(gp::DZ(), 1e-9));
      portXs.push_back(round.Location().X());
    }
  }
  std::sort(portXs.begin(), portXs.end());
  ASSERT_EQ(portXs.size(), 2u);
  EXPECT_NEAR(portXs[0], cyl.FrontPortX, 1e-9);
  EXPECT_NEAR(portXs[1], rearX - cyl.RearPortX, 1e-9);
}

// ---------------------------------------------------------------------- rod tip chamfer

// The rod-end outline draws the thread's tip chamfered (a diagonal from the thread's outside
// down to the tip's face): the rod has that chamfer, probed along lines parallel to the axis,
// at both tips of a through rod, the rod drawn in and out.
TEST(RodTipChamfer, AsTheRodEndOutlineDrawsIt) {
  struct Case {
    const char* part;
    std::uint8_t stroke;
  };
  for (const Case& c : {Case{"1500D01-02A", 0}, Case{"1500D03-02A", 1}, Case{"1500N01-02A", 0},
                        Case{"0750D01-03H", 1}}) {
    SCOPED_TRACE(c.part);
    Drawn d(PISTRA_CATALOG_DIR, c.part, c.stroke);
    ASSERT_EQ(d.checkCode, 0);
    const rlod& cyl = d.ctx().CylInfo;
    itemlist rodEnd;
    rodEnd.unitFactor = d.u();
    InsertShape(d.ctx().data, rodEnd, cyl.RodEndCode + d.ctx().CylRout->boreLetter + "rthd", 0, 0,
                0, false, 0, 0);
    const Extents outline = OutlineExtents(rodEnd, -1e9, 1e9);
    double along = 0, in = 0, thread = 0;
    for (const pdwgitem& e : rodEnd) {
      if (e.kind != kLine || BasePen(e.pen) != kPrimaryPen) continue;
      if (std::fabs(e.x1 - e.x2) < 1e-9 || std::fabs(e.y1 - e.y2) < 1e-9) continue;
      if (std::fabs(std::min(e.x1, e.x2) - outline.lo[0]) > 1e-6 * d.u()) continue;
      if (std::max(e.y1, e.y2) <= 0) continue;
      along = std::fabs(e.x1 - e.x2);
      in = std::fabs(e.y1 - e.y2);
      thread = std::max(e.y1, e.y2);
    }
    ASSERT_GT(along, 0) << "the rod-end outline draws no chamfer";
    const PartModel model(d.ctx(), d.ctx().request);
    const TopoDS_Shape rod = FindPart(model, "rod")->Placed();
    const auto& side = d.ctx().CylRout->sideOutline;
    std::vector<std::pair<double, double>> tips{{side.leftX, 1}};
    if (c.part[6] == '3') tips.push_back({side.rightX, -1});
    for (const auto& [tip, inward] : tips) {
      const auto firstHit = [&](double radius) {
        IntCurvesFace_ShapeIntersector hits;
        hits.Load(rod, 1e-7);
        const gp_Pnt from(tip - inward * d.u(), radius, 0);
        hits.Perform(gp_Lin(from, gp_Dir(inward, 0, 0)), 0, 2 * d.u());
        double nearest = 1e9;
        for (int i = 1; hits.IsDone() && i <= hits.NbPnt(); ++i)
          nearest = std::min(nearest, std::fabs(hits.Pnt(i).X() - from.X()));
        return tip - inward * d.u() + inward * nearest;
      };
      const double tol = 1e-6 * d.u();
      // Inside the chamfer's foot the tip's face; halfway up the chamfer's middle; just below
      // the thread's outside, its end.
      EXPECT_NEAR(firstHit(thread - in - 0.1 * in), tip, tol);
      EXPECT_NEAR(firstHit(thread - in / 2), tip + inward * along / 2, tol);
      EXPECT_NEAR(firstHit(thread - 0.01 * in), tip + inward * along * 0.99, tol);
    }
  }
}

// The front end view draws, inside the nose's circle, the circle its thread is chamfered down
// to: the body's nose (and a through rod's rear nose) has that 45 degree chamfer at its face.
TEST(NoseChamfer, AsTheFrontEndViewDrawsIt) {
  for (const char* part : {"1500D01-02A", "0313D01-02A", "2500D01-02A", "1500D03-02A"}) {
    SCOPED_TRACE(part);
    Drawn d(PISTRA_CATALOG_DIR, part, 0);
    ASSERT_EQ(d.checkCode, 0);
    const rlod& cyl = d.ctx().CylInfo;
    itemlist front;
    front.unitFactor = d.u();
    InsertShape(d.ctx().data, front, d.ctx().CylRout->frontViewShape, 0, 0, 0, false, 0, 0);
    const double nose = cyl.NoseDiameter / 2;
    double inner = 0;
    for (const pdwgitem& e : front) {
      if (e.kind == kCircle && BasePen(e.pen) == kPrimaryPen && e.r < nose - 1e-6 &&
          e.r > nose * 6 / 7)
        inner = std::max(inner, e.r);
    }
    ASSERT_GT(inner, 0) << "the front end view draws no chamfer circle";
    const double chamfer = nose - inner;
    const PartModel model(d.ctx(), d.ctx().request);
    const TopoDS_Shape& body = FindPart(model, "body")->shape;
    const double rearX = d.ctx().CylRout->sideOutline.rearX;
    std::vector<std::pair<double, double>> faces{{0, 1}};
    if (part[6] == '3') faces.push_back({rearX, -1});
    for (const auto& [face, inward] : faces) {
      const auto firstHit = [&](double radius) {
        IntCurvesFace_ShapeIntersector hits;
        hits.Load(body, 1e-7);
        const gp_Pnt from(face - inward * d.u(), 0, radius);
        hits.Perform(gp_Lin(from, gp_Dir(inward, 0, 0)), 0, 2 * d.u());
        double nearest = 1e9;
        for (int i = 1; hits.IsDone() && i <= hits.NbPnt(); ++i)
          nearest = std::min(nearest, std::fabs(hits.Pnt(i).X() - from.X()));
        return face - inward * d.u() + inward * nearest;
      };
      const double tol = 1e-6 * d.u();
      EXPECT_NEAR(firstHit(inner - 0.1 * chamfer), face, tol);
      EXPECT_NEAR(firstHit(nose - chamfer / 2), face + inward * chamfer / 2, tol);
    }
  }
}

// ------------------------------------------------------------------------- cushion screw

// A cushioned cylinder's drawing notes the cushion adjustment and draws its screw's hole in
// hidden lines up from the head's underside at the head port's place: the model has the hole
// there, as wide and as deep, and the screw in it, a part of its own with a socket in its
// head. A cylinder without cushions has none.
TEST(CushionScrew, WhereTheDrawingNotesIt) {
  for (const char* part : {"1500DG1-02A", "1500DG2-02A", "0750DG1-02A", "2500DG2-02A"}) {
    SCOPED_TRACE(part);
    Drawn d(PISTRA_CATALOG_DIR, part, 0);
    ASSERT_EQ(d.checkCode, 0);
    const rlod& cyl = d.ctx().CylInfo;
    ASSERT_EQ(NoteByNumber(11, d.ctx().CylRout->leaderList), "Cushion Adjustment");
    // The hole's end as the side view draws it: a hidden line across the port's place.
    double width = 0, top = 0;
    for (const pdwgitem& e : d.list()) {
      if (e.kind == kLine && BasePen(e.pen) == kHiddenPen && e.y1 == e.y2 && e.y1 < 0 &&
          e.y1 > -cyl.HeadHeight / 2 && std::fabs((e.x1 + e.x2) / 2 - cyl.FrontPortX) < 1e-9) {
        width = std::fabs(e.x1 - e.x2);
        top = -e.y1;
      }
    }
    ASSERT_GT(width, 0) << "the side view draws no cushion screw";
    const PartModel model(d.ctx(), d.ctx().request);
    const ModelPart* screw = FindPart(model, "cushion screw");
    ASSERT_NE(screw, nullptr);
    const Extents e = ModelExtents(screw->shape);
    const double tol = 1e-6;
    EXPECT_NEAR(e.lo[0], cyl.FrontPortX - width / 2, tol);
    EXPECT_NEAR(e.hi[0], cyl.FrontPortX + width / 2, tol);
    EXPECT_NEAR(e.lo[2], -width / 2, tol);
    EXPECT_NEAR(e.hi[2], width / 2, tol);
    EXPECT_NEAR(e.hi[1], -top, tol);                // up to the hole's end
    EXPECT_GE(e.lo[1], -cyl.HeadHeight / 2 - tol);  // its head inside the head's round
    // Its socket: in the middle of its head, the screw is hollowed; beside it, it is not.
    const double head = e.lo[1];
    EXPECT_EQ(CrossingsBetween(screw->shape, gp_Pnt(cyl.FrontPortX, head - 0.1, 0), gp_Dir(0, 1, 0),
                               0, 0.1 + width / 8),
              0);
    EXPECT_GE(CrossingsBetween(screw->shape, gp_Pnt(cyl.FrontPortX + width * 0.4, head - 0.1, 0),
                               gp_Dir(0, 1, 0), 0, 0.1 + width / 8),
              1);
    // The body's hole: open from below up to the drawn end, then the body.
    const TopoDS_Shape& body = FindPart(model, "body")->shape;
    const gp_Pnt below(cyl.FrontPortX, -cyl.HeadHeight, 0);
    EXPECT_EQ(CrossingsBetween(body, below, gp_Dir(0, 1, 0), 0, cyl.HeadHeight - top - 1e-4), 0);
    EXPECT_GE(CrossingsBetween(body, below, gp_Dir(0, 1, 0), 0, cyl.HeadHeight - top + 1e-4), 1);
    BRepAlgoAPI_Common overlap(body, screw->shape);
    EXPECT_NEAR(SolidVolume(overlap.Shape()), 0, 1e-12);
    // Its hole is no port: no port's frame stands on it.
    for (const ConnectionFrame& f : FindPart(model, "body")->frames) {
      const bool onTheScrew = std::fabs(f.origin.X() - cyl.FrontPortX) < 1e-6 && f.origin.Y() < 0 &&
                              f.z.IsParallel(gp_Dir(0, 1, 0), 1e-9);
      EXPECT_FALSE(onTheScrew) << f.name;
    }
  }
  Drawn plain(PISTRA_CATALOG_DIR, "1500D01-02A", 0);
  const PartModel model(plain.ctx(), plain.ctx().request);
  EXPECT_EQ(FindPart(model, "cushion screw"), nullptr);
}

// ------------------------------------------------------------------------ accessory threads

// A rod clevis is sold with its jam nut, as its drawing says ("Includes Jam Nut") and shows
// beside the top view: the model carries the nut of NUT.DAT's sizes on the clevis's axis,
// against its tapped end, its bore clear and named after the thread the clevis's bore is
// named after; the nut alone names its bore too.
TEST(AccessoryThreads, ClevisWithItsJamNut) {
  for (const char* part : {"M127003", "M127006"}) {
    SCOPED_TRACE(part);
    Drawn d(PISTRA_CATALOG_DIR, part, 0);
    ASSERT_EQ(d.checkCode, 0);
    bool says = false;
    for (const pdwgitem& item : d.list())
      says = says || item.text == "Includes Jam Nut";
    ASSERT_TRUE(says) << "the drawing no longer says it includes the jam nut";
    const PartModel model(d.ctx(), d.ctx().request);
    const ModelPart* clevis = FindPart(model, "clevis");
    const ModelPart* nut = FindPart(model, "jam nut");
    ASSERT_NE(clevis, nullptr);
    ASSERT_NE(nut, nullptr);
    const rlod& sizes = d.ctx().CylInfo;  // the jam nut the drawing dimensions
    const double t = sizes.NutThickness, f = sizes.NutAcrossFlats, tol = 1e-6;
    const Extents e = ModelExtents(nut->shape);
    EXPECT_NEAR(e.lo[0], -t, tol);
    EXPECT_NEAR(e.hi[0], 0, tol);
    EXPECT_NEAR(e.lo[1], -f / 2, tol);  // flats up and down
    EXPECT_NEAR(e.hi[1], f / 2, tol);
    EXPECT_GT(e.hi[2], f / 2);  // corners toward the viewer
    // Its bore is clear along the clevis's axis; it does not reach into the clevis.
    EXPECT_EQ(Crossings(nut->shape, gp_Pnt(-t / 2, 0, 0), gp_Dir(1, 0, 0)), 0);
    EXPECT_GE(Crossings(nut->shape, gp_Pnt(-t / 2, (sizes.NutBoreDiameter / 2 + f / 2) / 2, 0),
                        gp_Dir(1, 0, 0)),
              2);
    BRepAlgoAPI_Common overlap(clevis->shape, nut->shape);
    EXPECT_NEAR(SolidVolume(overlap.Shape()), 0, 1e-12);
    // Both threads named after the nut's note.
    const std::string thread =
        sizes.NutText.substr(0, sizes.NutText.find(' ', sizes.NutText.find(' ') + 1)) + " thread";
    ASSERT_EQ(nut->namedFaces.size(), 1u);
    EXPECT_EQ(nut->namedFaces[0].name, thread);
    ASSERT_EQ(clevis->namedFaces.size(), 1u);
    EXPECT_EQ(clevis->namedFaces[0].name, thread);
    const gp_Cylinder bore =
        BRepAdaptor_Surface(TopoDS::Face(clevis->namedFaces[0].face)).Cylinder();
    EXPECT_TRUE(bore.Axis().Direction().IsParallel(gp::DX(), 1e-9));
    EXPECT_NE(model.Step().find("ADVANCED_FACE('" + thread + "',"), std::string::npos);
  }
  Drawn d(PISTRA_CATALOG_DIR, "M190104", 0);
  const PartModel nut(d.ctx(), d.ctx().request);
  ASSERT_EQ(nut.solid().parts.size(), 1u);
  ASSERT_EQ(nut.solid().parts[0].namedFaces.size(), 1u);
  EXPECT_EQ(nut.solid().parts[0].namedFaces[0].name, "1/4-28 UNF thread");
}

// ---------------------------------------------------------------------------- port depth

struct DepthCase {
  const char* label;
  const char* part;
  double thread;  // inches a made-up fitting's thread reaches into the port
};

// A pipe thread's effective length L2 (ASME B1.20.1); eight threads of #10-32.
const DepthCase kDepthCases[] = {
    {"EighthNptSmallBore", "0875D01-02A", 0.2639}, {"EighthNpt", "1062DG1-02A", 0.2639},
    {"QuarterNpt", "1500D01-02A", 0.4018},         {"QuarterNptPivot", "2500D02-02A", 0.4018},
    {"ThreeEighthsNpt", "3000D01-02A", 0.4078},    {"SmallBore", "0438D01-02A", 0.25},  // #10-32
};

class PortDepth : public ::testing::TestWithParam<DepthCase> {};

// Down the head port's axis from outside: open from the spot face down as deep as the
// fitting's thread, then its bottom, short of the rod's bore.
TEST_P(PortDepth, AsDeepAsTheFittingsThread) {
  const DepthCase& c = GetParam();
  Drawn d(PISTRA_CATALOG_DIR, c.part, 0);
  ASSERT_EQ(d.checkCode, 0);
  const PartModel model(d.ctx(), d.ctx().request);
  const TopoDS_Shape& body = FindPart(model, "body")->shape;
  const rlod& cyl = d.ctx().CylInfo;
  const double u = d.u();
  const double radius = cyl.HeadHeight / 2, x = cyl.FrontPortX;
  const auto firstHit = [&](double along) {  // the height of the first face met going down
    IntCurvesFace_ShapeIntersector hits;
    hits.Load(body, 1e-7);
    hits.Perform(gp_Lin(gp_Pnt(along, 0, radius + u), gp_Dir(0, 0, -1)), 0, 2 * radius + 2 * u);
    double top = -1e9;
    for (int i = 1; hits.IsDone() && i <= hits.NbPnt(); ++i)
      top = std::max(top, hits.Pnt(i).Z());
    return top;
  };
  const double drill = NoteByNumber(0, d.ctx().CylRout->leaderList).starts_with("#10-") ? 0.159
                       : c.thread < 0.3                                                 ? 0.339
                       : c.thread < 0.405                                               ? 0.4375
                                                                                        : 0.5781;
  // The spot face, just beside the drill; the bottom, on its axis.
  const double spot = firstHit(x + (drill / 2 + 0.01) * u);
  const double bottom = firstHit(x);
  ASSERT_LT(spot, radius + 1e-9);
  ASSERT_GT(bottom, -radius);
  const double bore = (cyl.RodDiameter + 0.01 * u) / 2;
  EXPECT_GE(bottom, bore + 0.03 * u - 1e-9) << "the port reaches the rod's bore";
  // As deep as the thread, unless the rod's bore is nearer.
  EXPECT_GE(spot - bottom, std::min(c.thread * u, spot - bore - 0.03 * u) - 1e-9)
      << "depth " << (spot - bottom) / u << " in";
}

INSTANTIATE_TEST_SUITE_P(Catalogue, PortDepth, ::testing::ValuesIn(kDepthCases),
                         [](const auto& test) { return std::string(test.param.label); });

}  // namespace
}  // namespace pistra::test
