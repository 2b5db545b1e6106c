// Construction steps shared by the cylinder and accessory builders, and the kernel's check
// that what they made is one valid closed solid.

#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBndLib.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepLib.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <GC_MakeSegment.hxx>
#include <gp_Circ.hxx>
#include <GProp_GProps.hxx>
#include <Precision.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>

#include <algorithm>
#include <cmath>

#include "data/errors.h"
#include "model/solid.h"

namespace pistra {

namespace {

// Builds with sanitizers check every solid in full, whoever made it.
#ifdef PISTRA_FULL_SOLID_CHECK
constexpr bool kAlwaysFullCheck = true;
#else
constexpr bool kAlwaysFullCheck = false;
#endif

// Pieces shorter or thinner than this are not there: a record's 0 means "no such feature".
constexpr double kNoLength = 1e-9;

[[noreturn]] void Refuse(const std::string& part, const std::string& problem) {
  throw OutputError(part, "solid model: " + problem);
}

gp_Dir AxisDir(int direction) {
  return direction == 0 ? gp_Dir(1, 0, 0) : direction == 1 ? gp_Dir(0, 1, 0) : gp_Dir(0, 0, 1);
}

}  // namespace

TopoDS_Shape RoundSection(double x0, double x1, double diameter) {
  return Bar(gp_Pnt(0, 0, 0), 0, diameter, x0, x1);
}

TopoDS_Shape Bar(const gp_Pnt& centre, int direction, double diameter, double from, double to) {
  const double length = std::fabs(to - from);
  if (length < kNoLength || diameter < kNoLength) return {};
  const gp_Dir dir = AxisDir(direction);
  const gp_Pnt start = centre.Translated(gp_Vec(dir) * std::min(from, to));
  return BRepPrimAPI_MakeCylinder(gp_Ax2(start, dir), diameter / 2, length).Shape();
}

TopoDS_Shape Box(const gp_Pnt& corner1, const gp_Pnt& corner2) {
  const gp_Pnt low(std::min(corner1.X(), corner2.X()), std::min(corner1.Y(), corner2.Y()),
                   std::min(corner1.Z(), corner2.Z()));
  const gp_Pnt high(std::max(corner1.X(), corner2.X()), std::max(corner1.Y(), corner2.Y()),
                    std::max(corner1.Z(), corner2.Z()));
  if (high.X() - low.X() < kNoLength || high.Y() - low.Y() < kNoLength ||
      high.Z() - low.Z() < kNoLength) {
    return {};
  }
  return BRepPrimAPI_MakeBox(low, high).Shape();
}

namespace {

// The outline with its repeated corners and the corners on a straight run left out: sections
// of one diameter meeting end to end, or a port as wide as the face it opens in. Arcs stay.
std::vector<OutlinePoint> Corners(const std::vector<OutlinePoint>& outline) {
  const auto same = [](const OutlinePoint& a, const OutlinePoint& b) {
    return std::fabs(a.x - b.x) < kNoLength && std::fabs(a.y - b.y) < kNoLength;
  };
  const auto straight = [](const OutlinePoint& a, const OutlinePoint& b, const OutlinePoint& c) {
    return std::fabs((b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x)) < kNoLength;
  };
  std::vector<OutlinePoint> corners;
  for (const OutlinePoint& p : outline) {
    const std::size_t n = corners.size();
    if (n > 0 && !p.onArc && !corners.back().onArc && same(corners.back(), p)) continue;
    // A corner between two straight sides, in line with them, is no corner.
    if (n >= 2 && !p.onArc && !corners[n - 1].onArc && !corners[n - 2].onArc &&
        straight(corners[n - 2], corners[n - 1], p)) {
      corners.back() = p;
      continue;
    }
    corners.push_back(p);
  }
  while (corners.size() > 3 && same(corners.front(), corners.back()))
    corners.pop_back();
  return corners;
}

}  // namespace

TopoDS_Shape Revolved(const std::vector<std::array<double, 2>>& profile) {
  std::vector<OutlinePoint> outline;
  for (const auto& p : profile)
    outline.push_back({p[0], p[1], false});
  return RevolvedOutline(outline);
}

TopoDS_Shape RevolvedOutline(const std::vector<OutlinePoint>& profile) {
  const std::vector<OutlinePoint> corners = Corners(profile);
  if (corners.size() < 3) return {};
  const TopoDS_Face section = BRepBuilderAPI_MakeFace(OutlineWire(corners, 0), true).Face();
  return BRepPrimAPI_MakeRevol(section, gp_Ax1(gp_Pnt(0, 0, 0), gp_Dir(1, 0, 0))).Shape();
}

namespace {

// The arc from a through b to c, all at height z, on a circle whose axis is the z axis's
// direction and whose angles count from +y. Turned about the x axis, such an arc sweeps a
// torus the kernel knows as one, where an arc on a circle of another frame (as the kernel
// makes it through three points) sweeps a general surface of revolution, which every later
// cut and intersection must approximate.
TopoDS_Edge Arc(const OutlinePoint& a, const OutlinePoint& b, const OutlinePoint& c, double z) {
  const double d = 2 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
  const double aa = a.x * a.x + a.y * a.y, bb = b.x * b.x + b.y * b.y, cc = c.x * c.x + c.y * c.y;
  const double cx = (aa * (b.y - c.y) + bb * (c.y - a.y) + cc * (a.y - b.y)) / d;
  const double cy = (aa * (c.x - b.x) + bb * (a.x - c.x) + cc * (b.x - a.x)) / d;
  const bool counterclockwise = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) > 0;
  const gp_Circ circle(gp_Ax2(gp_Pnt(cx, cy, z), gp_Dir(0, 0, counterclockwise ? 1 : -1),
                              gp_Dir(0, 1, 0)),
                       std::hypot(a.x - cx, a.y - cy));
  return BRepBuilderAPI_MakeEdge(
             GC_MakeArcOfCircle(circle, gp_Pnt(a.x, a.y, z), gp_Pnt(c.x, c.y, z), true).Value())
      .Edge();
}

}  // namespace

