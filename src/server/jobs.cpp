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
#include "drawing/textwidths.h"
#include "jobs/drawjob.h"
#include "jobs/loadcheck.h"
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

// The text extents a thread's pictures have measured, kept from one request's drawer to the
// next: measuring a text takes the font engine's process-wide lock, which the builders would
// otherwise fight over for every title block row and dimension value of every picture. One
// set per thread, so threads share nothing; forgotten when the catalogue changes.
struct ThreadTextWidths {
  std::string version;  // of the catalogue they were measured for
  TextWidths widths;
};
thread_local ThreadTextWidths tTextWidths;

// Lends the thread's text extents to `drawer` for one drawing, and takes them back after it.
class LentTextWidths {
 public:
  LentTextWidths(const pistra::jobs::Drawer& drawer, const std::string& version)
      : drawer_(drawer) {
    if (tTextWidths.version != version) {
      tTextWidths.widths = TextWidths();
      tTextWidths.version = version;
    }
    std::swap(drawer_.TextWidthCache(), tTextWidths.widths);
  }
  ~LentTextWidths() { std::swap(drawer_.TextWidthCache(), tTextWidths.widths); }
  LentTextWidths(const LentTextWidths&) = delete;
  LentTextWidths& operator=(const LentTextWidths&) = delete;

 private:
  const pistra::jobs::Drawer& drawer_;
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

void Mix(std::uint64_t& hash, std::string_view bytes) {
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  hash ^= 0xFF;  // a field separator no text can forge
  hash *= 1099511628211ULL;
}

Snapshot SnapshotOf(std::shared_ptr<const Catalog> catalog) {
  // Every file by name and bytes, as the catalogue's revision is made: two replicas of the
  // same catalogue, wherever and whenever it was copied, tag their answers alike.
  std::uint64_t hash = 14695981039346656037ULL;
  for (const std::string& name : Catalog::FileNames()) {
    const auto* file = catalog->Find(name);
    const bool read = file != nullptr && (*file)->ok();
    Mix(hash, name + (read ? " " + std::to_string((*file)->contentHash()) : std::string(" -")));
  }
  std::ostringstream hex;
  hex << std::hex << hash;
  const CatalogRevision revision = RevisionOf(*catalog);
  return Snapshot{std::move(catalog), hex.str(), revision.seconds(), revision.text()};
}

void Log(const std::string& text) {
  std::cerr << ("pistra-server: " + text + "\n") << std::flush;
}

}  // namespace

Jobs::Jobs(std::filesystem::path dataFolder, std::chrono::milliseconds refresh)
    : source_(std::make_shared<CatalogSource>(std::move(dataFolder),
                                              CatalogSource::Vanished::KeepsLastRead)),
      refresh_(refresh) {}

Jobs::~Jobs() = default;

// Looking at every file of the catalogue for every request would cost more than many a
// drawing: the folder is looked at again once `refresh_` has passed.
//
// A changed catalogue is checked as one loaded at the start is before it is served. A broken
// one is not switched to while a good one is served: the good one is kept, and readiness,
// the metrics and the log say so. Without any good one the server serves what there is and
// is not ready.
Snapshot Jobs::Current() const {
  const std::lock_guard lock(mutex_);
  const auto now = std::chrono::steady_clock::now();
  if (seen_ && now - checked_ < refresh_) return current_;
  checked_ = now;
  std::shared_ptr<const Catalog> catalog = source_->Current();
  if (catalog == seen_) return current_;
  const bool first = seen_ == nullptr;
  seen_ = catalog;
  std::optional<DataError> fault;
  try {
    pistra::jobs::CheckCatalogueDraws(catalog);
  } catch (const DataError& error) {
    fault = error;
  }
  const std::string folder = catalog->folder().string();
  if (fault && good_) {
    ++refused_;
    fault_ = fault;
    Log("the catalogue in " + folder + " is broken (" + fault->what() +
        "): still serving the last good catalogue " + current_.revision);
    return current_;
  }
  current_ = SnapshotOf(std::move(catalog));
  if (fault && !first) {  // at the start the program itself reports it and ends
    ++refused_;
    Log("the catalogue in " + folder + " is broken (" + fault->what() +
        "): no good catalogue to serve, not ready");
  } else if (!first) {
    Log("serving the catalogue " + current_.revision + (good_ ? "" : ", ready again") +
        (fault_ && good_ ? " in place of the kept one" : ""));
  }
  good_ = !fault;
  fault_ = fault;
  return current_;
}

void Jobs::Verify() const {
  (void)Current();
  const std::lock_guard lock(mutex_);
  if (!good_ && fault_) throw *fault_;
}

std::vector<std::pair<std::string, std::string>> Jobs::KeptFiles() const {
  (void)Current();  // looks at the folder again when it is time to
  std::vector<std::pair<std::string, std::string>> kept;
  for (const CatalogSource::KeptFile& file : source_->KeptFiles())
    kept.emplace_back(file.name, file.reason);
  const std::lock_guard lock(mutex_);
  if (good_ && fault_) {
    kept.emplace_back(fault_->file(), "the catalogue's files are broken (" +
                                          std::string(fault_->what()) +
                                          "): serving the last good catalogue " +
                                          current_.revision);
  }
  return kept;
}

std::string Jobs::MetricsText() const {
  (void)Current();
  const std::lock_guard lock(mutex_);
  std::ostringstream text;
  text << "# HELP pistra_catalogue_ready Whether a catalogue that passed its checks is served.\n"
       << "# TYPE pistra_catalogue_ready gauge\n"
       << "pistra_catalogue_ready " << (good_ ? 1 : 0) << '\n'
       << "# HELP pistra_catalogue_kept Whether the last good catalogue is served because the "
          "files on disk are broken.\n"
       << "# TYPE pistra_catalogue_kept gauge\n"
       << "pistra_catalogue_kept " << (good_ && fault_ ? 1 : 0) << '\n'
       << "# HELP pistra_catalogue_refused_total Changed catalogues that failed their checks.\n"
       << "# TYPE pistra_catalogue_refused_total counter\n"
       << "pistra_catalogue_refused_total " << refused_ << '\n';
  return text.str();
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
  const LentTextWidths lent(drawer, snapshot.version);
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
