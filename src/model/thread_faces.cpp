// The threaded faces a model names after the drawing's thread notes.

#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Cylinder.hxx>
#include <gp_Lin.hxx>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "model/solid.h"

namespace pistra {

std::string ThreadName(std::string_view note) {
  // The designation is the note's first two words: a size with a digit in it, and the
  // thread's series in capitals.
  const std::size_t blank = note.find(' ');
  if (blank == std::string_view::npos || blank == 0) return {};
  const std::string_view size = note.substr(0, blank);
  std::string_view series = note.substr(blank + 1);
  series = series.substr(0, series.find(' '));
  const bool sized = std::any_of(
      size.begin(), size.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
  const bool capitals = series.size() >= 2 && std::all_of(series.begin(), series.end(), [](char c) {
                          return std::isupper(static_cast<unsigned char>(c));
                        });
  if (!sized || !capitals) return {};
  return std::string(size) + " " + std::string(series) + " thread";
}

void NameRoundFaces(const TopoDS_Shape& shape, const gp_Ax1& axis, double radius, double from,
                    double to, const std::string& name, double tolerance,
                    std::vector<NamedFace>& into) {
  if (shape.IsNull() || name.empty() || radius <= 0) return;
  const gp_Lin line(axis);
  for (TopExp_Explorer e(shape, TopAbs_FACE); e.More(); e.Next()) {
    const TopoDS_Face face = TopoDS::Face(e.Current());
    const BRepAdaptor_Surface surface(face, false);
    if (surface.GetType() != GeomAbs_Cylinder) continue;
    const gp_Cylinder cylinder = surface.Cylinder();
    if (std::fabs(cylinder.Radius() - radius) > tolerance) continue;
    if (!cylinder.Axis().Direction().IsParallel(axis.Direction(), 1e-9)) continue;
    if (line.Distance(cylinder.Location()) > tolerance) continue;
    // How far the face reaches along the axis, from the corners of its box.
    Bnd_Box box;
    BRepBndLib::AddOptimal(face, box, false, false);
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    double lo = std::numeric_limits<double>::max(), hi = -lo;
    for (const double x : {x0, x1}) {
      for (const double y : {y0, y1}) {
        for (const double z : {z0, z1}) {
          const double t = gp_Vec(axis.Location(), gp_Pnt(x, y, z)).Dot(gp_Vec(axis.Direction()));
          lo = std::min(lo, t), hi = std::max(hi, t);
        }
      }
    }
    // The box is widened by the face's tolerance and, across the axis, spans the round: only
    // the extent along the axis is compared.
    const double slack = tolerance + box.GetGap();
    if (lo < from - slack || hi > to + slack) continue;
    into.push_back({name, face});
  }
}

}  // namespace pistra
