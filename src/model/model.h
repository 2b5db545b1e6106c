#pragma once
// The solid model of the part a context has just drawn, as catalogues publish for placement
// and clearance: an assembly of named, coloured parts (the cylinder's body, its rod, which a
// CAD user can move along the axis, and the pivot pin; an accessory and the pin sold with
// it), standing in the drawing's frame (x along the side view, y up, z toward the viewer,
// the drawing's origin) and in the drawing's units. Offered as STEP (AP214, carrying its
// unit), binary STL, binary glTF, IGES and OBJ.
//
// The geometry kernel stays behind this header; programs include nothing else of it.

#include <memory>
#include <string>

namespace pistra {

struct Context;
struct tcyl;

// Asks the allocator to keep some free memory above the top of each heap instead of handing
// it back to the system after every model. Meshing and cutting a model allocates and frees
// tens of megabytes in small pieces; by default the top of the heap is given back once the
// model is done and faulted in page by page for the next, which costs as much as the meshing
// itself. At most 8 MiB per heap stay with the process. Call once at the start of a program
// that builds models, before its threads start.
void KeepModellingMemory();

class PartModel {
 public:
  // How much of the part the model shows. Full: all the drawing shows (ports, rolled tube
  // ends, wrench flats, the named threads). Simple, for large machine assemblies: the outer
  // envelope, the rod and the mounting interfaces (nose, block and its tapped holes, pivot
  // and its hole, trunnion pins, the rod end), with no ports, threads, flats or rolled ends;
  // its extents are the full model's.
  enum class Detail { Full, Simple };

  // Builds the model of `request` as the last build drew it into ctx: the cylinder of
  // ctx.CylRout, or ctx.Accessory for an accessory request. Raises OutputError naming the
  // part when nothing was drawn or the kernel cannot make one valid closed solid of it.
  PartModel(const Context& ctx, const tcyl& request, Detail detail = Detail::Full);
  ~PartModel();
  PartModel(PartModel&&) noexcept;
  PartModel& operator=(PartModel&&) noexcept;

  const std::string& partNumber() const;
  bool millimetres() const;
  double Volume() const;  // of all parts, cubic drawing units

  // The STEP file, AP214, its length unit the drawing's (inch or millimetre).
  std::string Step() const;
  // A binary STL file of the surfaces of all parts, fine enough that no facet strays more
  // than a thousandth of an inch from the surface. STL carries no unit and most programs
  // take millimetres; inches only when asked for, and then the header says so.
  enum class StlUnit { Millimetres, Inches };
  std::string Stl(StlUnit unit = StlUnit::Millimetres) const;
  // A binary glTF file (GLB) of the same mesh, one named node and coloured material per
  // part, in metres as glTF has it.
  std::string Glb() const;
  // IGES: each part a solid (manifold solid B-rep object), named and coloured, its length
  // unit the drawing's.
  std::string Iges() const;
  // Wavefront OBJ of the same mesh as STL, one group per part, and its material file (one
  // material per finish): millimetres, or inches when asked for. The OBJ names its material
  // file by `materialFile`, the name it is written under beside it.
  struct ObjFiles {
    std::string obj, mtl;
  };
  ObjFiles Obj(const std::string& materialFile, StlUnit unit = StlUnit::Millimetres) const;
  // 3MF, for 3-D printing: the same mesh, each part a named, closed mesh object with the part
  // number and a base material of its finish; millimetres, or inches when asked for.
  std::string ThreeMf(StlUnit unit = StlUnit::Millimetres) const;

  struct Solid;  // the kernel's side, for the library and its tests
  const Solid& solid() const { return *solid_; }

 private:
  std::unique_ptr<Solid> solid_;
};

}  // namespace pistra