TopoDS_Wire OutlineWire(const std::vector<OutlinePoint>& outline, double z) {
  BRepBuilderAPI_MakeWire wire;
  const auto at = [&](std::size_t i) {
    const OutlinePoint& p = outline[i % outline.size()];
    return gp_Pnt(p.x, p.y, z);
  };
  const auto point = [&](std::size_t i) { return outline[i % outline.size()]; };
  for (std::size_t i = 0; i < outline.size(); ++i) {
    if (outline[i].onArc) continue;
    const std::size_t next = i + 1;
    if (outline[next % outline.size()].onArc) {
      wire.Add(Arc(point(i), point(next), point(next + 1), z));
    } else {
      wire.Add(BRepBuilderAPI_MakeEdge(at(i), at(next)).Edge());
    }
  }
  return wire.Wire();
}

TopoDS_Face HoledFace(const std::vector<gp_Pnt>& points, const std::vector<gp_Pnt>& centres,
                      double radius) {
  BRepBuilderAPI_MakePolygon polygon;
  for (const gp_Pnt& p : points)
    polygon.Add(p);
  polygon.Close();
  return HoledFace(polygon.Wire(), centres, radius);
}

TopoDS_Face HoledFace(const TopoDS_Wire& outline, const std::vector<gp_Pnt>& centres,
                      double radius) {
  BRepBuilderAPI_MakeFace made(outline, true);
  // Each hole runs against the outline about the face's own normal.
  const gp_Dir normal = BRepAdaptor_Surface(made.Face(), false).Plane().Axis().Direction();
  for (const gp_Pnt& centre : centres) {
    const gp_Circ circle(gp_Ax2(centre, normal, gp::DX()), radius);
    made.Add(TopoDS::Wire(BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(circle)).Wire().Reversed()));
  }
  return made.Face();
}

TopoDS_Shape ExtrudedOutline(const std::vector<OutlinePoint>& outline, double z0, double z1) {
  if (outline.size() < 3 || std::fabs(z1 - z0) < kNoLength) return {};
  const TopoDS_Face profile = BRepBuilderAPI_MakeFace(OutlineWire(outline, std::min(z0, z1))).Face();
  return BRepPrimAPI_MakePrism(profile, gp_Vec(0, 0, std::fabs(z1 - z0))).Shape();
}

