// What users wait for, per second in one process on the shipped catalogue: the check, build
// and DXF text of one part number and of a fixed mix from every mount family and the
// accessories, the same with each picture format, and the load of the catalogue itself.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "data/catalog.h"
#include "jobs/drawjob.h"
#ifdef PISTRA_WITH_RENDER
#include "jobs/pictures.h"
#endif

namespace pistra {
namespace {

// One part number of every mount family (two bores each for the common ones), rod and
// thread extensions, options, and the four accessory kinds.
// clang-format off
const std::vector<std::string> kMix = {
    "1500D01-01A", "0438D01-02H", "0438D02-01A", "1500D02-02A-20", "0438D03-01A", "1500D03-01A",
    "0750D04-01H", "1062D05-01A", "1062D06-02A", "1500D06-02A", "1062DC1-01A", "1062DC2-01A",
    "1062DC3-01A", "1062DG1-01A", "1500DG2-02A", "1250DH3-01A", "0563N01-01A", "0563N02-01A",
    "0438R01-01A", "0438R02-01A", "0438S01-01A", "0438S02-01A", "1062V01-01A", "2000V01-02A",
    "1062D1-02A-01A", "1500D1-04A-02A", "1500D01-02A-03", "1500D01-02A-01-1A01A", "1500D01-02A-2A01B",
    "M117008", "M127006", "M129003", "M190208",
};
// clang-format on

std::shared_ptr<const Catalog> Shipped() {
  static const std::shared_ptr<const Catalog> catalog = Catalog::Load(PISTRA_CATALOG_DIR);
  return catalog;
}

// Check, build and DXF text in memory; returns the size of the DXF so nothing is optimised
// away, or aborts the benchmark on a refusal (the mix must be drawings).
std::size_t DrawDxf(jobs::Drawer& drawer, const std::string& part, benchmark::State& state) {
  const TypedCheck checked = drawer.Check(part);
  if (checked.code != 0) {
    state.SkipWithError(("refused: " + part).c_str());
    return 0;
  }
  drawer.Build(part, checked, jobs::StrokeChoice::Initial);
  return DxfFile(drawer.drawing()).size();
}

void LoadCatalog(benchmark::State& state) {
  for (auto _ : state) {
    auto catalog = Catalog::Load(PISTRA_CATALOG_DIR);
    benchmark::DoNotOptimize(catalog.get());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(LoadCatalog)->Unit(benchmark::kMillisecond);

void DrawOne(benchmark::State& state) {
  jobs::Drawer drawer(Shipped());
  drawer.UseSettings(Settings{});
  std::size_t bytes = 0;
  for (auto _ : state)
    bytes += DrawDxf(drawer, "1500D01-01A", state);
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(DrawOne)->Unit(benchmark::kMicrosecond);

// Threads share one catalogue, each with its own Drawer; items per second is the rate of
// the whole process.
void DrawMix(benchmark::State& state) {
  jobs::Drawer drawer(Shipped());
  drawer.UseSettings(Settings{});
  std::size_t bytes = 0;
  std::size_t next = static_cast<std::size_t>(state.thread_index()) * 7;
  for (auto _ : state)
    bytes += DrawDxf(drawer, kMix[next++ % kMix.size()], state);
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(DrawMix)->Unit(benchmark::kMicrosecond)->Threads(1)->Threads(2)->Threads(4)->Threads(8)->UseRealTime();

#ifdef PISTRA_WITH_RENDER
// The same plus one picture format at the default size (1600x1000).
void DrawWithPicture(benchmark::State& state) {
  const std::vector<jobs::OutputFormat> formats = jobs::PictureFormats();
  const jobs::OutputFormat& format = formats.at(static_cast<std::size_t>(state.range(0)));
  state.SetLabel(format.name);
  jobs::Drawer drawer(Shipped());
  drawer.UseSettings(Settings{});
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes += DrawDxf(drawer, "1500D01-01A", state);
    bytes += format.make(drawer, jobs::PictureSize{}).size();
  }
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(DrawWithPicture)->Unit(benchmark::kMillisecond)->DenseRange(0, 2);

// SVG pictures on several threads, each with a drawer of its own (and so its own cache of
// text extents), as a batch or the server draws them: pictures per second against threads.
void SvgOnThreads(benchmark::State& state) {
  static const std::vector<jobs::OutputFormat> formats = jobs::PictureFormats();
  const jobs::OutputFormat* svg = jobs::FindFormat(formats, "svg");
  jobs::Drawer drawer(Shipped());
  drawer.UseSettings(Settings{});
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes += DrawDxf(drawer, "1500D01-01A", state);
    bytes += svg->make(drawer, jobs::PictureSize{}).size();
  }
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SvgOnThreads)->Unit(benchmark::kMillisecond)->Threads(1)->Threads(2)->Threads(4)->Threads(8)->UseRealTime();
#endif

}  // namespace
}  // namespace pistra
