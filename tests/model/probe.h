#pragma once
// Looking at a part model and at the drawing it came from: the model's extents, a section
// across it, lines through it; the outline extents of drawn views; building a part number of
// a catalogue as pistra-cli draws it; running a program and keeping what it prints.

#include <BOPAlgo_ArgumentAnalyzer.hxx>
#include <BRepAdaptor_Curve.hxx>
#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Section.hxx>
#include <BRepBndLib.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepTopAdaptor_FClass2d.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <IntCurvesFace_ShapeIntersector.hxx>
#include <Poly_Triangulation.hxx>
#include <Precision.hxx>
#include <STEPControl_Reader.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Lin.hxx>
#include <gp_Pln.hxx>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "accessories/tacc.h"
#include "cylinder/build.h"
#include "cylinder/check.h"
#include "cylinder/context.h"
#include "cylinder/rout.h"
#include "drawing/itemlist.h"
#include "drawing/shapes.h"
#include "model/model.h"
#include "model/solid.h"

namespace pistra::test {

// The agreement the model owes the drawing, in inches.
inline constexpr double kAgreeInches = 0.001;

struct Extents {
  double lo[3] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                  std::numeric_limits<double>::max()};
  double hi[3] = {-std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                  -std::numeric_limits<double>::max()};
  void Add(int axis, double v) {
    lo[axis] = std::min(lo[axis], v);
    hi[axis] = std::max(hi[axis], v);
  }
  bool empty() const { return lo[0] > hi[0]; }
};

inline Extents ModelExtents(const TopoDS_Shape& shape) {
  Bnd_Box box;
  BRepBndLib::AddOptimal(shape, box, false, false);
  Extents e;
  double x0, y0, z0, x1, y1, z1;
  box.Get(x0, y0, z0, x1, y1, z1);
  const double gap = box.GetGap();  // the optimal box is not enlarged by tolerances
  e.Add(0, x0 + gap), e.Add(0, x1 - gap);
  e.Add(1, y0 + gap), e.Add(1, y1 - gap);
  e.Add(2, z0 + gap), e.Add(2, z1 - gap);
  return e;
}

// Extents (x as axis 0, y as axis 1) of the primary-pen lines, arcs and circles of a drawing
// that lie wholly within xMin <= x <= xMax.
inline Extents OutlineExtents(const itemlist& list, double xMin, double xMax) {
  Extents e;
  for (const pdwgitem& item : list) {
    if (BasePen(item.pen) != kPrimaryPen) continue;
    std::vector<std::array<double, 2>> points;
    if (item.kind == kLine) {
      points = {{item.x1, item.y1}, {item.x2, item.y2}};
    } else if (item.kind == kCircle) {
      points = {{item.x1 - item.r, item.y1 - item.r}, {item.x1 + item.r, item.y1 + item.r}};
    } else if (item.kind == kArc) {
      // Both ends, and every quarter point the arc passes counter-clockwise.
      double end = item.a2;
      while (end < item.a1)
        end += 2 * M_PI;
      std::vector<double> angles{item.a1, end};
      for (int k = -4; k <= 8; ++k) {
        if (k * M_PI / 2 > item.a1 && k * M_PI / 2 < end) angles.push_back(k * M_PI / 2);
      }
      for (double a : angles) {
        points.push_back({item.x1 + item.r * std::cos(a), item.y1 + item.r * std::sin(a)});
      }
    }
    const bool inside = !points.empty() && std::all_of(points.begin(), points.end(), [&](auto p) {
      return p[0] >= xMin && p[0] <= xMax;
    });
    if (!inside) continue;
    for (const auto& p : points)
      e.Add(0, p[0]), e.Add(1, p[1]);
  }
  return e;
}

// The outline of one library shape inserted at the origin, as a view shows it.
inline Extents ShapeExtents(const Context& ctx, const std::string& name, bool mirrored = false) {
  itemlist scratch;
  scratch.unitFactor = ctx.ItemList.unitFactor;
  InsertShape(ctx.data, scratch, name, 0, 0, 0, mirrored, 0, 0);
  return OutlineExtents(scratch, -1e9, 1e9);
}

// A range symmetric about 0 on one axis.
inline void ExpectNearRange(const Extents& e, int axis, double half, double tol = 1e-6) {
  EXPECT_NEAR(e.lo[axis], -half, tol) << "axis " << axis;
  EXPECT_NEAR(e.hi[axis], half, tol) << "axis " << axis;
}

