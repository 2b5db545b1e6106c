// A part model: built once from the context's last drawing, then written as often as asked.

#include "model/model.h"

#include <malloc.h>

#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS_Builder.hxx>
#include <TopoDS_Compound.hxx>

#include "accessories/acclists.h"
#include "accessories/tacc.h"
#include "cylinder/context.h"
#include "cylinder/rout.h"
#include "data/errors.h"
#include "data/revision.h"
#include "drawing/itemlist.h"
#include "drawing/shapes.h"
#include "model/solid.h"
#include "partnum/explain.h"
#include "partnum/partnum.h"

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

// A cylinder in the words of its part number's explanation, one phrase for each of its lines:
// "1 1/2\" Bore, D/A Nose Mount, Magnet, 2 in (50.80 mm) stroke"; an accessory in its entry's
// words in the catalogue's list ("Pivot Bracket .188 with Pin"). Empty where neither says.
std::string Words(const Context& ctx, const tcyl& request) {
  const std::string& part = request.partNumber;
  std::string words;
  const auto add = [&words](const std::string& phrase) {
    if (phrase.empty()) return;
    words += (words.empty() ? "" : ", ") + phrase;
  };
  if (request.partKind != 'M') {
    for (const std::string& entry : LoadAccessoryList(ctx.data, "ALL")) {
      if (SelectedPartNumber(entry) != part || entry.size() <= part.size() + 1) continue;
      return entry.substr(part.size() + 1);
    }
    return {};
  }
  for (const std::string& line : ExplainLines(Explain(part, LoadOptionCodes(ctx.data)))) {
    const std::size_t colon = line.find(": ");
    if (colon == std::string::npos) continue;
    const std::string label = line.substr(0, colon), value = line.substr(colon + 2);
    const std::size_t dash = value.find(" - "), equals = value.find(" = ");
    if (label == "bore" || label == "mount" || label == "option") {
      add(dash == std::string::npos ? value : value.substr(dash + 3));
    } else if (equals != std::string::npos) {
      const std::string length = value.substr(equals + 3);
      add(label == "stroke" ? length + " stroke" : label + " " + length);
    }
  }
  return words;
}

// The maker is the first line of the catalogue's ordering information, as the ordering box
// shows it; a catalogue without one names none.
std::string Maker(const Context& ctx) {
  try {
    if (!ctx.data.Exists("order.dat")) return {};
    TextFile file = ctx.data.Open("order.dat");
    return file.Eof() ? std::string() : file.ReadLine();
  } catch (const DataError&) {
    // The maker is only descriptive, so an unreadable file leaves it blank and the model still
    // stands.
    return {};
  }
}

// The day the catalogue states as its revision: a file's own time stamp changes with every
// copy, the revision only with the catalogue's bytes.
long long CatalogueTime(const Context& ctx) {
  const auto catalogue = ctx.data.Catalogue();
  return catalogue ? RevisionOf(*catalogue).seconds() : 0;
}

// The catalogue's revision, as every other file of the part names it.
std::string Revision(const Context& ctx) {
  const auto catalogue = ctx.data.Catalogue();
  return catalogue ? RevisionOf(*catalogue).text() : std::string();
}

}  // namespace

Material MaterialOf(Finish finish) {
  switch (finish) {
    // The heads, caps and envelope of the body: wrought aluminium alloy, 2.70 g/cm3 (6061).
    // The model's body is solid where the cylinder is hollow, so its mass is that of its
    // envelope in aluminium, more than the cylinder weighs.
    case Finish::Anodised:
      return {"aluminium alloy 6061, clear anodised", 2700};
    // Rods, pins, brackets, clevises and nuts are carbon steel, 7.85 g/cm3, as plated.
    case Finish::Chrome:
      return {"carbon steel, hard chrome plated", 7850};
    case Finish::Steel:
      return {"carbon steel", 7850};
    case Finish::Zinc:
      return {"carbon steel, zinc plated", 7850};
  }
  return {"carbon steel", 7850};
}

void KeepModellingMemory() {
  // 8 << 20 is 8,388,608 bytes. glibc adds this pad when it grows a heap and keeps it when it
  // trims one.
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
    s.description = Words(ctx, request);
    if (s.description.empty()) s.description = std::move(built.description);
    if (detail == Detail::Simple) s.description += ", simplified";
    s.parts = std::move(built.parts);
    TopoDS_Compound all;
    TopoDS_Builder builder;
    builder.MakeCompound(all);
    for (ModelPart& part : s.parts) {
      part.shape = ConfirmSolid(part.shape, s.partNumber + " " + part.role, SolidCheck::Built);
      builder.Add(all, part.Placed());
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

void Measure(const PartModel::Solid& model) {
  std::call_once(model.measured, [&] {
    for (const ModelPart& part : model.parts) {
      GProp_GProps solid, surface;
      BRepGProp::VolumeProperties(part.shape, solid);
      BRepGProp::SurfaceProperties(part.shape, surface);
      part.volume = solid.Mass();
      part.centre = solid.CentreOfMass();
      part.area = surface.Mass();
    }
  });
}

PartModel::~PartModel() = default;
// Moving leaves the source with a null solid_; afterwards it may only be destroyed or assigned to.
PartModel::PartModel(PartModel&&) noexcept = default;
PartModel& PartModel::operator=(PartModel&&) noexcept = default;

const std::string& PartModel::partNumber() const {
  return solid_->partNumber;
}

bool PartModel::millimetres() const {
  // The factor is drawing units per inch: 1 gives false, 25.4 gives true.
  return solid_->unitFactor > 1;
}

double PartModel::Volume() const {
  double volume = 0;
  // Parts are measured one by one, so space shared by two of them would count twice.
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
  // The list carries the scale, so it is set before the shape goes in; the caller's earlier factor
  // is overwritten.
  into.unitFactor = unitFactor;
  InsertShape(ctx.data, into, name, 0, 0, 0, mirrored, 0, 0);
}

}  // namespace pistra
