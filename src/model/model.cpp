// A part model: built once from the context's last drawing, then written as often as asked.

#include "model/model.h"

#include <Standard_Failure.hxx>

#include "accessories/tacc.h"
#include "cylinder/context.h"
#include "cylinder/rout.h"
#include "data/errors.h"
#include "model/solid.h"

namespace pistra {

namespace {

TopoDS_Shape BuildFor(const Context& ctx, const tcyl& request) {
  const std::string& part = request.partNumber;
  if (part == "0" || ctx.ItemList.empty())
    throw OutputError(part, "solid model: nothing was drawn");
  if (request.partKind == 'M') {
    if (ctx.CylRout && ctx.CylRout->partNumber != part) {
      throw OutputError(part, "solid model: the drawing is of " + ctx.CylRout->partNumber);
    }
    if (!ctx.CylRout) throw OutputError(part, "solid model: nothing was drawn");
    return BuildCylinderSolid(ctx);
  }
  if (!ctx.Accessory || ctx.Accessory->partNumber != part) {
    throw OutputError(part, "solid model: nothing was drawn");
  }
  return BuildAccessorySolid(ctx, *ctx.Accessory);
}

}  // namespace

PartModel::PartModel(const Context& ctx, const tcyl& request) : solid_(std::make_unique<Solid>()) {
  solid_->partNumber = request.partNumber;
  solid_->unitFactor = ctx.ItemList.unitFactor;
  try {
    solid_->shape = BuildFor(ctx, request);
  } catch (const Standard_Failure& failure) {
    throw OutputError(solid_->partNumber,
                      std::string("solid model: the kernel failed: ") + failure.GetMessageString());
  }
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
  return SolidVolume(solid_->shape);
}

std::string PartModel::Step() const {
  try {
    return StepBytes(solid_->shape, solid_->partNumber, solid_->unitFactor);
  } catch (const Standard_Failure& failure) {
    throw OutputError(solid_->partNumber,
                      std::string("solid model: STEP failed: ") + failure.GetMessageString());
  }
}

std::string PartModel::Stl() const {
  try {
    return StlBytes(solid_->shape, solid_->unitFactor);
  } catch (const Standard_Failure& failure) {
    throw OutputError(solid_->partNumber,
                      std::string("solid model: STL failed: ") + failure.GetMessageString());
  }
}

}  // namespace pistra