// Edges of the section of `shape` by the plane x = at.
struct SectionEdges {
  std::vector<double> circleRadii;  // circles centred on the x axis
  int otherCircles = 0;             // circles centred elsewhere
  int lines = 0;
  int others = 0;
  Extents extents;
};
inline SectionEdges SectionAt(const TopoDS_Shape& shape, double at) {
  SectionEdges s;
  BRepAlgoAPI_Section cut(shape, gp_Pln(gp_Pnt(at, 0, 0), gp_Dir(1, 0, 0)));
  cut.Build();
  for (TopExp_Explorer e(cut.Shape(), TopAbs_EDGE); e.More(); e.Next()) {
    const BRepAdaptor_Curve curve(TopoDS::Edge(e.Current()));
    if (curve.GetType() == GeomAbs_Circle) {
      const gp_Circ c = curve.Circle();
      const bool onAxis = std::hypot(c.Location().Y(), c.Location().Z()) < 1e-7;
      if (onAxis) {
        s.circleRadii.push_back(c.Radius());
      } else {
        ++s.otherCircles;
      }
    } else if (curve.GetType() == GeomAbs_Line) {
      ++s.lines;
    } else {
      ++s.others;
    }
  }
  s.extents = ModelExtents(cut.Shape());
  return s;
}

// What a strict reader finds wrong with a STEP file: the shape it holds read back, then the
// kernel's validity check and its argument analysis with edges checked against their faces,
// as CAD programs check what they import. Empty when nothing is wrong.
inline std::string StrictReadFaults(const std::string& path) {
  STEPControl_Reader reader;
  if (reader.ReadFile(path.c_str()) != IFSelect_RetDone) return "the file cannot be read";
  if (reader.TransferRoots() == 0) return "no shape transferred";
  const TopoDS_Shape shape = reader.OneShape();
  std::string faults;
  if (!BRepCheck_Analyzer(shape).IsValid()) faults += "invalid; ";
  for (TopExp_Explorer e(shape, TopAbs_SOLID); e.More(); e.Next()) {
    BOPAlgo_ArgumentAnalyzer analyser;
    analyser.SetShape1(e.Current());
    analyser.ArgumentTypeMode() = true;
    analyser.SmallEdgeMode() = true;
    analyser.RebuildFaceMode() = true;
    analyser.ContinuityMode() = true;
    analyser.CurveOnSurfaceMode() = true;
    analyser.Perform();
    for (const BOPAlgo_CheckResult& result : analyser.GetCheckResult()) {
      faults += "status " + std::to_string(static_cast<int>(result.GetCheckStatus())) +
                " distance " + std::to_string(result.GetMaxDistance1()) + "; ";
    }
  }
  return faults;
}

// The mesh of every face of `shape` lies on it: each facet within `limit` of the face's
// surface, measured at its centre and the middles of its sides, where a flat facet strays
// farthest from a curved face; and each point of it inside the face's outline, not in a hole
// cut through the face. Call after the shape was meshed.
inline void ExpectMeshOnFaces(const TopoDS_Shape& shape, double limit, const std::string& what) {
  double farthest = 0;
  int facets = 0, outside = 0;
  for (TopExp_Explorer e(shape, TopAbs_FACE); e.More(); e.Next()) {
    const TopoDS_Face& face = TopoDS::Face(e.Current());
    TopLoc_Location where;
    const Handle(Poly_Triangulation) mesh = BRep_Tool::Triangulation(face, where);
    ASSERT_FALSE(mesh.IsNull()) << what << ": a face has no facets";
    ASSERT_TRUE(mesh->HasUVNodes()) << what;
    const Handle(Geom_Surface) surface = BRep_Tool::Surface(face);
    GeomAPI_ProjectPointOnSurf project;
    const auto distance = [&](const gp_XYZ& point) {
      project.Init(gp_Pnt(point), surface);
      return project.NbPoints() > 0 ? project.LowerDistance() : 1e9;
    };
    // The quick classifier first; its answer "outside" is confirmed by the exact one, which
    // finds the outline's own points on it rather than a hair outside.
    BRepTopAdaptor_FClass2d outline(face, Precision::PConfusion());
    for (int i = 1; i <= mesh->NbNodes(); ++i) {
      const gp_Pnt2d& uv = mesh->UVNode(i);
      if (outline.Perform(uv) != TopAbs_OUT) continue;
      if (BRepClass_FaceClassifier(face, uv, Precision::Confusion()).State() == TopAbs_OUT) {
        ++outside;
      }
    }
    for (int i = 1; i <= mesh->NbTriangles(); ++i) {
      int n[3];
      mesh->Triangle(i).Get(n[0], n[1], n[2]);
      gp_XYZ corner[3];
      for (int k = 0; k < 3; ++k)
        corner[k] = mesh->Node(n[k]).Transformed(where.Transformation()).XYZ();
      for (const gp_XYZ& point :
           {(corner[0] + corner[1] + corner[2]) / 3, (corner[0] + corner[1]) / 2,
            (corner[1] + corner[2]) / 2, (corner[2] + corner[0]) / 2})
        farthest = std::max(farthest, distance(point));
      ++facets;
    }
  }
  EXPECT_GT(facets, 0) << what;
  EXPECT_LE(farthest, limit) << what << ": a facet strays from its face";
  EXPECT_EQ(outside, 0) << what << ": points of the mesh outside their face";
}

