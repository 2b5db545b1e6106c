#include "app/cli_jobs.h"

#include <iostream>

#include "accessories/acclists.h"
#include "cylinder/build.h"
#include "cylinder/check.h"
#include "data/cylinfo.h"
#include "data/leaders.h"
#include "data/settings.h"
#include "drawing/dxf.h"
#include "model/model.h"
#ifdef PISTRA_WITH_PICTURES
#include "ui/picture.h"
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
};

// The part-number dialog's check of a typed part number, with its own option list.
Checked Check(Context& ctx, const std::string& partNumber) {
  const OptionCodes optionList = LoadOptionCodes(ctx.data);
  Checked result;
  result.optionFlags = OptionBits(partNumber, optionList).bits;
  result.code = CheckPartNumber(ctx, optionList, partNumber, result.optionFlags, result.drawMode);
  return result;
}

int Refuse(const Context& ctx, int code, std::ostream& err) {
  err << "error " << code << ": " << ErrorMessage(ctx.data, code) << '\n';
  return kRefused;
}

Settings LoadSettings(const DataFolder& data) {
  if (!data.Exists("SETTINGS.DAT")) return Settings{};
  return ReadSettings(data);
}

Settings DrawSettings(const DataFolder& data, const DrawRequest& request) {
  Settings settings = LoadSettings(data);
  if (request.units) settings.units = *request.units;
  if (request.dxfDims) settings.dxfDims = *request.dxfDims;
  if (request.autoText) settings.autoText = true;
  if (request.manualTextSize) {
    settings.autoText = false;
    settings.manualTextSize = *request.manualTextSize;
  }
  return settings;
}

void SetStroke(tcyl& request, StrokeChoice choice) {
  switch (choice) {
    case StrokeChoice::Initial:
      request.strokePos = InitialStrokePos(request.partNumber);
      break;
    case StrokeChoice::Retracted:
      request.strokePos = 0;
      break;
    case StrokeChoice::Mid:
      request.strokePos = 1;
      request.midStroke = 1;
      break;
    case StrokeChoice::Full:
      request.strokePos = 1;
      request.midStroke = 0;
      break;
  }
}

void WritePictures(const itemlist& list, const PictureRequest& pictures, bool showDimensions) {
#ifdef PISTRA_WITH_PICTURES
  const struct {
    const std::filesystem::path& file;
    PictureFormat format;
  } outputs[] = {{pictures.png, PictureFormat::Png},
                 {pictures.svg, PictureFormat::Svg},
                 {pictures.pdf, PictureFormat::Pdf}};
  for (const auto& o : outputs) {
    if (!o.file.empty()) {
      WritePicture(list, o.file, o.format, pictures.width, pictures.height, showDimensions);
    }
  }
#else
  (void)list;
  (void)pictures;
  (void)showDimensions;
#endif
}

// The solid model is built once for both files.
void WriteModels(const Context& ctx, const std::filesystem::path& step,
                 const std::filesystem::path& stl, std::ostream& out) {
  if (step.empty() && stl.empty()) return;
  const PartModel model(ctx, ctx.request);
  if (!step.empty()) {
    WriteModelFile(step, model.Step());
    out << step.string() << '\n';
  }
  if (!stl.empty()) {
    WriteModelFile(stl, model.Stl());
    out << stl.string() << '\n';
  }
}

}  // namespace

std::filesystem::path ChooseDataFolder(const std::optional<std::string>& asked) {
  if (asked) return *asked;
  const std::filesystem::path here = std::filesystem::current_path();
  if (DataFolder(here).Exists("CYLINFO1.DAT")) return here;
  return PISTRA_CATALOG_DIR;
}

int RunCheck(const std::filesystem::path& data, const std::string& partNumber, std::ostream& out,
             std::ostream& err) {
  Context ctx(data);
  StreamNotifier notifier(err);
  ctx.SetNotifier(&notifier);
  const Checked checked = Check(ctx, partNumber);
  if (checked.code != 0) return Refuse(ctx, checked.code, err);
  out << (checked.drawMode == 'X' ? "accessory" : "cylinder") << '\n';
  return kDone;
}

// The desktop program's Part Number sequence: check, fill the request, empty the drawing,
// build; then the outputs.
int RunDraw(const std::filesystem::path& data, const DrawRequest& request, std::ostream& out,
            std::ostream& err) {
  Context ctx(data);
  StreamNotifier notifier(err);
  ctx.SetNotifier(&notifier);
  const Settings settings = DrawSettings(ctx.data, request);
  ApplySettings(settings, ctx.ItemList);
  const Checked checked = Check(ctx, request.partNumber);
  if (checked.code != 0) return Refuse(ctx, checked.code, err);

  tcyl& job = ctx.request;
  job.partNumber = request.partNumber;
  job.title = request.partNumber;
  job.partKind = checked.drawMode;
  job.optionFlags = checked.optionFlags;
  SetStroke(job, request.stroke);
  ClearDrawing(ctx.ItemList);
  Build(ctx, job);

  if (!request.dxf.empty()) {
    Export(ctx.ItemList, request.dxf);
    out << request.dxf.string() << '\n';
  }
  WritePictures(ctx.ItemList, request.pictures, settings.showDimensions);
  for (const auto* file : {&request.pictures.png, &request.pictures.svg, &request.pictures.pdf}) {
    if (!file->empty()) out << file->string() << '\n';
  }
  WriteModels(ctx, request.step, request.stl, out);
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
  for (const std::string& entry : partNumber ? lists.thisCylinder() : lists.all()) {
    out << entry << '\n';
  }
  return kDone;
}

}  // namespace pistra::cli
