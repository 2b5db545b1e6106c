#include "jobs/drawjob.h"

#include "cylinder/build.h"
#include "data/leaders.h"
#include "partnum/partnum.h"

namespace pistra::jobs {

namespace {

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

}  // namespace

Settings DrawSettings(const DataFolder& data, const DrawOptions& options) {
  Settings settings = data.Exists("SETTINGS.DAT") ? ReadSettings(data) : Settings{};
  if (options.units) settings.units = *options.units;
  if (options.dxfDims) settings.dxfDims = *options.dxfDims;
  if (options.autoText) settings.autoText = true;
  if (options.manualTextSize) {
    settings.autoText = false;
    settings.manualTextSize = *options.manualTextSize;
  }
  return settings;
}

Drawer::Drawer(const std::filesystem::path& dataFolder) : ctx_(dataFolder) {}

Drawer::Drawer(std::shared_ptr<const Catalog> catalog) : ctx_(std::move(catalog)) {}

void Drawer::UseSettings(const Settings& settings) {
  settings_ = settings;
  ApplySettings(settings_, ctx_.ItemList);
}

TypedCheck Drawer::Check(const std::string& partNumber) {
  if (!options_) options_ = LoadOptionCodes(ctx_.data);
  return CheckTypedPartNumber(ctx_, *options_, partNumber);
}

std::string Drawer::ErrorText(int code) const {
  return ErrorMessage(ctx_.data, code);
}

void Drawer::Build(const std::string& partNumber, const TypedCheck& checked, StrokeChoice stroke) {
  // Each drawing starts from the settings alone, whatever was drawn before it.
  ApplySettings(settings_, ctx_.ItemList);
  tcyl& job = ctx_.request;
  job = tcyl{};
  job.partNumber = partNumber;
  job.title = partNumber;
  job.partKind = checked.drawMode;
  job.optionFlags = checked.optionFlags;
  SetStroke(job, stroke);
  ClearDrawing(ctx_.ItemList);
  pistra::Build(ctx_, job);
}

std::vector<OutputFormat> CoreFormats() {
  std::vector<OutputFormat> formats;
  for (DxfFormat f : {DxfFormat::Minimal, DxfFormat::Cad}) {
    formats.push_back({f == DxfFormat::Minimal ? "dxf" : "dxf-cad",
                       f == DxfFormat::Minimal ? "dxf" : "cad.dxf",
                       [f](const itemlist& drawing, const Settings&, const PictureSize&) {
                         return DxfFile(drawing, f);
                       }});
  }
  return formats;
}

const OutputFormat* FindFormat(const std::vector<OutputFormat>& formats, std::string_view name) {
  for (const OutputFormat& f : formats) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

}  // namespace pistra::jobs