// The part of `model` in that role ("body", "rod", "pin", ...), or nullptr.
inline const ModelPart* FindPart(const PartModel& model, const std::string& role) {
  for (const ModelPart& part : model.solid().parts) {
    if (part.role == role) return &part;
  }
  return nullptr;
}

// How often the line through `p` along `dir` meets the surface of `shape`.
inline int Crossings(const TopoDS_Shape& shape, const gp_Pnt& p, const gp_Dir& dir) {
  IntCurvesFace_ShapeIntersector hits;
  hits.Load(shape, 1e-7);
  hits.Perform(gp_Lin(p, dir), -1e6, 1e6);
  return hits.IsDone() ? hits.NbPnt() : -1;
}

// How often the stretch of that line from `from` to `to` (lengths along `dir` from `p`)
// meets the surface of `shape`.
inline int CrossingsBetween(const TopoDS_Shape& shape, const gp_Pnt& p, const gp_Dir& dir,
                            double from, double to) {
  IntCurvesFace_ShapeIntersector hits;
  hits.Load(shape, 1e-7);
  hits.Perform(gp_Lin(p, dir), from, to);
  return hits.IsDone() ? hits.NbPnt() : -1;
}

// How high the shape reaches over (x, z = 0): the highest point where the vertical line
// there meets its surface; -1e9 where it meets none.
inline double TopAt(const TopoDS_Shape& shape, double x, double above) {
  IntCurvesFace_ShapeIntersector hits;
  hits.Load(shape, 1e-7);
  hits.Perform(gp_Lin(gp_Pnt(x, above, 0), gp_Dir(0, -1, 0)), 0, 2 * above);
  double top = -1e9;
  for (int i = 1; hits.IsDone() && i <= hits.NbPnt(); ++i)
    top = std::max(top, hits.Pnt(i).Y());
  return top;
}

// A part number drawn from a catalogue as pistra-cli draws it, at a stroke position and in
// inches (units 0) or millimetres (1).
class Drawn {
 public:
  Drawn(const std::string& folder, const std::string& partNumber, std::uint8_t strokePos,
        std::uint8_t midStroke = 0, int units = 0)
      : ctx_(std::make_unique<Context>(folder)) {
    SetUnits(ctx_->ItemList, units);
    const OptionCodes options = LoadOptionCodes(ctx_->data);
    const int flags = OptionBits(partNumber, options).bits;
    char mode = 'M';
    checkCode = CheckPartNumber(*ctx_, options, partNumber, flags, mode);
    tcyl& job = ctx_->request;
    job.partNumber = partNumber;
    job.title = partNumber;
    job.partKind = mode;
    job.optionFlags = flags;
    job.strokePos = strokePos;
    job.midStroke = midStroke;
    if (checkCode != 0) return;
    ClearDrawing(ctx_->ItemList);
    Build(*ctx_, job);
  }
  Context& ctx() { return *ctx_; }
  const itemlist& list() const { return ctx_->ItemList; }
  double u() const { return ctx_->ItemList.unitFactor; }
  int checkCode = -1;

 private:
  std::unique_ptr<Context> ctx_;
};

// Runs a shell command and returns what it printed on standard output, and its status.
struct Ran {
  int status = -1;
  std::string out;
};
inline Ran Run(const std::string& command) {
  Ran r;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return r;
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    r.out.append(buffer.data(), n);
  r.status = pclose(pipe);
  return r;
}

}  // namespace pistra::test
