#pragma once
// The kernel's side of a part model, shared by the builders of this folder and its tests.
// Lengths are drawing units; the cylinder axis is the x axis, y points up, z toward the
// viewer.

#include <BRepBuilderAPI_Sewing.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax1.hxx>
#include <gp_Pnt.hxx>
#include <gp_Trsf.hxx>

#include <array>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/model.h"

namespace pistra {

class itemlist;
class tacc;

// What a part is made of, which gives its colour in the STEP and glTF files.
enum class Finish { Anodised, Chrome, Steel, Zinc };

// What a finish is made of, as a CAD program takes it to compute a part's mass: the material
// in words and its density.
struct Material {
  const char* name;
  double density;  // kilograms per cubic metre
};
Material MaterialOf(Finish finish);

// A place a designer mates another part against, as a named coordinate frame of the part
// (in its own frame): its origin on the mating face or axis, +Z out of the part along the
// mating axis, +X square to it as each builder says.
struct ConnectionFrame {
  std::string name;  // "rod_end", "mount_face", "pivot_axis", "port_1", ...
  gp_Pnt origin;
  gp_Dir z, x;
};

// A face of a part that the STEP file names, as the rod's thread: "7/16-20 UNF thread".
struct NamedFace {
  std::string name;
  TopoDS_Shape face;
};

// One part of the assembly: one valid closed solid, named after the product with its role.
struct ModelPart {
  ModelPart() = default;
  ModelPart(std::string role_, std::string description_, Finish finish_, TopoDS_Shape shape_,
            std::vector<NamedFace> namedFaces_)
      : role(std::move(role_)),
        description(std::move(description_)),
        finish(finish_),
        shape(std::move(shape_)),
        namedFaces(std::move(namedFaces_)) {}

