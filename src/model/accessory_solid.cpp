// Accessories as solids, each in the frame of the view the drawing places at its origin and
// from the record values that dimension it: the part lies behind the plane of that view
// (z from minus its depth to 0), except the rod clevis, which is centred on its own axis
// like the cylinder it screws onto.

#include <BRepAlgoAPI_Common.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>

#include <cmath>
#include <string>
#include <vector>

#include "accessories/tacc.h"
#include "cylinder/context.h"
#include "model/solid.h"

namespace pistra {

namespace {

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
  const TopoDS_Shape foot = Box(gp_Pnt(-halfWidth, 0, -depth), gp_Pnt(halfWidth, plate, 0));
  const TopoDS_Shape wall = ExtrudedOutline(upright, -depth, -depth + plate);
  const TopoDS_Shape bracket = Fuse({foot, wall}, a.partNumber);
  const TopoDS_Shape noseHole = Bar(gp_Pnt(0, holeHeight, 0), 2, a.dim16, -depth - plate, plate);
  return Cut(bracket, {noseHole}, a.partNumber);
}

// Rod clevis: a square bar tapped at one end, rounded about the pin at the other, with the
// slot that takes the rod eye and the pin hole across it (the side view at the origin).
TopoDS_Shape RodClevis(const tacc& a) {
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
  return Cut(clevis, {slot, pinHole}, a.partNumber);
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
  const TopoDS_Shape base = Box(gp_Pnt(-halfLength, 0, -depth), gp_Pnt(halfLength, plate, 0));
  const TopoDS_Shape backEar = ExtrudedOutline(side, -depth, -depth + ear);
  const TopoDS_Shape frontEar = ExtrudedOutline(side, -ear, 0);
  const TopoDS_Shape bracket = Fuse({base, backEar, frontEar}, a.partNumber);
  const TopoDS_Shape pinHole = Bar(gp_Pnt(holeX, holeHeight, 0), 2, a.dim16, -depth - ear, ear);
  return Cut(bracket, {pinHole}, a.partNumber);
}

// Hexagon nut: the prism of its end view, flats up and down, with the chamfer cone that
// reaches the corners at the depth the side view's chamfer arcs end, and the thread bore.
TopoDS_Shape Nut(const Context& ctx, const tacc& a) {
  const rlod& c = ctx.CylInfo;
  const double flats = c.NutAcrossFlats;
  const double thick = c.NutThickness;
  // The end view's hexagon, with its 30 degrees taken as the drawing takes them.
  const double k = 30 * 3.14159 / 180;
  const double side = flats / (2 * std::cos(k));
  const double corners = flats * std::tan(k) + side;
  const double chamfer = 0.2 * thick;
  BRepBuilderAPI_MakePolygon hexagon;
  hexagon.Add(gp_Pnt(side / 2, flats / 2, -thick));
  hexagon.Add(gp_Pnt(-side / 2, flats / 2, -thick));
  hexagon.Add(gp_Pnt(-corners / 2, 0, -thick));
  hexagon.Add(gp_Pnt(-side / 2, -flats / 2, -thick));
  hexagon.Add(gp_Pnt(side / 2, -flats / 2, -thick));
  hexagon.Add(gp_Pnt(corners / 2, 0, -thick));
  hexagon.Close();
  const TopoDS_Face endFace = BRepBuilderAPI_MakeFace(hexagon.Wire()).Face();
  const TopoDS_Shape prism = BRepPrimAPI_MakePrism(endFace, gp_Vec(0, 0, thick)).Shape();
  // The chamfer cone, in the plane y = 0 from the axis outward, carried a little past the
  // corners so that it cuts them cleanly; revolved about the nut's axis.
  const double rise = (corners - flats) / 2 * 1.25;
  const double run = chamfer * 1.25;
  BRepBuilderAPI_MakePolygon profile;
  profile.Add(gp_Pnt(0, 0, 0));
  profile.Add(gp_Pnt(flats / 2, 0, 0));
  profile.Add(gp_Pnt(flats / 2 + rise, 0, -run));
  profile.Add(gp_Pnt(flats / 2 + rise, 0, -thick + run));
  profile.Add(gp_Pnt(flats / 2, 0, -thick));
  profile.Add(gp_Pnt(0, 0, -thick));
  profile.Close();
  const TopoDS_Face half = BRepBuilderAPI_MakeFace(profile.Wire()).Face();
  const TopoDS_Shape cone =
      BRepPrimAPI_MakeRevol(half, gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1))).Shape();
  BRepAlgoAPI_Common common(prism, cone);
  if (!common.IsDone() || common.HasErrors()) return {};
  const TopoDS_Shape bore = Bar(gp_Pnt(0, 0, 0), 2, c.NutBoreDiameter, -2 * thick, thick);
  return Cut(common.Shape(), {bore}, a.partNumber);
}

}  // namespace

TopoDS_Shape BuildAccessorySolid(const Context& ctx, const tacc& accessory) {
  TopoDS_Shape shape;
  if (dynamic_cast<const tnm*>(&accessory)) shape = NoseMount(accessory);
  if (dynamic_cast<const trc*>(&accessory)) shape = RodClevis(accessory);
  if (dynamic_cast<const tpm*>(&accessory)) shape = PivotMount(accessory);
  if (dynamic_cast<const tnut*>(&accessory)) shape = Nut(ctx, accessory);
  return ConfirmSolid(shape, accessory.partNumber);
}

}  // namespace pistra
