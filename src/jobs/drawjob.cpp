/*
 * Builds a drawing from a checked part number and derives its title block, fitting accessories and
 * output files from the result. UseSettings comes first, then Check, whose outcome Build takes
 * over into the request. Build leaves request and drawing in ctx_, where Title, FittingAccessories
 * and the formats read them, so those describe the last build. What it was built from is kept in
 * built_, which lets WithTextHeight repeat it in a separate Drawer.
 */
#include "jobs/drawjob.h"

#include "accessories/acclists.h"
#include "cylinder/build.h"
#include "data/cylinfo.h"
#include "data/leaders.h"
#include "data/errors.h"
#include "data/revision.h"
#include "drawing/layout.h"
#include "drawing/titlewords.h"
#include "partnum/explain.h"
#include "partnum/partnum.h"

namespace pistra::jobs {

namespace {

// Encodes the choice in two fields that Title reads back: strokePos 0 is retracted, strokePos 1 is
// mid stroke with midStroke 1 and full stroke with midStroke 0. Initial derives the position from
// the part number, so that must be in the request already.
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
  // Handled after autoText, so a manual size wins when both options are given.
  if (options.manualTextSize) {
    settings.autoText = false;
    settings.manualTextSize = *options.manualTextSize;
  }
  return settings;
}

Drawer::Drawer(const std::filesystem::path& dataFolder) : ctx_(dataFolder) {}

Drawer::Drawer(std::shared_ptr<const Catalog> catalog) : ctx_(std::move(catalog)) {}

// The copy is kept because Build applies it again before each drawing; the call here makes the
// context match at once.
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
  // Clears what the previous job left, such as a midStroke of 1, which SetStroke does not touch
  // for Initial and Retracted.
  job = tcyl{};
  job.partNumber = partNumber;
  job.title = partNumber;
  job.partKind = checked.drawMode;
  job.optionFlags = checked.optionFlags;
  SetStroke(job, stroke);
  ClearDrawing(ctx_.ItemList);
  // Emptied before the build and set again only after it. If the build throws, built_ stays empty
  // and WithTextHeight returns null instead of repeating a drawing that was not finished.
  built_.reset();
  pistra::Build(ctx_, job);
  built_ = Built{partNumber, stroke};
}

// Works on a second Drawer over the same catalogue, so this one's drawing, request and settings
// stay as they are. Null also comes back when the repeated check refuses the part number.
std::unique_ptr<Drawer> Drawer::WithTextHeight(double textHeight) const {
  if (!built_) return nullptr;
  auto drawer = std::make_unique<Drawer>(ctx_.data.Catalogue());
  Settings settings = settings_;
  // Automatic text has to be off for the manual size to be the one in force.
  settings.autoText = false;
  settings.manualTextSize = textHeight;
  drawer->UseSettings(settings);
  // The check readies the context for the build (an accessory's record among other things).
  const TypedCheck checked = drawer->Check(built_->partNumber);
  if (checked.code != 0) return nullptr;
  drawer->Build(built_->partNumber, checked, built_->stroke);
  // Texts sized for a sheet grow beside the views: notes placed for the screen's proportions
  // would run into each other there.
  ClearLeaderNotes(drawer->ctx_.ItemList);
  return drawer;
}

// The longest maker's or catalogue's name the title block takes from order.dat.
constexpr std::size_t kTitleLineLimit = 200;

