// PNG encoding of drawings, side by side on the same pixels: Qt's writer (true colour with
// adaptive row filters, the library's default level) against our indexed writer for line
// art. The pixels are those of the server's default picture (1600x1000) of three drawings.

#ifdef PISTRA_WITH_RENDER

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>

#include <memory>
#include <string>
#include <vector>

#include "data/catalog.h"
#include "jobs/drawjob.h"
#include "drawing/view.h"
#include "render/canvas_painter.h"
#include "render/picture.h"
#include "render/render.h"
#include "render/png.h"

namespace pistra {
namespace {

const std::vector<std::string> kParts = {"1500D01-01A", "1500DG2-02A", "M117008"};

// The drawing of a part, built once.
std::unique_ptr<jobs::Drawer> Drawing(const std::string& part) {
  PreparePictures();
  auto drawer = std::make_unique<jobs::Drawer>(Catalog::Load(PISTRA_CATALOG_DIR));
  drawer->UseSettings(Settings{});
  const TypedCheck checked = drawer->Check(part);
  drawer->Build(part, checked, jobs::StrokeChoice::Initial);
  return drawer;
}

// The picture of a drawing as the renderer draws it for a PNG, before it is encoded.
QImage Paint(const itemlist& list) {
  const int width = kDefaultPictureWidth;
  const int height = kDefaultPictureHeight;
  View view = CurrentView(list);
  DrawingWindow box;
  if (DrawingExtents(list, box)) view = FitWindow(view, box, width, height, kExtentsFactor);
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::black);
  QPainter painter(&image);
  PainterCanvas canvas(painter, width, height, false);
  Render(list, view, canvas, RenderOptions{false, true});
  return image;
}

QImage Pixels(const std::string& part) { return Paint(Drawing(part)->drawing()); }

// What a picture costs before it is encoded, to set the encoders' figures against.
void PngPaintOnly(benchmark::State& state) {
  const std::string& part = kParts.at(static_cast<std::size_t>(state.range(0)));
  const auto drawer = Drawing(part);
  for (auto _ : state) benchmark::DoNotOptimize(Paint(drawer->drawing()).constBits());
  state.SetLabel(part);
}
BENCHMARK(PngPaintOnly)->Unit(benchmark::kMillisecond)->DenseRange(0, 2);

void PngQtWriter(benchmark::State& state) {
  const std::string& part = kParts.at(static_cast<std::size_t>(state.range(0)));
  const QImage image = Pixels(part);
  qsizetype size = 0;
  for (auto _ : state) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    size = bytes.size();
  }
  state.SetLabel(part);
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(PngQtWriter)->Unit(benchmark::kMillisecond)->DenseRange(0, 2);

void PngLineArtWriter(benchmark::State& state) {
  const std::string& part = kParts.at(static_cast<std::size_t>(state.range(0)));
  const QImage image = Pixels(part);
  std::size_t size = 0;
  const std::vector<Rgb> inks = {kBlack, kWhite, kBlue, kGreen, kDarkRed};
  for (auto _ : state) size = EncodePng(image, inks).size();
  state.SetLabel(part);
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(PngLineArtWriter)->Unit(benchmark::kMillisecond)->DenseRange(0, 2);

}  // namespace
}  // namespace pistra

#endif