  std::string role;         // "body", "rod", "pin", ...: the part is "<part number> <role>"
  std::string description;  // in words, for the STEP product and the glTF node
  Finish finish = Finish::Anodised;
  TopoDS_Shape shape;  // in the part's own frame
  std::vector<NamedFace> namedFaces;
  // Where the assembly places the part's own frame: the rod drawn out by the stroke, the
  // identity for the rest. The part's solid is the same wherever it is placed.
  gp_Trsf placement;
  TopoDS_Shape Placed() const { return shape.Moved(TopLoc_Location(placement)); }
  std::vector<ConnectionFrame> frames;
  // Its mass properties, in drawing units in its own frame, taken by Measure when a file that
  // carries them is first asked for.
  mutable double volume = 0, area = 0;
  mutable gp_Pnt centre;
};

struct PartModel::Solid {
  std::string partNumber;
  std::string description;      // the product in words, as the part number's explanation words it
  std::string maker;            // who sells it, from the catalogue's ordering information
  std::string revision;         // which catalogue it comes from
  long long catalogueTime = 0;  // when that catalogue was last changed, seconds since 1970
  double unitFactor = 1.0;      // drawing units per inch
  std::vector<ModelPart> parts;
  TopoDS_Shape shape;  // every part together and placed, for looking at the whole
  // The faces are meshed once, on the first STL or glTF file asked for.
  mutable std::once_flag meshed;
  mutable std::once_flag measured;
};

// The product as builders make it: its parts and what it is in words.
struct BuiltProduct {
  std::string description;
  std::vector<ModelPart> parts;
};

// The cylinder of ctx's last build: body, rod, and the pivot pin where the drawing has one;
// `simple`: as PartModel::Detail::Simple has it.
BuiltProduct BuildCylinderParts(const Context& ctx, bool simple = false);
// The accessory ctx last drew, in the frame of its view at the drawing's origin.
BuiltProduct BuildAccessoryParts(const Context& ctx, const tacc& accessory);

// The name of the face a thread note's thread is cut in, as the STEP file carries it: the
// note's designation ("1/4 NPT", "7/16-20 UNF" of "7/16-20 UNF - .175 Thru Hole") and
// " thread"; empty for a note that names no thread.
std::string ThreadName(std::string_view note);
// Names `name` each round face of `shape` turned at `radius` about `axis` that lies along
// the axis between `from` and `to` (from the axis's location, along its direction).
void NameRoundFaces(const TopoDS_Shape& shape, const gp_Ax1& axis, double radius, double from,
                    double to, const std::string& name, double tolerance,
                    std::vector<NamedFace>& into);

// Construction steps the builders share. A step with no length or no size gives a null shape,
// which Fuse leaves out.
TopoDS_Shape RoundSection(double x0, double x1, double diameter);  // about the x axis
// A cylinder of `diameter` about the line through `centre` along `direction` (0 x, 1 y, 2 z),
// from `from` to `to` along that axis.
TopoDS_Shape Bar(const gp_Pnt& centre, int direction, double diameter, double from, double to);
TopoDS_Shape Box(const gp_Pnt& corner1, const gp_Pnt& corner2);
// A closed outline in a plane: corners in order; an arc stands as three points: start, a
// point on it, end (the end also starts the next side).
struct OutlinePoint {
  double x = 0, y = 0;
  bool onArc = false;  // true: a point the arc from the previous to the next corner passes
};
// The solid swept by the closed outline of (x, radius) points turned once about the x axis;
// repeated points and points on a straight run are dropped.
TopoDS_Shape Revolved(const std::vector<std::array<double, 2>>& profile);
// The same with arcs in the outline, (x, radius) as (x, y).
TopoDS_Shape RevolvedOutline(const std::vector<OutlinePoint>& profile);
// The closed outline (x, y) at height z.
TopoDS_Wire OutlineWire(const std::vector<OutlinePoint>& outline, double z);
// The closed outline (x, y) at z = 0, pushed from z0 to z1.
TopoDS_Shape ExtrudedOutline(const std::vector<OutlinePoint>& outline, double z0, double z1);
// A flat face through the corners `points` (in order), with round holes of `radius` about
// `centres` in its plane. Each hole's circle begins on the +x side of its centre, where the
// wall of a drill made about the face's normal with its x direction along x has its seam, so
// that the two are sewn edge to edge. The face's normal must be square to x where it has holes.
TopoDS_Face HoledFace(const std::vector<gp_Pnt>& points, const std::vector<gp_Pnt>& centres,
                      double radius);
// The same inside a flat closed outline.
TopoDS_Face HoledFace(const TopoDS_Wire& outline, const std::vector<gp_Pnt>& centres,
                      double radius);
// One solid from overlapping pieces; coplanar faces are merged.
TopoDS_Shape Fuse(const std::vector<TopoDS_Shape>& pieces, const std::string& part);
// One solid from pieces that only touch, face against face, and do not overlap: faster than
// Fuse, as no two faces need intersecting.
TopoDS_Shape Join(const std::vector<TopoDS_Shape>& pieces, const std::string& part);
// `body` with the tools taken out.
TopoDS_Shape Cut(const TopoDS_Shape& body, const std::vector<TopoDS_Shape>& tools,
                 const std::string& part);

// Draws the shape library's `name` into `into` at the origin, unturned, in `unitFactor`
// drawing units per inch (mirrored about the vertical through the origin if asked): the lines
// a model reads a feature's size and place from, as the drawing shows it.
void DrawAtOrigin(const Context& ctx, itemlist& into, std::string_view name, double unitFactor,
                  bool mirrored = false);

// The faces added to `sewing`, sewn: the one closed solid they make, its material inside;
// null if they do not close into one.
TopoDS_Shape SewnSolid(BRepBuilderAPI_Sewing& sewing);

// How much of the kernel's checking a solid gets before it is written.
enum class SolidCheck {
  // The kernel's general checker (every vertex, edge, wire, face and shell, their geometry
  // and tolerances), then the checks below: for a shape from anywhere.
  Full,
  // For the solids of this folder's builders: one solid, each shell closed, its material
  // inside, its bounding box finite. The general checker is left out because the test suite
  // runs it on every part these builders make for every part number the program offers, in
  // both units and both levels of detail; builds with sanitizers run it here as well.
  Built,
};

// Confirms that `shape` is one valid closed solid with its material inside, and returns it;
// raises OutputError naming the part otherwise.
TopoDS_Shape ConfirmSolid(const TopoDS_Shape& shape, const std::string& part,
                          SolidCheck check = SolidCheck::Full);
double SolidVolume(const TopoDS_Shape& shape);

// Takes each part's volume, area and centre of gravity, once for the model.
void Measure(const PartModel::Solid& model);

// The exchange files of a finished model.
std::string StepBytes(const PartModel::Solid& model);
std::string StlBytes(const PartModel::Solid& model, bool inches);
std::string GlbBytes(const PartModel::Solid& model);

// What the writers of the other exchange files share with those above: the lock under which
// the kernel's translators read their process-wide settings, its messages kept off standard
// output, the colour of each finish, and the mesh of every part.
std::mutex& ExchangeLock();
void QuietKernel();
struct PartLook {
  const char* name;  // "anodised aluminium"
  double r, g, b;    // sRGB
};
PartLook LookOfFinish(Finish finish);
void MeshParts(const PartModel::Solid& model);

// IGES 5.3 of the parts as solids (manifold solid objects), each named and coloured, in the
// drawing's unit; OBJ of the parts' mesh with its material file, in millimetres or inches,
// its `mtllib` naming `materialFile`.
std::string IgesBytes(const PartModel::Solid& model);
struct ObjText {
  std::string obj, mtl;
};
ObjText ObjBytes(const PartModel::Solid& model, bool inches, const std::string& materialFile);
// 3MF of the parts' mesh, each part a mesh object, in millimetres or inches.
std::string ThreeMfBytes(const PartModel::Solid& model, bool inches);

}  // namespace pistra