namespace {

TopoDS_Shape Fused(const std::vector<TopoDS_Shape>& pieces, const std::string& part,
                   bool touchingOnly) {
  TopTools_ListOfShape arguments, tools;
  for (const TopoDS_Shape& piece : pieces) {
    if (piece.IsNull()) continue;
    (arguments.IsEmpty() ? arguments : tools).Append(piece);
  }
  if (arguments.IsEmpty()) Refuse(part, "the drawing has no body to model");
  if (tools.IsEmpty()) return arguments.First();
  BRepAlgoAPI_Fuse fuse;
  fuse.SetArguments(arguments);
  fuse.SetTools(tools);
  // Pieces that only touch need no intersection of their faces, only the matching of the
  // faces where they meet.
  if (touchingOnly) fuse.SetGlue(BOPAlgo_GlueShift);
  fuse.SetToFillHistory(false);
  fuse.Build();
  if (!fuse.IsDone() || fuse.HasErrors()) Refuse(part, "the body segments do not fuse");
  // Touching segments of one diameter leave seams the fuse keeps; merging them gives one
  // face per surface, which the STL and the STEP file are better for. Not for pieces that
  // only touch: their seams mark where one piece's shape changes into the next's (the flats),
  // and merging a round face across such a change leaves a face the kernel cannot orient.
  if (touchingOnly) return fuse.Shape();
  ShapeUpgrade_UnifySameDomain unify(fuse.Shape(), true, true, false);
  unify.Build();
  return unify.Shape();
}

}  // namespace

TopoDS_Shape Fuse(const std::vector<TopoDS_Shape>& pieces, const std::string& part) {
  return Fused(pieces, part, false);
}

TopoDS_Shape Join(const std::vector<TopoDS_Shape>& pieces, const std::string& part) {
  return Fused(pieces, part, true);
}

TopoDS_Shape Cut(const TopoDS_Shape& body, const std::vector<TopoDS_Shape>& tools,
                 const std::string& part) {
  TopTools_ListOfShape arguments, cutters;
  arguments.Append(body);
  for (const TopoDS_Shape& tool : tools) {
    if (!tool.IsNull()) cutters.Append(tool);
  }
  if (cutters.IsEmpty()) return body;
  BRepAlgoAPI_Cut cut;
  cut.SetArguments(arguments);
  cut.SetTools(cutters);
  cut.SetToFillHistory(false);
  cut.Build();
  if (!cut.IsDone() || cut.HasErrors()) Refuse(part, "the holes cannot be cut");
  ShapeUpgrade_UnifySameDomain unify(cut.Shape(), true, true, false);
  unify.Build();
  return unify.Shape();
}

TopoDS_Shape SewnSolid(BRepBuilderAPI_Sewing& sewing) {
  sewing.Perform();
  TopoDS_Shell shell;
  int shells = 0;
  for (TopExp_Explorer e(sewing.SewedShape(), TopAbs_SHELL); e.More(); e.Next()) {
    shell = TopoDS::Shell(e.Current());
    ++shells;
  }
  if (shells != 1 || !BRep_Tool::IsClosed(shell)) return {};
  BRepBuilderAPI_MakeSolid made(shell);
  if (!made.IsDone()) return {};
  TopoDS_Solid solid = made.Solid();
  // Faces that point inward would turn the solid inside out; it is turned round then.
  if (!BRepLib::OrientClosedSolid(solid)) return {};
  return solid;
}

double SolidVolume(const TopoDS_Shape& shape) {
  GProp_GProps props;
  BRepGProp::VolumeProperties(shape, props);
  return props.Mass();
}

TopoDS_Shape ConfirmSolid(const TopoDS_Shape& shape, const std::string& part, SolidCheck check) {
  if (shape.IsNull()) Refuse(part, "nothing was built");
  TopoDS_Shape solid;
  int solids = 0;
  for (TopExp_Explorer e(shape, TopAbs_SOLID); e.More(); e.Next()) {
    solid = e.Current();
    ++solids;
  }
  if (solids != 1) Refuse(part, std::to_string(solids) + " solids instead of one");
  if ((check == SolidCheck::Full || kAlwaysFullCheck) && !BRepCheck_Analyzer(solid).IsValid()) {
    Refuse(part, "the kernel finds the solid invalid");
  }
  int shells = 0;
  for (TopExp_Explorer e(solid, TopAbs_SHELL); e.More(); e.Next(), ++shells) {
    if (!BRep_Tool::IsClosed(e.Current())) Refuse(part, "the solid is not closed");
  }
  if (shells == 0) Refuse(part, "the solid has no faces");
  // Every point and curve of it where a file can write it.
  Bnd_Box box;
  BRepBndLib::Add(solid, box, false);
  if (box.IsVoid() || box.IsOpen()) Refuse(part, "the solid has no finite extent");
  // Material on the inside: a point far away is outside. (Cheaper than the volume's sign,
  // which integrates over every face.)
  BRepClass3d_SolidClassifier farAway(solid);
  farAway.PerformInfinitePoint(Precision::Confusion());
  if (farAway.State() != TopAbs_OUT) Refuse(part, "the solid is inside out");
  return solid;
}

}  // namespace pistra
