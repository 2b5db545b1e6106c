/*
 * Makes the table of output formats, each entry a name, a file extension and a function that turns
 * a finished Drawer into the bytes of a file. The functions take title, settings and caches from
 * the drawer, hand them to the renderer and throw OutputError when no bytes come back. For PDF
 * output they also lend the renderer a callback that builds the drawing anew at another text
 * height, and date the finished bytes by the drawer's revision.
 */
#include "jobs/pictures.h"

#include "data/errors.h"
#include "data/revision.h"
#include "render/datasheet.h"
#include "render/picture.h"
#include "render/png.h"
#include "sizing/answer.h"

namespace pistra::jobs {

namespace {

// The datasheet's forces, air and buckling, in the drawing's units.
std::vector<std::string> SizingLines(const Drawer& drawer) {
  const tcyl& job = drawer.Request();
  return sizing::DatasheetLines(drawer.data(), job.partNumber, job.optionFlags,
                                drawer.drawing().units == 1 ? sizing::Units::Millimetres
                                                            : sizing::Units::Inches);
}

}  // namespace

std::vector<OutputFormat> PictureFormats() {
  std::vector<OutputFormat> formats;
  const struct {
    const char* name;
    PictureFormat format;
  } kinds[] = {
      {"png", PictureFormat::Png}, {"svg", PictureFormat::Svg}, {"pdf", PictureFormat::Pdf}};
  for (const auto& k : kinds) {
    // Copied so that the function, which outlives this loop and the local table, captures the
    // value and no reference into it.
    const PictureFormat format = k.format;
    formats.push_back(
        {k.name, k.name,
         [format](const Drawer& drawer, const PictureSize& size) {
           // Refused before any drawing work; a PDF must pass too, though it goes on a paper.
           if (!PictureSizeAllowed(size.width, size.height)) {
             throw OutputError("", "picture size must be between 1 and 20000 pixels");
           }
           // The style holds this title's address, so it has to live until RenderPicture returns.
           const TitleBlock title = drawer.Title();
           PictureStyle style{size.background, &title,
                              format == PictureFormat::Pdf ? size.paper : Paper::Fit, {}};
           // What the drawer keeps from one picture to the next: texts measured, PNG buffers.
           style.widths = &drawer.TextWidthCache();
           if (format == PictureFormat::Png) {
             // A reference, so buffers made here stay with the drawer for its next PNG. The
             // pointer is untyped: the cast below holds only while nothing but PngBuffers is ever
             // stored in it, and make_shared keeps the right destructor.
             std::shared_ptr<void>& scratch = drawer.PictureScratch();
             if (!scratch) scratch = std::make_shared<PngBuffers>();
             style.pngBuffers = static_cast<PngBuffers*>(scratch.get());
           }
           // On paper the texts are sized for the sheet: the drawing is built again with
           // the text height the scale asks for.
           std::unique_ptr<Drawer> paper;
           if (format == PictureFormat::Pdf) {
             // The list returned belongs to `paper`, declared outside the callback so that it
             // survives the call. Each further call replaces that drawer, which ends the life of
             // the list returned before; null means no drawing was built at that height.
             style.rebuild = [&drawer, &paper](double height) -> const itemlist* {
               paper = drawer.WithTextHeight(height);
               return paper ? &paper->drawing() : nullptr;
             };
           }
           std::string bytes = RenderPicture(drawer.drawing(), format, size.width, size.height,
                                             drawer.settings().showDimensions, style);
           if (bytes.empty()) throw OutputError("", "the picture could not be drawn");
           if (format == PictureFormat::Pdf) DatePdfByRevision(bytes, drawer.Revision());
           return bytes;
         }});
  }
  // The datasheet: the drawing on paper with the part in words, its accessories and the
  // ordering text.
  formats.push_back({"datasheet", "datasheet.pdf", [](const Drawer& drawer, const PictureSize& size) {
                       Datasheet sheet;
                       // Set first, since the words are taken from it. Words and sizing are filled
                       // for part kind 'M' alone and stay empty for other kinds.
                       sheet.title = drawer.Title();
                       const tcyl& job = drawer.Request();
                       if (job.partKind == 'M') sheet.words = sheet.title.description;
                       sheet.accessories = drawer.FittingAccessories();
                       if (job.partKind == 'M') sheet.sizing = SizingLines(drawer);
                       sheet.ordering = drawer.OrderLines();
                       // Texts sized for the sheet, as on a PDF drawing.
                       std::unique_ptr<Drawer> paper;
                       const auto rebuild = [&drawer, &paper](double height) -> const itemlist* {
                         paper = drawer.WithTextHeight(height);
                         return paper ? &paper->drawing() : nullptr;
                       };
                       // Only the paper of the size asked for is used here, so width and height
                       // are neither checked nor needed.
                       std::string bytes = RenderDatasheet(drawer.drawing(), sheet, size.paper,
                                                           drawer.settings().showDimensions,
                                                           rebuild);
                       if (bytes.empty()) throw OutputError("", "the datasheet could not be drawn");
                       DatePdfByRevision(bytes, drawer.Revision());
                       return bytes;
                     }});
  return formats;
}

std::vector<OutputFormat> AllFormats() {
  std::vector<OutputFormat> formats = CoreFormats();
  // The temporary list lives until the loop ends, so its entries can be moved out.
  for (OutputFormat& f : PictureFormats())
    formats.push_back(std::move(f));
  return formats;
}

}  // namespace pistra::jobs
