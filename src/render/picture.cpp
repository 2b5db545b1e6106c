#include "render/picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "data/errors.h"
#include "data/outfile.h"
#include "drawing/view.h"
#include "render/canvas_painter.h"
#include "render/canvas_svg.h"
#include "render/fonts.h"
#include "render/png.h"
#include "render/render.h"
#include "render/sheet.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <stdexcept>

namespace pistra {

namespace {

// Pictures are laid out at the resolution of a common screen; PDF pages print finer.
constexpr int kScreenDpi = 96;
constexpr int kPdfDpi = 600;
constexpr double kInchesPerMetre = 39.37007874;

constexpr const char* kNotPrepared =
    "pictures are drawn off the main thread before the program prepared them: "
    "PreparePictures must run on the main thread before any other thread draws one";

// The thread the process started on: Qt's main thread, where its application object is made.
bool OnMainThread() {
  return ::gettid() == ::getpid();
}

// Set, once and for good, when PreparePictures has finished on the main thread: the
// application object is whole and the font database loaded. Read with acquire so that a
// worker which sees it also sees everything the preparation wrote.
std::atomic<bool>& Prepared() {
  static std::atomic<bool> prepared{false};
  return prepared;
}

// Fonts and painters need a GUI application object. A headless caller (pistra-cli,
// pistra-server) has none and gets one on the offscreen platform for the rest of the run,
// with the drawing font's folder for its fonts (a desktop program keeps the desktop's).
void MakeGuiApplication() {
  if (QCoreApplication::instance()) return;
  UseDrawingFontsOnly(DrawingFontFolder());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    // Without a session (a batch job, CI) Qt would complain on every run; a private folder
    // of our own stands in for the runtime folder a desktop session provides.
    const QByteArray dir = QDir::tempPath().toUtf8() + "/pistra-runtime-" +
                           QByteArray::number(static_cast<qulonglong>(::getuid()));
    if (::mkdir(dir.constData(), 0700) == 0 || errno == EEXIST) qputenv("XDG_RUNTIME_DIR", dir);
  }
  static int argc = 1;
  static char name[] = "pistra";
  static char* argv[] = {name, nullptr};
  static QGuiApplication app(argc, argv);
}

// The view that shows the whole drawing on a target, as Zoom Extents would.
View ExtentsView(const itemlist& list, int width, int height) {
  View view = CurrentView(list);
  DrawingWindow box;
  if (DrawingExtents(list, box)) view = FitWindow(view, box, width, height, kExtentsFactor);
  return view;
}

// The ground of a screen-like picture (PNG, SVG) unless the style names one.
bool OnWhite(const PictureStyle& style) {
  return style.background == Background::White;
}
Rgb Ground(const PictureStyle& style) {
  return OnWhite(style) ? kWhite : kBlack;
}
Rgb Ink(const PictureStyle& style) {
  return OnWhite(style) ? kBlack : kWhite;
}

// A picture's title block: a text height of a seventieth of its shorter side (14 pixels on
// the default picture), at most nine tenths of its width.
struct PictureLayout {
  View view;
  std::optional<PlacedTitle> title;
};

PictureLayout LayOutPicture(const itemlist& list, Canvas& canvas, const PictureStyle& style) {
  const int width = canvas.Width(), height = canvas.Height();
  PictureLayout layout;
  if (style.title == nullptr) {
    layout.view = ExtentsView(list, width, height);
    return layout;
  }
  const double unit = std::max(6.0, std::min(width, height) / 70.0);
  const double margin = unit;
  layout.title = PlaceTitle(canvas, *style.title, unit, width * 0.9, margin);
  layout.view = Larger(FitInArea(list, AreaLeftOf(*layout.title, height, margin), height),
                       FitInArea(list, AreaAbove(*layout.title, width, margin), height));
  return layout;
}

RenderOptions PictureOptions(bool showDimensions, const PictureStyle& style) {
  return RenderOptions{false, showDimensions, OnWhite(style) ? Palette::Paper : Palette::Default,
                       true};
}

// The colours a picture is drawn in: its ground, then each pen's ink as the style draws it
// (and the title block's, which is among them).
std::vector<Rgb> PngInks(const PictureStyle& style) {
  std::vector<Rgb> inks{Ground(style)};
  for (int pen : {kPrimaryPen, kHiddenPen, kDimensionPen, kFourthPen}) {
    Rgb ink;
    if (!PenColour(pen, false, ink)) continue;
    if (OnWhite(style) && ink == kWhite) ink = kBlack;
    if (OnWhite(style) && ink == kGreen) ink = kDarkGreen;
    inks.push_back(ink);
  }
  return inks;
}

QByteArray Png(const itemlist& list, int width, int height, bool showDimensions,
               const PictureStyle& style) {
  PngBuffers local;
  PngBuffers& buffers = style.pngBuffers != nullptr ? *style.pngBuffers : local;
  QImage& image = buffers.image;
  if (image.width() != width || image.height() != height ||
      image.format() != QImage::Format_RGB32) {
    image = PaintableImage(width, height);
    if (image.isNull()) return {};
  }
  const int dotsPerMetre = static_cast<int>(kScreenDpi * kInchesPerMetre + 0.5);
  image.setDotsPerMeterX(dotsPerMetre);
  image.setDotsPerMeterY(dotsPerMetre);
  const Rgb ground = Ground(style);
  image.fill(QColor(ground.r, ground.g, ground.b));
  {
    QPainter painter(&image);
    PainterCanvas canvas(painter, width, height, false);
    canvas.UseTextWidths(style.widths);
    const PictureLayout layout = LayOutPicture(list, canvas, style);
    Render(list, layout.view, canvas, PictureOptions(showDimensions, style));
    if (layout.title) DrawTitle(canvas, *layout.title, Ink(style));
  }
  const std::string png = EncodePng(image, PngInks(style), buffers);
  return QByteArray(png.data(), static_cast<qsizetype>(png.size()));
}

// SVG is written by a canvas of its own rather than through a paint device: the page asks
// for one on every change of a part number, and writing the text directly costs a fraction of
// going through a generic painter.
QByteArray Svg(const itemlist& list, int width, int height, bool showDimensions,
               const PictureStyle& style) {
  std::string svg;
  svg.reserve(64 * 1024);
  // The size on paper is the pixel size at the resolution the picture is laid out at.
  const auto millimetres = [&svg](int pixels) {
    AppendSvgNumber(svg, pixels * 25.4 / kScreenDpi);
    svg += "mm";
  };
  svg += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<svg width=\"";
  millimetres(width);
  svg += "\" height=\"";
  millimetres(height);
  svg += "\" viewBox=\"0 0 " + std::to_string(width) + ' ' + std::to_string(height) +
         "\" xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\">\n<title>Pistra drawing";
  if (style.title != nullptr) AppendXmlText(svg, " " + style.title->partNumber);
  svg += "</title>\n";
  // The layout is measured with the canvas's fonts before the canvas writes anything.
  std::string body;
  SvgCanvas canvas(body, width, height);
  canvas.UseTextWidths(style.widths);
  const PictureLayout layout = LayOutPicture(list, canvas, style);
  // The view in the description lets a page that shows the picture read the drawing's
  // coordinates under the pointer: x = (px - xoff) / scale, y = (height - py - yoff) / scale.
  const View view = layout.view;
  char scale[32];
  std::snprintf(scale, sizeof scale, "%.17g", view.scale);
  svg += std::string("<desc>pistra-view scale=") + scale + " xoff=" + std::to_string(view.xOff) +
         " yoff=" + std::to_string(view.yOff) + " height=" + std::to_string(height) +
         " units=" + (list.units == 0 ? "in" : "mm") + " dims=" + (showDimensions ? "on" : "off") +
         "</desc>\n";
  svg += "<rect x=\"0\" y=\"0\" width=\"" + std::to_string(width) + "\" height=\"" +
         std::to_string(height) + "\" fill=\"" +
         (OnWhite(style) ? "#ffffff" : "#000000") + "\"/>\n";
  // Arial, as on the desktop: systems without it map the name to a face with the same widths.
  // One name only, since some SVG readers (Qt's among them) take a list for one odd name.
  svg +=
      "<g font-family=\"Arial\" font-weight=\"400\" "
      "font-style=\"normal\">\n";
  Render(list, view, canvas, PictureOptions(showDimensions, style));
  if (layout.title) DrawTitle(canvas, *layout.title, Ink(style));
  canvas.Finish();
  svg += body;
  svg += "</g>\n</svg>\n";
  return QByteArray(svg.data(), static_cast<qsizetype>(svg.size()));
}

// On a sheet: 8 mm of margin, the title block's texts with capitals kPrintedCapMm high.
constexpr double kSheetMarginMm = 8;
// The extents count texts by their anchors alone: a twentieth more room for their lengths.
constexpr double kSheetTextAllowance = 0.95;
// A text's capitals reach this share of its font size in the drawing font (Arial's, or its
// stand-in's: 1409/2048 in Liberation Sans), measured once per call from the font itself.
double CapShare() {
  QFont font = DrawingFont();
  font.setPixelSize(2048);
  QImage probe(1, 1, QImage::Format_RGB32);
  const double cap = QFontMetricsF(font, &probe).capHeight();
  return cap > 0 ? cap / 2048 : 0.716;
}

// The text height, in drawing units, whose capitals print kPrintedCapMm high (and a little
// more, for the font sizes' rounding to whole pixels) at `mmPerUnit` millimetres of paper
// to a drawing unit.
double LegibleTextHeight(double mmPerUnit, double capShare) {
  return kPrintedCapMm * 1.02 / (capShare * mmPerUnit);
}

// Where a drawing goes on a sheet beside or above the title block: the largest standard
// scale that fits one of the two areas, and that area; none when no scale fits.
struct SheetFit {
  std::optional<DrawingScale> scale;
  const TargetArea* area = nullptr;
};

SheetFit FitOnSheet(const itemlist& list, const TargetArea (&areas)[2], double pixelsPerMm) {
  SheetFit fit;
  DrawingWindow box;
  const double mmPerUnit = 25.4 / (list.unitFactor > 0 ? list.unitFactor : 1);
  if (!DrawingExtents(list, box)) return fit;
  const double w = std::abs(box.xb - box.xa) * mmPerUnit / kSheetTextAllowance;
  const double h = std::abs(box.yb - box.ya) * mmPerUnit / kSheetTextAllowance;
  for (const TargetArea& area : areas) {
    const auto scale = ChooseScale(w, h, area.width / pixelsPerMm, area.height / pixelsPerMm);
    if (scale && (!fit.scale || scale->factor() > fit.scale->factor())) {
      fit.scale = scale;
      fit.area = &area;
    }
  }
  return fit;
}

// How much larger than the drawing's own proportion its texts may be made for paper: more,
// and notes and dimension rows, spaced by text heights, crowd the views they describe.
constexpr double kMaxTextGrowth = 2.0;

// The drawing with its texts just legible at a scale, built again (its notes then laid out
// clear of each other): texts larger than the sheet needs (the screen's, on a large scale)
// would set rows of dimensions and notes far apart and keep the drawing from the scale it
// fits at. Null when building it again fails.
const itemlist* SizedForSheet(double legible, const PictureStyle& style) {
  return style.rebuild(legible);
}

// The drawing a page fitted to the picture, or a sheet at no scale, starts from: its own
// texts, the drawing built again (when it can be) so that its notes and values are laid out
// clear of each other.
const itemlist* FittedPageDrawing(const itemlist& list, const PictureStyle& style) {
  if (!style.rebuild || !(list.textHeight > 0)) return &list;
  const itemlist* built = style.rebuild(list.textHeight);
  return built != nullptr ? built : &list;
}

// A drawing placed on a sheet beside or above its title block.
struct SheetPlan {
  const itemlist* drawing = nullptr;     // the drawing as given or as built again
  std::optional<DrawingScale> scale;     // none: fitted, NOT TO SCALE
  View view;
};

// The sheet's layout: the largest standard scale at which the drawing, its texts legible
// (built again with texts large enough, up to kMaxTextGrowth times its own), fits clear of
// the title block. Without a way to build it again the drawing is placed as it is. When no
// standard scale fits, the drawing is fitted and its texts made legible at the fit's scale.
SheetPlan PlanSheet(const itemlist& list, const PictureStyle& style, const PlacedTitle& title,
                    double margin, int pageWidth, int pageHeight, double capShare) {
  const double pixelsPerMm = kPdfDpi / 25.4;
  const double mmPerUnit = 25.4 / (list.unitFactor > 0 ? list.unitFactor : 1);
  const TargetArea areas[] = {AreaLeftOf(title, pageHeight, margin),
                              AreaAbove(title, pageWidth, margin)};
  SheetPlan plan;
  plan.drawing = &list;
  SheetFit fit;
  if (style.rebuild) {
    const double own = list.textHeight > 0 ? list.textHeight : 0.1 * list.unitFactor;
    for (const DrawingScale& s : StandardScales()) {
      const double legible = LegibleTextHeight(s.factor() * mmPerUnit, capShare);
      if (legible > kMaxTextGrowth * own) break;  // smaller scales need larger texts still
      const itemlist* built = SizedForSheet(legible, style);
      if (built == nullptr) break;
      const SheetFit tried = FitOnSheet(*built, areas, pixelsPerMm);
      if (tried.scale && tried.scale->factor() >= s.factor()) {
        plan.drawing = built;
        fit = tried;
        break;
      }
    }
  } else {
    fit = FitOnSheet(list, areas, pixelsPerMm);
  }
  if (fit.scale) {
    plan.scale = fit.scale;
    plan.view = PlaceInArea(*plan.drawing, *fit.area, pageHeight,
                            fit.scale->factor() * mmPerUnit * pixelsPerMm);
    return plan;
  }
  const auto fitted = [&](const itemlist& l) {
    return Larger(FitInArea(l, areas[0], pageHeight), FitInArea(l, areas[1], pageHeight));
  };
  plan.drawing = FittedPageDrawing(list, style);
  plan.view = fitted(*plan.drawing);
  // Larger texts make the drawing larger and the fit smaller: settled in a few rounds.
  double height = list.textHeight;
  for (int round = 0; style.rebuild && round < 10; ++round) {
    const double printedMmPerUnit = plan.view.scale / pixelsPerMm;
    if (plan.drawing->textHeight * printedMmPerUnit * capShare >= kPrintedCapMm) break;
    height = std::max(height * 1.05, LegibleTextHeight(printedMmPerUnit, capShare) * 1.05);
    const itemlist* built = style.rebuild(height);
    if (built == nullptr) break;
    plan.drawing = built;
    plan.view = fitted(*built);
  }
  return plan;
}

// The title block as a sheet shows it: its texts' capitals kPrintedCapMm high, the scale's
// row laid out with the longest text it may take (so the areas do not depend on the scale).
PlacedTitle SheetTitle(Canvas& canvas, TitleBlock block, int pageWidth, double capShare,
                       double margin) {
  const double unit = kPrintedCapMm * 1.02 / capShare * (kPdfDpi / 25.4);
  if (block.scale.empty()) block.scale = "SCALE 100:100";
  return PlaceTitle(canvas, block, unit, pageWidth * 0.6, margin);
}

// The next larger sheet of the automatic choice: Tabloid after Letter, A3 after A4.
Paper LargerSheet(int units) { return units == 0 ? Paper::Tabloid : Paper::A3; }

// Laid out like a printed page. On a sheet of paper the drawing stands at the largest
// standard scale that fits beside or above the title block with legible texts (on the
// automatic paper, the larger sheet is taken when the usual one has no such scale); on a page
// the shape of the picture (Paper::Fit) the picture's window onto the drawing is fitted onto
// the page.
QByteArray Pdf(const itemlist& list, int width, int height, bool showDimensions,
               const PictureStyle& style) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter pdf(&buffer);
  QString title = QStringLiteral("Pistra drawing");
  if (style.title != nullptr) {
    title += QStringLiteral(" ") + QString::fromLatin1(style.title->partNumber) +
             QStringLiteral(", catalogue revision ") +
             QString::fromLatin1(style.title->revision);
  }
  pdf.setTitle(title);
  pdf.setCreator(QStringLiteral("Pistra"));
  pdf.setResolution(kPdfDpi);
  const bool sheet = style.paper != Paper::Fit;
  const double pixelsPerMm = kPdfDpi / 25.4;
  const double capShare = CapShare();
  const double sheetMargin = kSheetMarginMm * pixelsPerMm;
  Paper paper = style.paper;
  if (sheet && style.title != nullptr && style.rebuild && paper == Paper::Auto) {
    // Measured on an image at the page's resolution before the page is chosen.
    QImage probe(1, 1, QImage::Format_RGB32);
    const int dotsPerMetre = static_cast<int>(kPdfDpi / 0.0254 + 0.5);
    probe.setDotsPerMeterX(dotsPerMetre);
    probe.setDotsPerMeterY(dotsPerMetre);
    QPainter measuring(&probe);
    const QSizeF usual = PageSizeOf(Paper::Auto, list.units).size(QPageSize::Millimeter);
    const int w = static_cast<int>(std::lround(usual.height() * pixelsPerMm));
    const int h = static_cast<int>(std::lround(usual.width() * pixelsPerMm));
    PainterCanvas probeCanvas(measuring, w, h, true);
    const PlacedTitle placed = SheetTitle(probeCanvas, *style.title, w, capShare, sheetMargin);
    if (!PlanSheet(list, style, placed, sheetMargin, w, h, capShare).scale) {
      paper = LargerSheet(list.units);
    }
  }
  if (sheet) {
    pdf.setPageLayout(QPageLayout(PageSizeOf(paper, list.units), QPageLayout::Landscape,
                                  QMarginsF(0, 0, 0, 0)));
  } else {
    const QSizeF points(width * 72.0 / kScreenDpi, height * 72.0 / kScreenDpi);
    pdf.setPageSize(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch));
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
  }
  QPainter painter(&pdf);
  const int pageWidth = pdf.width();
  const int pageHeight = pdf.height();
  // A page is white unless black is asked for.
  const bool black = style.background == Background::Black;
  const RenderOptions options{true, showDimensions, black ? Palette::Screen : Palette::Default,
                              true};
  if (black) painter.fillRect(0, 0, pageWidth, pageHeight, Qt::black);
  PainterCanvas canvas(painter, pageWidth, pageHeight, true);
  canvas.UseTextWidths(style.widths);

  View page;
  std::optional<PlacedTitle> placed;
  const itemlist* drawing = &list;
  if (style.title != nullptr) {
    TitleBlock block = *style.title;
    block.scale.clear();
    const double unit = sheet ? 0 : std::max(6.0, std::min(pageWidth, pageHeight) / 70.0);
    const double margin = sheet ? sheetMargin : unit;
    if (sheet) {
      placed = SheetTitle(canvas, block, pageWidth, capShare, margin);
      const SheetPlan plan = PlanSheet(list, style, *placed, margin, pageWidth, pageHeight, capShare);
      drawing = plan.drawing;
      page = plan.view;
      block.scale = plan.scale ? plan.scale->text() : kNotToScale;
      placed->layout = SheetTitle(canvas, block, pageWidth, capShare, margin).layout;
    } else {
      block.scale = "SCALE 100:100";
      placed = PlaceTitle(canvas, block, unit, pageWidth * 0.6, margin);
      const TargetArea areas[] = {AreaLeftOf(*placed, pageHeight, margin),
                                  AreaAbove(*placed, pageWidth, margin)};
      drawing = FittedPageDrawing(list, style);
      page = Larger(FitInArea(*drawing, areas[0], pageHeight),
                    FitInArea(*drawing, areas[1], pageHeight));
      block.scale = kNotToScale;
      placed->layout = PlaceTitle(canvas, block, unit, pageWidth * 0.6, margin).layout;
    }
  } else {
    const View screen = ExtentsView(list, width, height);
    page = FitWindow(screen, VisibleWindow(screen, width, height), pageWidth, pageHeight, 1.0);
  }
  Render(*drawing, page, canvas, options);
  if (placed) DrawTitle(canvas, *placed, black ? kWhite : kBlack);
  painter.end();
  return bytes;
}

}  // namespace

