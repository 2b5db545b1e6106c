#pragma once
// The kernel's side of a part model, shared by the builders of this folder and its tests.
// Lengths are drawing units; the cylinder axis is the x axis, y points up, z toward the
// viewer.

#include <TopoDS_Shape.hxx>
#include <gp_Pnt.hxx>

#include <initializer_list>
#include <string>
#include <vector>

#include "model/model.h"

namespace pistra {

class tacc;

struct PartModel::Solid {
  std::string partNumber;
  double unitFactor = 1.0;  // drawing units per inch
  TopoDS_Shape shape;       // one valid closed solid
};

// The cylinder of ctx's last build, fused from one solid per body segment.
TopoDS_Shape BuildCylinderSolid(const Context& ctx);
// The accessory ctx last drew, in the frame of its view at the drawing's origin.
TopoDS_Shape BuildAccessorySolid(const Context& ctx, const tacc& accessory);

// Construction steps the builders share. A step with no length or no size gives a null shape,
// which Fuse leaves out.
TopoDS_Shape RoundSection(double x0, double x1, double diameter);  // about the x axis
// A cylinder of `diameter` about the line through `centre` along `direction` (0 x, 1 y, 2 z),
// from `from` to `to` along that axis.
TopoDS_Shape Bar(const gp_Pnt& centre, int direction, double diameter, double from, double to);
TopoDS_Shape Box(const gp_Pnt& corner1, const gp_Pnt& corner2);
// The closed outline (x, y) at z = 0, pushed from z0 to z1. Corners in order; an arc stands
// as three points: start, a point on it, end (the end also starts the next side).
struct OutlinePoint {
  double x = 0, y = 0;
  bool onArc = false;  // true: a point the arc from the previous to the next corner passes
};
TopoDS_Shape ExtrudedOutline(const std::vector<OutlinePoint>& outline, double z0, double z1);
// One solid from overlapping pieces; coplanar faces are merged.
TopoDS_Shape Fuse(const std::vector<TopoDS_Shape>& pieces, const std::string& part);
// `body` with the tools taken out.
TopoDS_Shape Cut(const TopoDS_Shape& body, const std::vector<TopoDS_Shape>& tools,
                 const std::string& part);

// Confirms that `shape` is one valid closed solid of positive volume, and returns it;
// raises OutputError naming the part otherwise.
TopoDS_Shape ConfirmSolid(const TopoDS_Shape& shape, const std::string& part);
double SolidVolume(const TopoDS_Shape& shape);

// The exchange files.
std::string StepBytes(const TopoDS_Shape& shape, const std::string& part, double unitFactor);
std::string StlBytes(const TopoDS_Shape& shape, double unitFactor);

}  // namespace pistra
