// A part model: built once from the context's last drawing, then written as often as asked.

#include "model/model.h"

#include <Standard_Failure.hxx>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "accessories/tacc.h"
#include "cylinder/context.h"
#include "cylinder/rout.h"
#include "data/errors.h"
#include "model/solid.h"

namespace pistra {

namespace fs = std::filesystem;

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

void WriteModelFile(const fs::path& file, std::string_view bytes) {
  if (file.empty() || !file.has_filename()) throw OutputError(file.string(), "no file name given");
  std::error_code ec;
  const fs::file_status target = fs::status(file, ec);
  const bool replacing = fs::exists(target);
  if (replacing && !fs::is_regular_file(target)) {
    throw OutputError(file.string(), "not a regular file");
  }
  if (replacing && (target.permissions() & fs::perms::owner_write) == fs::perms::none) {
    throw OutputError(file.string(), "the file is read-only");
  }
  std::random_device random;
  const fs::path tmp = file.parent_path() /
                       ("." + file.filename().string() + "." + std::to_string(random()) + ".tmp");
  // "x": never follow or reuse a file that is already there.
  std::FILE* f = std::fopen(tmp.c_str(), "wbx");
  if (!f) throw OutputError(file.string(), std::strerror(errno));
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) {
    fs::remove(tmp, ec);
    throw OutputError(file.string(), "writing " + tmp.string() + " failed");
  }
  if (replacing) fs::permissions(tmp, target.permissions(), ec);
  fs::rename(tmp, file, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(tmp, ignored);
    throw OutputError(file.string(), ec.message());
  }
}

}  // namespace pistra
