#include "render/picture.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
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
#include "render/png.h"
#include "render/render.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>

namespace pistra {

namespace {

// Pictures are laid out at the resolution of a common screen; PDF pages print finer.
constexpr int kScreenDpi = 96;
constexpr int kPdfDpi = 600;
constexpr double kInchesPerMetre = 39.37007874;

// Fonts and painters need a GUI application object. A headless caller (pistra-cli) has
// none, so the first picture makes one on the offscreen platform for the rest of the run.
void EnsureGuiApplication() {
  if (QCoreApplication::instance()) return;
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

void Draw(QPainter& painter, const itemlist& list, const View& view, int width, int height,
          bool vector, const RenderOptions& options) {
  PainterCanvas canvas(painter, width, height, vector);
  Render(list, view, canvas, options);
}

// The colours a picture on `background` is drawn in: the background, then each pen's ink.
std::vector<Rgb> PngInks(Rgb background) {
  std::vector<Rgb> inks{background};
  for (int pen : {kPrimaryPen, kHiddenPen, kDimensionPen, kFourthPen}) {
    Rgb ink;
    if (PenColour(pen, false, ink)) inks.push_back(ink);
  }
  return inks;
}

QByteArray Png(const itemlist& list, int width, int height, bool showDimensions) {
  QImage image(width, height, QImage::Format_RGB32);
  const int dotsPerMetre = static_cast<int>(kScreenDpi * kInchesPerMetre + 0.5);
  image.setDotsPerMeterX(dotsPerMetre);
  image.setDotsPerMeterY(dotsPerMetre);
  image.fill(Qt::black);
  {
    QPainter painter(&image);
    Draw(painter, list, ExtentsView(list, width, height), width, height, false,
         RenderOptions{false, showDimensions});
  }
  const std::string png = EncodePng(image, PngInks(kBlack));
  return QByteArray(png.data(), static_cast<qsizetype>(png.size()));
}

// SVG is written by a canvas of its own rather than through a paint device: the page asks
// for one on every change of a part number, and writing the text directly costs a fraction of
// going through a generic painter.
QByteArray Svg(const itemlist& list, int width, int height, bool showDimensions) {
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
  svg +=
      "\" viewBox=\"0 0 " + std::to_string(width) + ' ' + std::to_string(height) +
      "\" xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\">\n<title>Pistra drawing</title>\n";
  // The view in the description lets a page that shows the picture read the drawing's
  // coordinates under the pointer: x = (px - xoff) / scale, y = (height - py - yoff) / scale.
  const View view = ExtentsView(list, width, height);
  char scale[32];
  std::snprintf(scale, sizeof scale, "%.17g", view.scale);
  svg += std::string("<desc>pistra-view scale=") + scale + " xoff=" + std::to_string(view.xOff) +
         " yoff=" + std::to_string(view.yOff) + " height=" + std::to_string(height) +
         " units=" + (list.units == 0 ? "in" : "mm") + " dims=" + (showDimensions ? "on" : "off") +
         "</desc>\n";
  svg += "<rect x=\"0\" y=\"0\" width=\"" + std::to_string(width) + "\" height=\"" +
         std::to_string(height) + "\" fill=\"#000000\"/>\n";
  // Arial, as on the desktop: systems without it map the name to a face with the same widths.
  // One name only, since some SVG readers (Qt's among them) take a list for one odd name.
  svg +=
      "<g font-family=\"Arial\" font-weight=\"400\" "
      "font-style=\"normal\">\n";
  SvgCanvas canvas(svg, width, height);
  Render(list, view, canvas, RenderOptions{false, showDimensions});
  canvas.Finish();
  svg += "</g>\n</svg>\n";
  return QByteArray(svg.data(), static_cast<qsizetype>(svg.size()));
}

// Laid out like a printed page: the picture's window onto the drawing is fitted onto the
// page and drawn with printing colours.
QByteArray Pdf(const itemlist& list, int width, int height, bool showDimensions) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter pdf(&buffer);
  pdf.setTitle(QStringLiteral("Pistra drawing"));
  pdf.setCreator(QStringLiteral("Pistra"));
  pdf.setResolution(kPdfDpi);
  const QSizeF points(width * 72.0 / kScreenDpi, height * 72.0 / kScreenDpi);
  pdf.setPageSize(QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch));
  pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
  QPainter painter(&pdf);
  const int pageWidth = pdf.width();
  const int pageHeight = pdf.height();
  const View screen = ExtentsView(list, width, height);
  const View page =
      FitWindow(screen, VisibleWindow(screen, width, height), pageWidth, pageHeight, 1.0);
  Draw(painter, list, page, pageWidth, pageHeight, true, RenderOptions{true, showDimensions});
  painter.end();
  return bytes;
}

}  // namespace

bool PictureSizeAllowed(int width, int height) {
  return width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide;
}

std::string RenderPicture(const itemlist& list, PictureFormat fmt, int width, int height,
                          bool showDimensions) {
  if (!PictureSizeAllowed(width, height)) {
    throw std::invalid_argument("picture size must be between 1 and 20000 pixels each way");
  }
  EnsureGuiApplication();
  QByteArray bytes;
  switch (fmt) {
    case PictureFormat::Png:
      bytes = Png(list, width, height, showDimensions);
      break;
    case PictureFormat::Svg:
      bytes = Svg(list, width, height, showDimensions);
      break;
    case PictureFormat::Pdf:
      bytes = Pdf(list, width, height, showDimensions);
      break;
  }
  return bytes.toStdString();
}

void PreparePictures() {
  EnsureGuiApplication();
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
