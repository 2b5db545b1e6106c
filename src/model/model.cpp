// A part model: built once from the context's last drawing, then written as often as asked.

#include "model/model.h"

#include <malloc.h>

#include <Standard_Failure.hxx>
#include <TopoDS_Builder.hxx>
#include <TopoDS_Compound.hxx>

#include "accessories/tacc.h"
#include "cylinder/context.h"
#include "cylinder/rout.h"
#include "data/errors.h"
#include "data/revision.h"
#include "drawing/itemlist.h"
#include "drawing/shapes.h"
#include "model/solid.h"

namespace pistra {

namespace {

BuiltProduct BuildFor(const Context& ctx, const tcyl& request, PartModel::Detail detail) {
  const bool simple = detail == PartModel::Detail::Simple;
  const std::string& part = request.partNumber;
  if (part == "0" || ctx.ItemList.empty())
    throw OutputError(part, "solid model: nothing was drawn");
  if (request.partKind == 'M') {
    if (ctx.CylRout && ctx.CylRout->partNumber != part) {
      throw OutputError(part, "solid model: the drawing is of " + ctx.CylRout->partNumber);
    }
    if (!ctx.CylRout) throw OutputError(part, "solid model: nothing was drawn");
    return BuildCylinderParts(ctx, simple);
  }
  if (!ctx.Accessory || ctx.Accessory->partNumber != part) {
    throw OutputError(part, "solid model: nothing was drawn");
  }
  // An accessory's model is its envelope and mounting interfaces already.
  return BuildAccessoryParts(ctx, *ctx.Accessory);
}

// The maker is the first line of the catalogue's ordering information, as the ordering box
// shows it; a catalogue without one names none.
std::string Maker(const Context& ctx) {
  try {
    if (!ctx.data.Exists("order.dat")) return {};
    TextFile file = ctx.data.Open("order.dat");
    return file.Eof() ? std::string() : file.ReadLine();
  } catch (const DataError&) {
    return {};
  }
}

// When the catalogue's cylinder table was last changed; 0 when it cannot be told.
long long CatalogueTime(const Context& ctx) {
  try {
    const FileIdentity& id = ctx.data.File("CYLINFO1.DAT")->identity();
    return id.present ? id.modifiedSec : 0;
  } catch (const DataError&) {
    return 0;
  }
}

// The catalogue's revision, as every other file of the part names it.
std::string Revision(const Context& ctx) {
  const auto catalogue = ctx.data.Catalogue();
  return catalogue ? RevisionOf(*catalogue).text() : std::string();
}

}  // namespace

void KeepModellingMemory() {
  constexpr int kKept = 8 << 20;
  mallopt(M_TOP_PAD, kKept);
}

PartModel::PartModel(const Context& ctx, const tcyl& request, Detail detail)
    : solid_(std::make_unique<Solid>()) {
  Solid& s = *solid_;
  s.partNumber = request.partNumber;
  s.unitFactor = ctx.ItemList.unitFactor;
  try {
    BuiltProduct built = BuildFor(ctx, request, detail);
    s.description = std::move(built.description);
    s.parts = std::move(built.parts);
    TopoDS_Compound all;
    TopoDS_Builder builder;
    builder.MakeCompound(all);
    for (ModelPart& part : s.parts) {
      part.shape = ConfirmSolid(part.shape, s.partNumber + " " + part.role);
      builder.Add(all, part.shape);
    }
    s.shape = all;
  } catch (const Standard_Failure& failure) {
    throw OutputError(s.partNumber,
                      std::string("solid model: the kernel failed: ") + failure.GetMessageString());
  }
  s.maker = Maker(ctx);
  s.revision = Revision(ctx);
  s.catalogueTime = CatalogueTime(ctx);
}

PartModel::~PartModel() = default;
PartModel::PartModel(PartModel&&) noexcept = default;
PartModel& PartModel::operator=(PartModel&&) noexcept = default;

const std::string& PartModel::partNumber() const {
  return solid_->partNumber;
}

bool PartModel::millimetres() const {
  return solid_->unitFactor > 1;
}

double PartModel::Volume() const {
  double volume = 0;
  for (const ModelPart& part : solid_->parts)
    volume += SolidVolume(part.shape);
  return volume;
}

std::string PartModel::Step() const {
  try {
    return StepBytes(*solid_);
  } catch (const Standard_Failure& failure) {
    throw OutputError(solid_->partNumber,
                      std::string("solid model: STEP failed: ") + failure.GetMessageString());
  }
}

std::string PartModel::Stl(StlUnit unit) const {
  try {
    return StlBytes(*solid_, unit == StlUnit::Inches);
  } catch (const Standard_Failure& failure) {
    throw OutputError(solid_->partNumber,
                      std::string("solid model: STL failed: ") + failure.GetMessageString());
  }
}

std::string PartModel::Glb() const {
  try {
    return GlbBytes(*solid_);
  } catch (const Standard_Failure& failure) {
    throw OutputError(solid_->partNumber,
                      std::string("solid model: glTF failed: ") + failure.GetMessageString());
  }
}

void DrawAtOrigin(const Context& ctx, itemlist& into, std::string_view name, double unitFactor,
                  bool mirrored) {
  into.unitFactor = unitFactor;
  InsertShape(ctx.data, into, name, 0, 0, 0, mirrored, 0, 0);
}

}  // namespace pistra
