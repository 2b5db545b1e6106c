#include "app/cli_jobs.h"

#include <iostream>
#include <utility>
#include <vector>

#include "accessories/acclists.h"
#include "cylinder/build.h"
#include "cylinder/check.h"
#include "data/cylinfo.h"
#include "data/errors.h"
#include "data/leaders.h"
#include "data/outfile.h"
#include "data/settings.h"
#include "data/shipped.h"
#include "drawing/dxf.h"
#include "jobs/drawjob.h"
#include "jobs/loadcheck.h"
#include "partnum/explain.h"
#include "partnum/refusal.h"
#include "sizing/answer.h"
#include "sizing/lookup.h"
#ifdef PISTRA_WITH_PICTURES
#include "jobs/pictures.h"
#endif
#ifdef PISTRA_WITH_MODELS
#include "model/model.h"
#endif

namespace pistra::cli {

namespace {

// Messages of the build (a trim that ran out of cut points) go to the error stream.
class StreamNotifier : public Notifier {
 public:
  explicit StreamNotifier(std::ostream& err) : err_(err) {}
  void Message(std::string_view text) override { err_ << "pistra-cli: " << text << '\n'; }

 private:
  std::ostream& err_;
};

struct Checked {
  int code = 0;
  char drawMode = 'M';
  int optionFlags = 0;
  OptionCodes optionList;
};

// The part-number dialog's check of a typed part number, with its own option list.
Checked Check(Context& ctx, const std::string& partNumber) {
  OptionCodes optionList = LoadOptionCodes(ctx.data);
  const TypedCheck typed = CheckTypedPartNumber(ctx, optionList, partNumber);
  return Checked{typed.code, typed.drawMode, typed.optionFlags, std::move(optionList)};
}

// The refusal is printed whole even when its text cannot be had: a missing or broken
// erLEADER.DAT is reported on a line of its own and the exit code stays "refused".
// `detail`, when given, says on a line of its own which characters are wrong.
int Refuse(const Context& ctx, int code, std::ostream& err, const std::string& detail = {}) {
  std::string text, problem;
  try {
    text = ErrorMessage(ctx.data, code);
  } catch (const DataError& e) {
    problem = e.what();
  }
  if (text.empty()) text = "part number refused (erLEADER.DAT has no text for this error)";
  err << "error " << code << ": " << text << '\n';
  if (!detail.empty()) err << "  at: " << detail << '\n';
  if (!problem.empty()) err << "pistra-cli: " << problem << '\n';
  return kRefused;
}

jobs::DrawOptions OptionsOf(const DrawRequest& request) {
  jobs::DrawOptions options;
  options.stroke = request.stroke;
  options.units = request.units;
  options.dxfDims = request.dxfDims;
  options.manualTextSize = request.manualTextSize;
  options.autoText = request.autoText;
  return options;
}

struct Output {
  std::filesystem::path file;
  std::string bytes;
};

// The files of a draw request as bytes, the DXF first: nothing is written until every one
// of them could be made.
std::vector<Output> MakeOutputs(const jobs::Drawer& drawer, const DrawRequest& request) {
  const jobs::PictureSize size{request.pictures.width, request.pictures.height,
                               request.pictures.background, request.pictures.paper};
  const struct {
    const std::filesystem::path& file;
    const char* format;
  } kinds[] = {{request.dxf, request.dxfFormat == DxfFormat::Cad ? "dxf-cad" : "dxf"},
               {request.pictures.png, "png"},
               {request.pictures.svg, "svg"},
               {request.pictures.pdf, "pdf"},
               {request.datasheet, "datasheet"}};
  std::vector<Output> outputs;
  for (const auto& k : kinds) {
    if (k.file.empty()) continue;
    const jobs::OutputFormat* format = jobs::FindFormat(OutputFormats(), k.format);
    if (format == nullptr) throw OutputError(k.file.string(), "this program cannot write it");
    try {
      outputs.push_back({k.file, format->make(drawer, size)});
    } catch (const OutputError& e) {
      throw OutputError(k.file.string(), e.reason());
    }
  }
  return outputs;
}

// The solid model's files, built once for both: the model is made before anything is
// written, like every other output of the request.
void AppendModelOutputs(const Context& ctx, const DrawRequest& request,
                        std::vector<Output>& outputs) {
  if (!request.anyModel()) return;
  const std::filesystem::path& first = !request.step.empty()   ? request.step
                                       : !request.stl.empty()  ? request.stl
                                       : !request.glb.empty()  ? request.glb
                                       : !request.iges.empty() ? request.iges
                                       : !request.obj.empty()  ? request.obj
                                                               : request.threeMf;
#ifndef PISTRA_WITH_MODELS
  (void)ctx;
  (void)outputs;
  throw OutputError(first.string(), "this program cannot write it");
#else
  try {
    const PartModel model(ctx, ctx.request,
                          request.simpleModels ? PartModel::Detail::Simple
                                               : PartModel::Detail::Full);
    if (!request.step.empty()) outputs.push_back({request.step, model.Step()});
    // STL carries no unit: millimetres, unless inches were asked for by name.
    const auto stlUnit = request.units == 0 ? PartModel::StlUnit::Inches
                                            : PartModel::StlUnit::Millimetres;
    if (!request.stl.empty()) outputs.push_back({request.stl, model.Stl(stlUnit)});
    if (!request.glb.empty()) outputs.push_back({request.glb, model.Glb()});
    if (!request.iges.empty()) outputs.push_back({request.iges, model.Iges()});
    if (!request.threeMf.empty()) outputs.push_back({request.threeMf, model.ThreeMf(stlUnit)});
    if (!request.obj.empty()) {
      const std::filesystem::path materials = MaterialFile(request.obj);
      PartModel::ObjFiles obj = model.Obj(materials.filename().string(), stlUnit);
      outputs.push_back({request.obj, std::move(obj.obj)});
      outputs.push_back({materials, std::move(obj.mtl)});
    }
  } catch (const OutputError& e) {
    throw OutputError(first.string(), e.reason());
  }
#endif
}

}  // namespace

std::filesystem::path MaterialFile(const std::filesystem::path& obj) {
  std::filesystem::path mtl = obj;
  return mtl.replace_extension(".mtl");
}

const std::vector<jobs::OutputFormat>& OutputFormats() {
#ifdef PISTRA_WITH_PICTURES
  static const std::vector<jobs::OutputFormat> formats = jobs::AllFormats();
#else
  static const std::vector<jobs::OutputFormat> formats = jobs::CoreFormats();
#endif
  return formats;
}

std::filesystem::path ChooseDataFolder(const std::optional<std::string>& asked) {
  if (asked) return pistra::ChooseDataFolder(std::filesystem::path(*asked));
  return pistra::ChooseDataFolder(std::nullopt);
}

int RunCheck(const std::filesystem::path& data, const std::string& partNumber, std::ostream& out,
             std::ostream& err, bool explain) {
  Context ctx(data);
  StreamNotifier notifier(err);
  ctx.SetNotifier(&notifier);
  const Checked checked = Check(ctx, partNumber);
  if (checked.code != 0) {
    // A refusal by a catalogue that cannot answer at all (an empty cylinder file, a missing
    // file) is the catalogue's fault, not the part number's.
    if (const auto catalogue = ctx.data.Catalogue()) jobs::CheckCatalogueAnswers(*catalogue);
    return Refuse(ctx, checked.code, err,
                  RefusalDetail(checked.code, partNumber, checked.optionList, checked.optionFlags));
  }
  out << (checked.drawMode == 'X' ? "accessory" : "cylinder") << '\n';
  if (explain && checked.drawMode == 'M') {
    for (const std::string& line : ExplainLines(Explain(partNumber, checked.optionList))) {
      out << line << '\n';
    }
    // The forces at the catalogue's rated maximum pressure, when it gives one.
    const sizing::PartLookup part = sizing::LookUpCylinder(ctx, checked.optionList, partNumber);
    if (part.cylinder) {
      for (const std::string& line : sizing::RatedForceLines(*part.cylinder)) out << line << '\n';
    }
  }
  return kDone;
}

// The desktop program's Part Number sequence: check, fill the request, empty the drawing,
// build; then the outputs.
int RunDraw(const std::filesystem::path& data, const DrawRequest& request, std::ostream& out,
            std::ostream& err) {
  jobs::Drawer drawer(data);
  StreamNotifier notifier(err);
  drawer.context().SetNotifier(&notifier);
  drawer.UseSettings(jobs::DrawSettings(drawer.context().data, OptionsOf(request)));
  drawer.UseLanguage(request.language);
  const TypedCheck checked = drawer.Check(request.partNumber);
  if (checked.code != 0) return Refuse(drawer.context(), checked.code, err);
  // Every target is checked before the build and before any is written, so one bad name
  // does not leave the others written.
  std::vector<std::filesystem::path> targets;
  for (const auto* file : {&request.dxf, &request.pictures.png, &request.pictures.svg,
                           &request.pictures.pdf, &request.datasheet, &request.step, &request.stl,
                           &request.glb, &request.iges, &request.obj, &request.threeMf}) {
    if (!file->empty()) targets.push_back(*file);
  }
  if (!request.obj.empty()) targets.push_back(MaterialFile(request.obj));
  CheckOutputTargets(targets);

  drawer.Build(request.partNumber, checked, request.stroke);

  std::vector<Output> outputs = MakeOutputs(drawer, request);
  AppendModelOutputs(drawer.context(), request, outputs);
  for (const Output& o : outputs) {
    WriteOutputFile(o.file, o.bytes);
    out << o.file.string() << '\n';
  }
  return kDone;
}

int RunAccessories(const std::filesystem::path& data, const std::optional<std::string>& partNumber,
                   std::ostream& out, std::ostream& err) {
  Context ctx(data);
  AccessoryLists lists(LoadAccessoryList(ctx.data, "ALL"));
  if (partNumber) {
    const Checked checked = Check(ctx, *partNumber);
    if (checked.code != 0) return Refuse(ctx, checked.code, err);
    if (checked.drawMode != 'M') {
      err << "pistra-cli: " << *partNumber << " is an accessory, not a cylinder\n";
      return kRefused;
    }
    LoadCylinder(ctx.data, ctx.CylInfo, *partNumber, checked.optionFlags, &lists);
  }
  // The desktop's list ends with an entry that reloads the cylinder itself: a command of its
  // dialog, not an accessory, so a list meant for people leaves it out.
  const std::string reload = partNumber ? *partNumber + " - Reload Cylinder" : std::string();
  for (const std::string& entry : partNumber ? lists.thisCylinder() : lists.all()) {
    if (partNumber && entry == reload) continue;
    out << entry << '\n';
  }
  return kDone;
}

}  // namespace pistra::cli
