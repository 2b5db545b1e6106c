// Accessories as solids, each in the frame of the view the drawing places at its origin and
// from the record values that dimension it: the part lies behind the plane of that view
// (z from minus its depth to 0), except the rod clevis, which is centred on its own axis
// like the cylinder it screws onto.

#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <ShapeFix_Edge.hxx>
#include <ShapeUpgrade_ShapeDivideAngle.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Cylinder.hxx>
#include <gp_Trsf.hxx>
#include <gp_XY.hxx>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "accessories/tacc.h"
#include "cylinder/context.h"
#include "drawing/itemlist.h"
#include "drawing/shapes.h"
#include "model/solid.h"

namespace pistra {

namespace {

// The foot holes of a bracket, through its foot or base plate: the top view's row of two at
// the hole spacing, its distance from the top view's far edge, the hole diameter (values 7,
// 8 and 9 of the record, as the top view dimensions them). The far edge of the top view is
// the bracket's back face, z = minus its depth.
std::vector<TopoDS_Shape> FootHoles(const tacc& a, double plate) {
  const double spacing = a.dim7, fromBack = a.dim8, diameter = a.dim9, depth = a.dim6;
  if (spacing <= 0 || diameter <= 0 || fromBack <= 0 || fromBack >= depth) return {};
  std::vector<TopoDS_Shape> holes;
  for (const double x : {-spacing / 2, spacing / 2}) {
    holes.push_back(Bar(gp_Pnt(x, 0, -depth + fromBack), 1, diameter, -plate, 2 * plate));
  }
  return holes;
}

// A bracket put together face by face: its base plate (x within `halfWidth`, z from -depth to
// 0, y from 0 to `plate`) with the foot holes through it, and the walls standing on it across
// its width, each the outline `wall` (x, y, from y = plate up) between its two z values with
// the hole of `hole` (x, y, diameter) through it. Fusing the walls onto the plate and cutting
// the holes costs several times more. Null where a hole does not lie wholly in its face or the
// faces do not close into one solid; the bracket is then fused and cut.
TopoDS_Shape SewnBracket(const tacc& a, double halfWidth, double plate,
                         const std::vector<std::pair<double, double>>& walls,
                         const std::vector<OutlinePoint>& wall, const std::array<double, 3>& hole) {
  const double depth = a.dim6, margin = 1e-3 * (a.dim6 + halfWidth);
  const double spacing = a.dim7, fromBack = a.dim8, footRadius = a.dim9 / 2;
  std::vector<gp_Pnt> feet;  // on the plate's bottom
  if (spacing > 0 && footRadius > 0 && fromBack > 0 && fromBack < depth) {
    for (const double x : {-spacing / 2, spacing / 2})
      feet.push_back(gp_Pnt(x, 0, -depth + fromBack));
  }
  // The plate's top between the walls, front to back.
  std::vector<std::pair<double, double>> open;
  double from = 0;
  for (auto w = walls.rbegin(); w != walls.rend(); ++w) {
    if (w->second > from + margin || w->first >= w->second) return {};
    if (from - w->second > margin) open.push_back({w->second, from});
    from = w->first;
  }
  if (from < -depth - margin) return {};
  if (from + depth > margin) open.push_back({-depth, from});
  for (const gp_Pnt& foot : feet) {
    const bool inOpen = std::any_of(open.begin(), open.end(), [&](const auto& o) {
      return foot.Z() - footRadius > o.first + margin && foot.Z() + footRadius < o.second - margin;
    });
    if (!inOpen || std::fabs(foot.X()) + footRadius > halfWidth - margin) return {};
  }
  const double holeRadius = hole[2] / 2;
  if (holeRadius <= 0 || hole[1] - holeRadius < plate + margin) return {};

  BRepBuilderAPI_Sewing sewing(1e-6 * (a.dim6 + halfWidth));
  // The plate: its two ends carry a corner wherever a wall begins or ends on its top.
  std::vector<double> tops{0};
  for (auto w = walls.rbegin(); w != walls.rend(); ++w) {
    for (const double z : {w->second, w->first}) {
      if (std::fabs(z - tops.back()) > margin && z > -depth + margin) tops.push_back(z);
    }
  }
  tops.push_back(-depth);
  for (const double x : {-halfWidth, halfWidth}) {
    std::vector<gp_Pnt> end{gp_Pnt(x, 0, -depth), gp_Pnt(x, 0, 0)};
    for (const double z : tops)
      end.push_back(gp_Pnt(x, plate, z));
    sewing.Add(HoledFace(end, {}, 0));
  }
  for (const double z : {-depth, 0.0}) {
    sewing.Add(HoledFace({gp_Pnt(-halfWidth, 0, z), gp_Pnt(halfWidth, 0, z),
                          gp_Pnt(halfWidth, plate, z), gp_Pnt(-halfWidth, plate, z)},
                         {}, 0));
  }
  sewing.Add(HoledFace({gp_Pnt(-halfWidth, 0, -depth), gp_Pnt(halfWidth, 0, -depth),
                        gp_Pnt(halfWidth, 0, 0), gp_Pnt(-halfWidth, 0, 0)},
                       feet, footRadius));
  for (const auto& [z0, z1] : open) {
    std::vector<gp_Pnt> through;
    for (const gp_Pnt& foot : feet) {
      if (foot.Z() > z0 && foot.Z() < z1) through.push_back(gp_Pnt(foot.X(), plate, foot.Z()));
    }
    sewing.Add(HoledFace({gp_Pnt(-halfWidth, plate, z0), gp_Pnt(halfWidth, plate, z0),
                          gp_Pnt(halfWidth, plate, z1), gp_Pnt(-halfWidth, plate, z1)},
                         through, footRadius));
  }
  const auto wallOf = [](const TopoDS_Shape& solid,
                         bool (*keep)(const BRepAdaptor_Surface&, double), double level,
                         BRepBuilderAPI_Sewing& into) {
    for (TopExp_Explorer e(solid, TopAbs_FACE); e.More(); e.Next()) {
      if (keep(BRepAdaptor_Surface(TopoDS::Face(e.Current()), false), level)) into.Add(e.Current());
    }
  };
  for (const gp_Pnt& foot : feet) {
    const TopoDS_Shape drill =
        BRepPrimAPI_MakeCylinder(gp_Ax2(foot, gp::DY(), gp::DX()), footRadius, plate).Shape();
    wallOf(
        drill, [](const BRepAdaptor_Surface& f, double) { return f.GetType() == GeomAbs_Cylinder; },
        0, sewing);
  }
  // The walls: each its outline with the hole, pushed from its back to its front; all its faces
  // but the one it stands on.
  for (const auto& [z0, z1] : walls) {
    const TopoDS_Face holed =
        HoledFace(OutlineWire(wall, z0), {gp_Pnt(hole[0], hole[1], z0)}, holeRadius);
    const TopoDS_Shape solid = BRepPrimAPI_MakePrism(holed, gp_Vec(0, 0, z1 - z0)).Shape();
    wallOf(
        solid,
        [](const BRepAdaptor_Surface& f, double level) {
          return f.GetType() != GeomAbs_Plane ||
                 !f.Plane().Axis().Direction().IsParallel(gp::DY(), 1e-9) ||
                 std::fabs(f.Plane().Location().Y() - level) > 1e-9;
        },
        plate, sewing);
  }
  const TopoDS_Shape sewn = SewnSolid(sewing);
  if (sewn.IsNull()) return {};
  // A wall's side and the plate's end below it are one flat side of the bracket.
  ShapeUpgrade_UnifySameDomain unify(sewn, true, true, false);
  unify.Build();
  return unify.Shape();
}

// Nose mount: a foot plate and an upright with the nose hole, its sides tapering from the
// foot's side height into the rounded top (the front view at the origin).
TopoDS_Shape NoseMount(const tacc& a) {
  const double halfWidth = a.dim5 / 2;
  const double depth = a.dim6;
  const double plate = a.dim10;
  const double sideHeight = a.dim13;
  const double holeHeight = a.dim14;
  const double topRadius = a.dim15;
  // Where a tapered side meets the rounded top: the tangent from the side's upper corner.
  const double dx = halfWidth;
  const double dy = sideHeight - holeHeight;
  const double reach = std::hypot(dx, dy);
  const double tangent = std::atan2(dy, dx) + std::acos(std::min(1.0, topRadius / reach));
  const double tx = topRadius * std::cos(tangent);
  const double ty = holeHeight + topRadius * std::sin(tangent);
  const std::vector<OutlinePoint> upright{{-halfWidth, 0},
                                          {halfWidth, 0},
                                          {halfWidth, sideHeight},
                                          {tx, ty},
                                          {0, holeHeight + topRadius, true},
                                          {-tx, ty},
                                          {-halfWidth, sideHeight}};
  std::vector<OutlinePoint> standing = upright;
  standing[0].y = standing[1].y = plate;
  const TopoDS_Shape sewn = SewnBracket(a, halfWidth, plate, {{-depth, -depth + plate}}, standing,
                                        {0, holeHeight, a.dim16});
  if (!sewn.IsNull()) return sewn;
  const TopoDS_Shape foot = Box(gp_Pnt(-halfWidth, 0, -depth), gp_Pnt(halfWidth, plate, 0));
  const TopoDS_Shape wall = ExtrudedOutline(upright, -depth, -depth + plate);
  const TopoDS_Shape bracket = Fuse({foot, wall}, a.partNumber);
  std::vector<TopoDS_Shape> holes = FootHoles(a, plate);
  holes.push_back(Bar(gp_Pnt(0, holeHeight, 0), 2, a.dim16, -depth - plate, plate));
  return Cut(bracket, holes, a.partNumber);
}

// The tapped bore that the rod clevis's side view draws in hidden lines from its end face:
// the thread's diameter as deep as the full thread goes, then the drill's point. Null where
// the view draws none.
TopoDS_Shape ClevisBore(const Context& ctx, const tacc& a) {
  itemlist end;
  DrawAtOrigin(ctx, end, a.drawKey + "r", ctx.ItemList.unitFactor);
  const double eps = 1e-6 * end.unitFactor;
  const auto hidden = [](const pdwgitem& e) {
    return e.kind == kLine && BasePen(e.pen) == kHiddenPen;
  };
  double radius = 0, depth = 0;
  for (const pdwgitem& e : end) {
    if (!hidden(e) || std::fabs(e.y1 - e.y2) > eps || std::fabs(e.y1) < eps) continue;
    if (std::fabs(std::min(e.x1, e.x2)) > eps) continue;  // from the end face
    radius = std::max(radius, std::fabs(e.y1));
    depth = std::max(depth, std::max(e.x1, e.x2));
  }
  if (radius <= 0 || depth <= eps) return {};
  // The point: a line from the bore's bottom corner to the axis.
  double point = depth;
  for (const pdwgitem& e : end) {
    if (!hidden(e)) continue;
    for (const auto& [x0, y0, x1, y1] :
         {std::array{e.x1, e.y1, e.x2, e.y2}, std::array{e.x2, e.y2, e.x1, e.y1}}) {
      const bool fromCorner =
          std::fabs(x0 - depth) < eps && std::fabs(std::fabs(y0) - radius) < eps;
      if (fromCorner && std::fabs(y1) < eps && x1 > depth) point = std::max(point, x1);
    }
  }
  // From a little outside the end face, so that no face of the bore lies on the clevis's. The
  // point ends in a flat a tenth of the bore across: a cone's apex meshes into a triangle of
  // no area, which STL checkers report.
  const double tip = point - (point - depth) / 10;
  return Revolved({{-radius, 0}, {-radius, radius}, {depth, radius}, {tip, radius / 10}, {tip, 0}});
}

// Rod clevis: a square bar tapped at one end, rounded about the pin at the other, with the
// slot that takes the rod eye and the pin hole across it (the side view at the origin).
TopoDS_Shape RodClevis(const Context& ctx, const tacc& a) {
  const double length = a.dim5;
  const double half = a.dim6 / 2;
  const double pinX = a.dim5 - a.dim8;
  const double slotDepth = a.dim10;
  const double slotHalf = a.dim11 / 2;
  const TopoDS_Shape bar = Box(gp_Pnt(0, -half, -half), gp_Pnt(pinX, half, half));
  const TopoDS_Shape roundEnd = Bar(gp_Pnt(pinX, 0, 0), 1, 2 * half, -half, half);
  const TopoDS_Shape clevis = Fuse({bar, roundEnd}, a.partNumber);
  const TopoDS_Shape slot = Box(gp_Pnt(length - slotDepth, -slotHalf, -2 * half),
                                gp_Pnt(length + half, slotHalf, 2 * half));
  const TopoDS_Shape pinHole = Bar(gp_Pnt(pinX, 0, 0), 1, a.dim16, -2 * half, 2 * half);
  return Cut(clevis, {slot, pinHole, ClevisBore(ctx, a)}, a.partNumber);
}

// Pivot mount: a base plate and two ears of the side view's outline, the pin hole through
// both (the side view at the origin).
TopoDS_Shape PivotMount(const tacc& a) {
  const double halfLength = a.dim5 / 2;
  const double depth = a.dim6;
  const double plate = a.dim10;
  const double ear = a.dim11;
  const double sideHeight = a.dim13;
  const double holeHeight = a.dim14;
  const double radius = a.dim15;
  const double holeX = halfLength - radius;
  const std::vector<OutlinePoint> side{{-halfLength, 0},
                                       {halfLength, 0},
                                       {halfLength, holeHeight},
                                       {holeX, holeHeight + radius, true},
                                       {holeX - radius, holeHeight},
                                       {-halfLength, sideHeight}};
  std::vector<OutlinePoint> standing = side;
  standing[0].y = standing[1].y = plate;
  const TopoDS_Shape sewn = SewnBracket(a, halfLength, plate, {{-depth, -depth + ear}, {-ear, 0}},
                                        standing, {holeX, holeHeight, a.dim16});
  if (!sewn.IsNull()) return sewn;
  const TopoDS_Shape base = Box(gp_Pnt(-halfLength, 0, -depth), gp_Pnt(halfLength, plate, 0));
  const TopoDS_Shape backEar = ExtrudedOutline(side, -depth, -depth + ear);
  const TopoDS_Shape frontEar = ExtrudedOutline(side, -ear, 0);
  const TopoDS_Shape bracket = Fuse({base, backEar, frontEar}, a.partNumber);
  std::vector<TopoDS_Shape> holes = FootHoles(a, plate);
  holes.push_back(Bar(gp_Pnt(holeX, holeHeight, 0), 2, a.dim16, -depth - ear, ear));
  return Cut(bracket, holes, a.partNumber);
}

// A pivot mount sold with its pin shows the pin's head about the pin hole in the side view:
// a circle wider than the hole on the same centre. The pin fills the hole from the back face
// of the bracket to its front face.
TopoDS_Shape PivotMountPin(const Context& ctx, const tacc& a) {
  const double holeX = a.dim5 / 2 - a.dim15, holeY = a.dim14;
  itemlist side;
  DrawAtOrigin(ctx, side, a.drawKey + "l", ctx.ItemList.unitFactor, true);
  const double eps = 1e-6 * side.unitFactor;
  bool shown = false;
  for (const pdwgitem& e : side) {
    if (e.kind != kCircle || BasePen(e.pen) != kPrimaryPen) continue;
    const bool centred = std::fabs(e.x1 - holeX) < eps && std::fabs(e.y1 - holeY) < eps;
    if (centred && 2 * e.r > a.dim16 + eps) shown = true;
  }
  if (!shown) return {};
  return Bar(gp_Pnt(holeX, holeY, 0), 2, a.dim16, -a.dim6, 0);
}

// Hexagon nut: the prism of its end view, flats up and down, its corners chamfered at both
// faces by a 30 degree cone as nuts are made, and the thread bore. The bearing face is the
// circle the chamfer leaves, 0.95 of the width across the flats: about that width, as the
// standards' least bearing face of a hex nut (some 0.9 of it) allows, and clear of the flats,
// so that the cone meets every flat in an arc of its own and touches none at its middle (a
// circle as wide as the flats would, leaving an edge of no length there). The turned blank
// (the bearing faces and the two cones meeting outside the corners) is intersected with the
// hexagon's prism, taller than the nut: the faces come from the blank, the flats from the
// prism; then the bore is cut.
//
// A cone meets a flat in a hyperbola. The STEP file gives an edge by its curve in space only,
// and a reader rebuilds its trace on the cone: over a stretch of 15 degrees of the cone it
// does so within the file's precision, over the whole flat it strays farther, and strict
// readers then find the file faulty. So each cone is divided into faces of 15 degrees, along
// its straight generators, which every reader finds on a cone exactly; the divisions begin
// 7.5 degrees from a corner, so that none runs a hair beside a corner's edge (the drawing's
// hexagon is not quite regular), which would leave slivers in the mesh.
TopoDS_Shape Nut(const Context& ctx, const tacc& a) {
  const rlod& c = ctx.CylInfo;
  const double flats = c.NutAcrossFlats;
  const double thick = c.NutThickness;
  // The end view's hexagon, with its 30 degrees taken as the drawing takes them.
  const double k = 30 * 3.14159 / 180;
  const double side = flats / (2 * std::cos(k));
  const double corners = flats * std::tan(k) + side;
  const std::vector<OutlinePoint> hexagon{{side / 2, flats / 2},  {-side / 2, flats / 2},
                                          {-corners / 2, 0},      {-side / 2, -flats / 2},
                                          {side / 2, -flats / 2}, {corners / 2, 0}};
  const TopoDS_Shape prism = ExtrudedOutline(hexagon, -2 * thick, thick);
  const double top = 0, bottom = -thick;
  const double bearing = 0.95 * flats / 2;
  const double slope = std::tan(30 * M_PI / 180);
  // The two cones meet halfway through the nut, outside the corners on every nut of NUT.DAT.
  const double ridge = bearing + thick / 2 / slope;
  const double bore = c.NutBoreDiameter / 2;
  const double margin = 1e-3 * ctx.ItemList.unitFactor;
  if (prism.IsNull() || ridge < corners / 2 + margin || bore >= bearing - margin) {
    // No room for the chamfers or the bore inside the bearing face: the plain prism, bored.
    const TopoDS_Shape plain = ExtrudedOutline(hexagon, bottom, top);
    if (plain.IsNull() || bore <= 0) return plain;
    return Cut(plain, {Bar(gp_Pnt(0, 0, 0), 2, 2 * bore, -2 * thick, thick)}, a.partNumber);
  }
  // The blank's half section, (radius, z), in the plane 7.5 degrees round from the corner on
  // +x, where the turned blank has its seam; turned about the nut's axis.
  const double seam = M_PI / 24;
  BRepBuilderAPI_MakePolygon section;
  for (const auto& [x, z] : std::vector<std::pair<double, double>>{
           {0, top}, {bearing, top}, {ridge, (top + bottom) / 2}, {bearing, bottom}, {0, bottom}}) {
    section.Add(gp_Pnt(x * std::cos(seam), x * std::sin(seam), z));
  }
  section.Close();
  const TopoDS_Face half = BRepBuilderAPI_MakeFace(section.Wire(), true).Face();
  const TopoDS_Shape blank = BRepPrimAPI_MakeRevol(half, gp_Ax1(gp::Origin(), gp::DZ())).Shape();
  BRepAlgoAPI_Common common(prism, blank);
  if (!common.IsDone() || common.HasErrors()) return {};
  ShapeUpgrade_UnifySameDomain unify(common.Shape(), true, true, false);
  unify.Build();
  ShapeUpgrade_ShapeDivideAngle divide(M_PI / 12, unify.Shape());
  divide.Perform();
  // A few edges the division splits come out with their traces on the faces not yet marked
  // as matching their curves (on large nuts); the kernel's edge fixing settles those alone.
  const TopoDS_Shape divided = divide.Result();
  ShapeFix_Edge fixEdge;
  for (TopExp_Explorer e(divided, TopAbs_EDGE); e.More(); e.Next()) {
    const TopoDS_Edge& edge = TopoDS::Edge(e.Current());
    if (!BRep_Tool::SameParameter(edge) || !BRep_Tool::SameRange(edge)) {
      fixEdge.FixSameParameter(edge);
    }
  }
  if (bore <= 0) return divided;
  BRepAlgoAPI_Cut cut(divided, Bar(gp_Pnt(0, 0, 0), 2, 2 * bore, -2 * thick, thick));
  if (!cut.IsDone() || cut.HasErrors()) return {};
  return cut.Shape();
}

// The nut's bore, named after the nut's thread note (NUT.DAT's "1/4-28 UNF"): the nut as
// Nut makes it, its axis along z, its faces at z = 0 and z = minus its thickness.
std::vector<NamedFace> NutThreadFaces(const Context& ctx, const TopoDS_Shape& nut) {
  const rlod& c = ctx.CylInfo;
  std::vector<NamedFace> faces;
  NameRoundFaces(nut, gp_Ax1(gp::Origin(), gp::DZ()), c.NutBoreDiameter / 2, -c.NutThickness, 0,
                 ThreadName(c.NutText), 1e-6 * ctx.ItemList.unitFactor, faces);
  return faces;
}

// The clevis's tapped bore, named after its thread, which is its jam nut's: a face turned
// about the clevis's axis (x) from its end face.
std::vector<NamedFace> ClevisThreadFaces(const Context& ctx, const TopoDS_Shape& clevis,
                                         const tacc& a) {
  const rlod& c = ctx.CylInfo;
  std::vector<NamedFace> faces;
  const double u = ctx.ItemList.unitFactor;
  for (TopExp_Explorer e(clevis, TopAbs_FACE); e.More(); e.Next()) {
    const BRepAdaptor_Surface surface(TopoDS::Face(e.Current()), false);
    if (surface.GetType() != GeomAbs_Cylinder) continue;
    const gp_Cylinder round = surface.Cylinder();
    // The pin hole runs across the clevis; the bore along its axis, inside its bar.
    if (!round.Axis().Direction().IsParallel(gp::DX(), 1e-9) || round.Radius() >= a.dim6 / 2) {
      continue;
    }
    NameRoundFaces(clevis, gp_Ax1(gp::Origin(), gp::DX()), round.Radius(), -round.Radius(), a.dim5,
                   ThreadName(c.NutText), 1e-6 * u, faces);
    break;
  }
  return faces;
}

// The jam nut a rod clevis is sold with ("Includes Jam Nut"), on the clevis's axis against its
// tapped end, where it is run up to lock the clevis on the rod: the nut its drawing shows, of
// NUT.DAT's sizes, its flats up and down as the drawing's side view shows it.
ModelPart JamNut(const Context& ctx, const tacc& a) {
  TopoDS_Shape nut = Nut(ctx, a);
  std::vector<NamedFace> named = NutThreadFaces(ctx, nut);
  // Turned so that its axis runs along the clevis's, its top face on the clevis's end face.
  gp_Trsf turn;
  turn.SetRotation(gp_Ax1(gp::Origin(), gp::DY()), M_PI / 2);
  BRepBuilderAPI_Transform moved(nut, turn, true);
  nut = moved.Shape();
  for (NamedFace& f : named)
    f.face = moved.ModifiedShape(f.face);
  return {"jam nut", "Jam nut " + ctx.CylInfo.NutText, Finish::Zinc, nut, named};
}

// Where a designer mates against an accessory, in its own frame, each frame's origin on the
// mating face or axis and its +Z out of the part along the mating axis: a nose mount's seat
// for the cylinder's nose, at the front of its hole, and a bracket's base, the middle of its
// foot's underside; a pivot bracket's and a clevis's pivot axis (+X along x); a clevis's
// threaded bore, on its end face, +Z toward the rod; a nut's thread axis on its front face.
std::vector<ConnectionFrame> AccessoryFrames(const tacc& a, const TopoDS_Shape& shape) {
  if (shape.IsNull()) return {};
  Bnd_Box box;
  BRepBndLib::AddOptimal(shape, box, false, false);
  double x0, y0, z0, x1, y1, z1;
  box.Get(x0, y0, z0, x1, y1, z1);
  const double gap = box.GetGap();
  y0 += gap, z0 += gap, z1 -= gap;
  const gp_Dir x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
  std::vector<ConnectionFrame> frames;
  if (dynamic_cast<const tnm*>(&a)) {
    frames.push_back({"mount_face", gp_Pnt(0, a.dim14, z1), z, x});
  }
  if (dynamic_cast<const tnm*>(&a) || dynamic_cast<const tpm*>(&a)) {
    frames.push_back({"base_face", gp_Pnt(0, y0, -a.dim6 + a.dim8), gp_Dir(0, -1, 0), x});
  }
  if (dynamic_cast<const tpm*>(&a)) {
    frames.push_back({"pivot_axis", gp_Pnt(a.dim5 / 2 - a.dim15, a.dim14, 0), z, x});
  }
  if (dynamic_cast<const trc*>(&a)) {
    frames.push_back({"rod_end", gp_Pnt(0, 0, 0), gp_Dir(-1, 0, 0), y});
    frames.push_back({"pivot_axis", gp_Pnt(a.dim5 - a.dim8, 0, 0), y, x});
  }
  if (dynamic_cast<const tnut*>(&a)) frames.push_back({"thread_axis", gp_Pnt(0, 0, z1), z, x});
  return frames;
}

}  // namespace

BuiltProduct BuildAccessoryParts(const Context& ctx, const tacc& accessory) {
  BuiltProduct product;
  if (dynamic_cast<const tnm*>(&accessory)) {
    product.description = "Nose mount bracket";
    product.parts.push_back(
        {"bracket", "Nose mount bracket", Finish::Steel, NoseMount(accessory), {}});
  }
  if (dynamic_cast<const trc*>(&accessory)) {
    product.description = "Rod clevis with its jam nut";
    const TopoDS_Shape clevis = RodClevis(ctx, accessory);
    product.parts.push_back(
        {"clevis", "Rod clevis", Finish::Steel, clevis, ClevisThreadFaces(ctx, clevis, accessory)});
    // The drawing shows the jam nut it is sold with beside the top view and says so.
    if (ctx.CylInfo.NutThickness > 0) product.parts.push_back(JamNut(ctx, accessory));
  }
  if (dynamic_cast<const tpm*>(&accessory)) {
    product.description = "Pivot mount bracket";
    product.parts.push_back(
        {"bracket", "Pivot mount bracket", Finish::Steel, PivotMount(accessory), {}});
    const TopoDS_Shape pin = PivotMountPin(ctx, accessory);
    if (!pin.IsNull()) product.parts.push_back({"pin", "Pivot pin", Finish::Steel, pin, {}});
  }
  if (dynamic_cast<const tnut*>(&accessory)) {
    product.description = "Hexagon nut";
    const TopoDS_Shape nut = Nut(ctx, accessory);
    product.parts.push_back({"nut", "Hexagon nut", Finish::Zinc, nut, NutThreadFaces(ctx, nut)});
  }
  if (product.parts.empty()) product.parts.push_back({"part", "", Finish::Steel, {}, {}});
  product.parts.front().frames = AccessoryFrames(accessory, product.parts.front().shape);
  return product;
}

}  // namespace pistra