double LegibleFontMm() {
  return kPrintedCapMm * 1.02 / CapShare();
}

bool PictureSizeAllowed(int width, int height) {
  return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide;
}

std::string RenderPicture(const itemlist& list, PictureFormat fmt, int width, int height,
                          bool showDimensions) {
  return RenderPicture(list, fmt, width, height, showDimensions, PictureStyle{});
}

std::string RenderPicture(const itemlist& list, PictureFormat fmt, int width, int height,
                          bool showDimensions, const PictureStyle& style) {
  if (!PictureSizeAllowed(width, height)) {
    throw std::invalid_argument("picture size must be between 1 and 20000 pixels each way");
  }
  PreparePictures();
  QByteArray bytes;
  switch (fmt) {
    case PictureFormat::Png:
      bytes = Png(list, width, height, showDimensions, style);
      break;
    case PictureFormat::Svg:
      bytes = Svg(list, width, height, showDimensions, style);
      break;
    case PictureFormat::Pdf:
      bytes = Pdf(list, width, height, showDimensions, style);
      break;
  }
  return bytes.toStdString();
}

void PreparePictures() {
  if (Prepared().load(std::memory_order_acquire)) return;
  // Made on a worker, the application would be visible to the other threads while its
  // constructor still loads the platform and the fonts: refused rather than raced.
  if (!OnMainThread()) throw std::logic_error(kNotPrepared);
  MakeGuiApplication();
  // Everything the pictures share is loaded here, once: the font database (the first
  // text measured scans the system's fonts), the drawing font's substitutes and the default
  // font. The workers then only read them.
  QFontDatabase::families();
  const QFont font = DrawingFont();
  QImage probe(1, 1, QImage::Format_RGB32);
  QFontMetrics(font, &probe).horizontalAdvance(QStringLiteral("0"));
  QGuiApplication::font();
  Prepared().store(true, std::memory_order_release);
}

bool PicturesPrepared() {
  return Prepared().load(std::memory_order_acquire);
}

void WritePicture(const itemlist& list, const std::filesystem::path& file, PictureFormat fmt,
                  int width, int height, bool showDimensions) {
  if (!PictureSizeAllowed(width, height)) {
    throw OutputError(file.string(), "picture size must be between 1 and 20000 pixels each way");
  }
  CheckOutputTarget(file);
  const std::string bytes = RenderPicture(list, fmt, width, height, showDimensions);
  if (bytes.empty()) throw OutputError(file.string(), "the picture could not be drawn");
  WriteOutputFile(file, bytes);
}

}  // namespace pistra