TitleBlock Drawer::Title() const {
  const tcyl& job = ctx_.request;
  TitleBlock block;
  block.partNumber = job.partNumber;
  if (job.partKind == 'M') {
    // A const method cannot fill options_, so without an earlier Check the codes are loaded for
    // this call alone.
    const OptionCodes codes = options_ ? *options_ : LoadOptionCodes(ctx_.data);
    block.description = ExplainLines(Explain(job.partNumber, codes));
    block.rodPosition = WordIn(language_, job.strokePos == 0   ? TitleWord::RodRetracted
                                          : job.midStroke != 0 ? TitleWord::RodAtMidStroke
                                                               : TitleWord::RodAtFullStroke);
  } else {
    for (const std::string& entry : LoadAccessoryList(ctx_.data, "ALL")) {
      if (SelectedPartNumber(entry) != job.partNumber) continue;
      // The description is what follows the first blank: an entry "X1 ROD EYE" gives "ROD EYE". An
      // entry without a blank, or a part number not in the list, leaves the description empty.
      const std::size_t blank = entry.find(' ');
      if (blank != std::string::npos) block.description.push_back(entry.substr(blank + 1));
      break;
    }
  }
  block.units = WordIn(language_, ctx_.ItemList.units == 0 ? TitleWord::InchesNote
                                                            : TitleWord::MillimetresNote);
  block.language = language_;
  if (ctx_.data.Exists("order.dat")) {
    TextFile order = ctx_.data.Open("order.dat");
    // The title block fits these lines into its box; a line far longer than any box holds
    // is a damaged file, refused at its line as an out-of-reach number is.
    const auto titleLine = [&order]() {
      const int at = order.Line();
      std::string line = order.ReadLine();
      // A line of 200 characters still passes, one of 201 throws.
      if (line.size() > kTitleLineLimit) {
        throw DataError("order.dat", at,
                        "the title block's line of " + std::to_string(line.size()) +
                            " characters is longer than " + std::to_string(kTitleLineLimit) +
                            ": " + Excerpt(line));
      }
      return line;
    };
    // The end is tested before each read, so a file of one line gives a maker and leaves the
    // catalogue empty, a row the layout then leaves out.
    if (!order.Eof()) block.maker = titleLine();
    if (!order.Eof()) block.catalogue = titleLine();
  }
  // Covers a missing order.dat as well as an empty first line.
  if (block.maker.empty()) block.maker = "Brevik Actuator";
  block.revision = Revision().text();
  return block;
}

CatalogRevision Drawer::Revision() const {
  return RevisionOf(*ctx_.data.Catalogue());
}

std::vector<std::string> Drawer::FittingAccessories() const {
  const tcyl& job = ctx_.request;
  if (job.partKind != 'M') return {};
  // The lists start from all accessories and are handed to LoadCylinder; thisCylinder() is read
  // only after that call, for the cylinder of the current request.
  AccessoryLists lists(LoadAccessoryList(ctx_.data, "ALL"));
  rlod record;  // the drawing's own record stays as the build left it
  LoadCylinder(ctx_.data, record, job.partNumber, job.optionFlags, &lists);
  std::vector<std::string> fitting;
  for (const std::string& entry : lists.thisCylinder()) {
    if (SelectedPartNumber(entry) != job.partNumber) fitting.push_back(entry);
  }
  return fitting;
}

// Returns the whole file, without the length limit Title puts on the first two lines.
std::vector<std::string> Drawer::OrderLines() const {
  std::vector<std::string> lines;
  if (!ctx_.data.Exists("order.dat")) return lines;
  TextFile file = ctx_.data.Open("order.dat");
  while (!file.Eof())
    lines.push_back(file.ReadLine());
  return lines;
}

std::vector<OutputFormat> CoreFormats() {
  std::vector<OutputFormat> formats;
  for (DxfFormat f : {DxfFormat::Minimal, DxfFormat::Cad}) {
    formats.push_back({f == DxfFormat::Minimal ? "dxf" : "dxf-cad",
                       f == DxfFormat::Minimal ? "dxf" : "cad.dxf",
                       [f](const Drawer& drawer, const PictureSize& size) {
                         if (f == DxfFormat::Minimal) return DxfFile(drawer.drawing(), f);
                         const TitleBlock title = drawer.Title();
                         return DxfFile(drawer.drawing(), f, &title, size.paper);
                       }});
  }
  return formats;
}

// The name must match exactly, case included. The pointer leads into the caller's list and is
// valid only while that list lives and is not reallocated, so do not keep one from a temporary
// list.
const OutputFormat* FindFormat(const std::vector<OutputFormat>& formats, std::string_view name) {
  for (const OutputFormat& f : formats) {
    if (f.name == name) return &f;
  }
  return nullptr;
}

}  // namespace pistra::jobs
