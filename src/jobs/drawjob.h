#pragma once
// One drawing job, the same for every program that draws without the window: read the
// settings, check the part number as the part-number dialog does, build the drawing, and make
// its files as bytes in memory. pistra-cli's draw and batch, the benchmarks and a server all
// go through here, so each draws alike.
//
// A Drawer keeps one working context and may draw any number of part numbers one after the
// other; several Drawers on several threads may share one loaded catalogue.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cylinder/check.h"
#include "cylinder/context.h"
#include "data/catalog.h"
#include "data/revision.h"
#include "data/settings.h"
#include "drawing/dxf.h"
#include "drawing/paper.h"
#include "drawing/textwidths.h"
#include "drawing/titleblock.h"

namespace pistra::jobs {

enum class StrokeChoice { Initial, Retracted, Mid, Full };

// What the command line may say over SETTINGS.DAT.
struct DrawOptions {
  StrokeChoice stroke = StrokeChoice::Initial;
  std::optional<int> units;  // 0 inches, 1 millimetres
  std::optional<bool> dxfDims;
  std::optional<double> manualTextSize;  // set: manual text of this size
  bool autoText = false;                 // true: automatic text whatever the settings say
  std::string language = "en";           // of the documents' fixed words (Drawer::UseLanguage)
};

// SETTINGS.DAT of the data folder (the defaults without one) with `options` laid over it.
Settings DrawSettings(const DataFolder& data, const DrawOptions& options);

class Drawer {
 public:
  // Follows the data folder on disk, as a single command does.
  explicit Drawer(const std::filesystem::path& dataFolder);
  // Draws from one loaded catalogue, which other Drawers may share.
  explicit Drawer(std::shared_ptr<const Catalog> catalog);

  Context& context() { return ctx_; }
  const DataFolder& data() const { return ctx_.data; }
  // The request of the drawing built last.
  const tcyl& Request() const { return ctx_.request; }
  const itemlist& drawing() const { return ctx_.ItemList; }

  // The settings every following drawing is built with.
  void UseSettings(const Settings& settings);
  // The language of the fixed words of the title block and datasheet that follow ("en",
  // "de", "fr", "es"; see drawing/titlewords.h).
  void UseLanguage(std::string language) { language_ = std::move(language); }
  const Settings& settings() const { return settings_; }

  // The dialog's check of a typed part number. The option list is read at the first check.
  TypedCheck Check(const std::string& partNumber);
  // The text of a refusal, as the dialog shows it.
  std::string ErrorText(int code) const;

  // Builds an accepted part number into drawing(): fills the request as the window does,
  // empties the drawing and builds. DataError when the catalogue lacks what it needs.
  void Build(const std::string& partNumber, const TypedCheck& checked, StrokeChoice stroke);

  // A drawer of its own with the drawing built last built again, its texts `textHeight`
  // drawing units high whatever the settings say (paper sizes texts for the sheet); null
  // before any build.
  std::unique_ptr<Drawer> WithTextHeight(double textHeight) const;

  // The extents of texts this drawer's pictures have measured, kept from one picture to the
  // next (each thread draws with a drawer of its own).
  TextWidths& TextWidthCache() const { return textWidths_; }
  // A slot for what this drawer's pictures reuse from one to the next (the PNG's buffers):
  // the picture formats keep it, the drawer only holds it.
  std::shared_ptr<void>& PictureScratch() const { return pictureScratch_; }

  // The title block of the drawing built last: its part number, the part in words (the
  // explanation of a cylinder, an accessory's description from vacc.DAT), its units, the
  // rod's position, the maker and name of the catalogue (the first two lines of order.dat)
  // and the catalogue's revision. The scale is left to the page that places the drawing.
  TitleBlock Title() const;
  // The revision of the catalogue the drawing is built from.
  CatalogRevision Revision() const;
  // The accessories that fit the cylinder built last, as `pistra-cli accessories` lists them
  // but without the entry that draws the cylinder again; none for an accessory.
  std::vector<std::string> FittingAccessories() const;
  // The lines of order.dat; none when the catalogue has no such file.
  std::vector<std::string> OrderLines() const;

 private:
  Context ctx_;
  Settings settings_;
  std::optional<OptionCodes> options_;
  std::string language_ = "en";
  // What the drawing built last was built from.
  struct Built {
    std::string partNumber;
    StrokeChoice stroke;
  };
  std::optional<Built> built_;
  mutable TextWidths textWidths_;
  mutable std::shared_ptr<void> pictureScratch_;
};

// A kind of file a finished drawing can be written as. The command line's draw and batch
// take theirs from a list of these, so another kind of output is one more entry.
struct PictureSize {
  int width = 1600, height = 1000;
  // Documents are dark lines on white; black is the screen's own look.
  Background background = Background::White;
  Paper paper = Paper::Auto;  // of a PDF page and the sheet of a CAD DXF
};
struct OutputFormat {
  std::string name;       // as --formats names it: "dxf", "png", ...
  std::string extension;  // of the file name, without the dot
  // The bytes of the file of the drawing the drawer built last; raises OutputError (with an
  // empty path, the caller names the file) when they cannot be made.
  std::function<std::string(const Drawer& drawer, const PictureSize& size)> make;
};

// The formats of the core: "dxf" (entities only) and "dxf-cad" (the CAD-ready DXF).
std::vector<OutputFormat> CoreFormats();

// The format of that name in the list, or nullptr.
const OutputFormat* FindFormat(const std::vector<OutputFormat>& formats, std::string_view name);

}  // namespace pistra::jobs
