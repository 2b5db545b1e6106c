// The only file of the server that calls the core's checks and builders. Every call works on
// a Context of its own over the one shared, read-only catalogue.

#include "server/jobs.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <iostream>
#include <sstream>

#include "accessories/acclists.h"
#include "cylinder/build.h"
#include "cylinder/check.h"
#include "cylinder/context.h"
#include "data/catalog.h"
#include "data/cylinfo.h"
#include "data/errors.h"
#include "data/leaders.h"
#include "data/revision.h"
#include "data/settings.h"
#include "drawing/dxf.h"
#include "jobs/drawjob.h"
#include "jobs/pictures.h"
#include "model/model.h"
#include "partnum/refusal.h"

namespace pistra::server {

namespace {

// Messages of a build (a trim that ran out of cut points) go to the log, one line each.
class LogNotifier : public Notifier {
 public:
  void Message(std::string_view text) override {
    std::cerr << ("pistra-server: " + std::string(text) + "\n") << std::flush;
  }
};

struct Checked {
  int code = 0;
  char drawMode = 'M';
  int optionFlags = 0;
};

// The check of a typed part number, the one the part-number dialog and pistra-cli run.
Checked CheckIn(Context& ctx, const OptionCodes& optionList, std::string_view partNumber) {
  const TypedCheck typed = CheckTypedPartNumber(ctx, optionList, partNumber);
  return Checked{typed.code, typed.drawMode, typed.optionFlags};
}

Refusal RefusalOf(const Context& ctx, const OptionCodes& optionList, std::string_view partNumber,
                  const Checked& checked) {
  return Refusal{checked.code, ErrorMessage(ctx.data, checked.code),
                 RefusalDetail(checked.code, partNumber, optionList, checked.optionFlags)};
}

bool Holds(const Catalog& catalog, const char* name) {
  const auto* file = catalog.Find(name);
  return file != nullptr && (*file)->ok();
}

pistra::jobs::StrokeChoice JobStroke(Stroke choice) {
  switch (choice) {
    case Stroke::Retracted:
      return pistra::jobs::StrokeChoice::Retracted;
    case Stroke::Mid:
      return pistra::jobs::StrokeChoice::Mid;
    case Stroke::Full:
      return pistra::jobs::StrokeChoice::Full;
    case Stroke::Initial:
      break;
  }
  return pistra::jobs::StrokeChoice::Initial;
}

// The drawing job's name of the file kind asked for.
std::string FormatName(const DrawingParams& params) {
  switch (params.format) {
    case Format::Dxf:
      return params.dxfFormat == DxfFormat::Cad ? "dxf-cad" : "dxf";
    case Format::Svg:
      return "svg";
    case Format::Png:
      return "png";
    case Format::Step:
      return "step";
    case Format::Stl:
      return "stl";
    case Format::Glb:
      return "glb";
    case Format::Datasheet:
      return "datasheet";
    case Format::Pdf:
      break;
  }
  return "pdf";
}

// A PDF records when it was made. The server's drawings depend on the catalogue alone, so
// the date becomes that of the catalogue's newest file: the same bytes for the same drawing,
// whenever it is asked for. The date keeps its length, so the file's offsets stay right.
void DateLikeTheCatalogue(std::string& pdf, std::time_t catalogueTime) {
  const std::string key = "/CreationDate (D:";
  const std::size_t at = pdf.find(key);
  if (at == std::string::npos) return;
  const std::size_t from = at + key.size();
  const std::size_t end = pdf.find(')', from);
  std::tm utc{};
  gmtime_r(&catalogueTime, &utc);
  char date[32];
  std::strftime(date, sizeof date, "%Y%m%d%H%M%SZ", &utc);
  if (end == std::string::npos || end - from != std::strlen(date)) return;
  pdf.replace(from, end - from, date);
}

void Mix(std::uint64_t& hash, std::string_view bytes) {
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  hash ^= 0xFF;  // a field separator no text can forge
  hash *= 1099511628211ULL;
}

}  // namespace

Jobs::Jobs(std::filesystem::path dataFolder, std::chrono::milliseconds refresh)
    : source_(std::make_shared<CatalogSource>(std::move(dataFolder),
                                              CatalogSource::Vanished::KeepsLastRead)),
      refresh_(refresh) {}

Jobs::~Jobs() = default;

// Looking at every file of the catalogue for every request would cost more than many a
// drawing: the snapshot is looked at again once `refresh_` has passed.
Snapshot Jobs::Current() const {
  const std::lock_guard lock(mutex_);
  const auto now = std::chrono::steady_clock::now();
  if (current_.catalog && now - checked_ < refresh_) return current_;
  checked_ = now;
  std::shared_ptr<const Catalog> catalog = source_->Current();
  if (catalog == current_.catalog) return current_;

  // Every file by name and identity: a file replaced by renaming another into place changes
  // its inode even when size and time agree.
  std::uint64_t hash = 14695981039346656037ULL;
  Mix(hash, catalog->folder().string());
  long long newest = 0;
  for (const std::string& name : Catalog::FileNames()) {
    const auto* file = catalog->Find(name);
    if (file == nullptr) continue;
    const FileIdentity& id = (*file)->identity();
    std::ostringstream text;
    text << name << ' ' << id.present << ' ' << id.device << ' ' << id.inode << ' ' << id.size
         << ' ' << id.modifiedSec << '.' << id.modifiedNsec << ' ' << id.changedSec << '.'
         << id.changedNsec;
    Mix(hash, text.str());
    newest = std::max(newest, id.modifiedSec);
  }
  std::ostringstream hex;
  hex << std::hex << hash;
  std::string revision = RevisionOf(*catalog).text();
  current_ = Snapshot{std::move(catalog), hex.str(), newest, std::move(revision)};
  return current_;
}

void Jobs::Verify() const {
  const DataFolder data(Current().catalog);
  // In the order a check reads them, so that the first one missing is the one pistra-cli
  // names.
  for (const char* name : {"optcdes.dat", "CYLINFO1.DAT", "erLEADER.DAT", "FINAL.QZW"}) {
    (void)data.Open(name);
  }
}

std::vector<std::pair<std::string, std::string>> Jobs::KeptFiles() const {
  (void)Current();  // looks at the folder again when it is time to
  std::vector<std::pair<std::string, std::string>> kept;
  for (const CatalogSource::KeptFile& file : source_->KeptFiles())
    kept.emplace_back(file.name, file.reason);
  return kept;
}

bool Jobs::Ready() const {
  try {
    Verify();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

CheckResult Jobs::Check(std::string_view partNumber) const {
  Context ctx(Current().catalog);
  LogNotifier notifier;
  ctx.SetNotifier(&notifier);
  const OptionCodes optionList = LoadOptionCodes(ctx.data);
  CheckResult result;
  result.partNumber = std::string(partNumber);
  const Checked checked = CheckIn(ctx, optionList, partNumber);
  if (checked.code != 0) {
    result.refusal = RefusalOf(ctx, optionList, partNumber, checked);
    return result;
  }
  result.accessory = checked.drawMode == 'X';
  if (!result.accessory) result.explained = Explain(partNumber, optionList);
  return result;
}

// The desktop program's Part Number sequence, as `pistra-cli draw` runs it: settings, check,
// fill the request, empty the drawing, build; then the output.
DrawingResult Jobs::Draw(const Snapshot& snapshot, const DrawingParams& params) const {
  pistra::jobs::Drawer drawer(snapshot.catalog);
  LogNotifier notifier;
  drawer.context().SetNotifier(&notifier);
  pistra::jobs::DrawOptions options;
  options.units = params.units;
  options.dxfDims = params.dims;
  Settings settings = pistra::jobs::DrawSettings(drawer.context().data, options);
  if (params.dims) settings.showDimensions = *params.dims;
  drawer.UseSettings(settings);
  drawer.UseLanguage(params.lang);

  DrawingResult result;
  result.check.partNumber = params.partNumber;
  const TypedCheck checked = drawer.Check(params.partNumber);
  if (checked.code != 0) {
    result.check.refusal =
        Refusal{checked.code, drawer.ErrorText(checked.code),
                RefusalDetail(checked.code, params.partNumber,
                              LoadOptionCodes(drawer.context().data), checked.optionFlags)};
    return result;
  }
  result.check.accessory = checked.drawMode == 'X';
  drawer.Build(params.partNumber, checked, JobStroke(params.stroke));
  result.units = drawer.drawing().units;

  if (params.format == Format::Step || params.format == Format::Stl ||
      params.format == Format::Glb) {
    Context& ctx = drawer.context();
    const PartModel model(ctx, ctx.request);
    // STL carries no unit: millimetres, unless inches were asked for by name.
    const auto stlUnit = params.units == 0 ? PartModel::StlUnit::Inches
                                           : PartModel::StlUnit::Millimetres;
    result.bytes = params.format == Format::Step  ? model.Step()
                   : params.format == Format::Glb ? model.Glb()
                                                  : model.Stl(stlUnit);
    return result;
  }
  static const std::vector<pistra::jobs::OutputFormat> formats = pistra::jobs::AllFormats();
  const pistra::jobs::OutputFormat* format = pistra::jobs::FindFormat(formats, FormatName(params));
  if (format == nullptr) throw OutputError("drawing", "no such format");
  result.bytes =
      format->make(drawer, {params.width, params.height, params.background, params.paper});
  if (result.bytes.empty()) throw OutputError("drawing", "the drawing could not be made");
  if (params.format == Format::Pdf || params.format == Format::Datasheet) {
    DateLikeTheCatalogue(result.bytes, static_cast<std::time_t>(snapshot.newest));
  }
  return result;
}

AccessoriesResult Jobs::Accessories(const std::optional<std::string>& partNumber) const {
  Context ctx(Current().catalog);
  AccessoryLists lists(LoadAccessoryList(ctx.data, "ALL"));
  AccessoriesResult result;
  if (partNumber) {
    const OptionCodes optionList = LoadOptionCodes(ctx.data);
    const Checked checked = CheckIn(ctx, optionList, *partNumber);
    if (checked.code != 0) {
      result.refusal = RefusalOf(ctx, optionList, *partNumber, checked);
      return result;
    }
    if (checked.drawMode != 'M') {
      result.notACylinder = true;
      return result;
    }
    LoadCylinder(ctx.data, ctx.CylInfo, *partNumber, checked.optionFlags, &lists);
  }
  result.entries = partNumber ? lists.thisCylinder() : lists.all();
  return result;
}

std::vector<std::string> Jobs::OrderLines() const {
  const Snapshot snapshot = Current();
  const DataFolder data(snapshot.catalog);
  std::vector<std::string> lines;
  if (!Holds(*snapshot.catalog, "order.dat")) return lines;
  TextFile file = data.Open("order.dat");
  while (!file.Eof())
    lines.push_back(file.ReadLine());
  return lines;
}

OptionCodes Jobs::OptionList() const {
  return LoadOptionCodes(DataFolder(Current().catalog));
}

}  // namespace pistra::server
