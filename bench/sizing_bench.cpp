// Selection against drawing: choosing a cylinder for a load over every offered bore and mount
// is arithmetic over combinations read once, and costs less than drawing one DXF. Both run
// here side by side on the shipped catalogue, with the reading of the combinations apart.

#include <benchmark/benchmark.h>

#include <memory>

#include "data/catalog.h"
#include "jobs/drawjob.h"
#include "sizing/lookup.h"
#include "sizing/select.h"

namespace pistra {
namespace {

std::shared_ptr<const Catalog> Catalogue() {
  static const std::shared_ptr<const Catalog> catalog = Catalog::Load(PISTRA_CATALOG_DIR);
  return catalog;
}

sizing::Requirement Question() {
  sizing::Requirement r;
  r.question.load = 200.0;    // N
  r.question.pressure = 6e5;  // Pa
  r.question.mass = 2.0;      // kg
  r.question.speed = 0.3;     // m/s
  r.question.cyclesPerSecond = 0.5;
  r.stroke = 0.1;  // m
  return r;
}

void SelectOverCatalogue(benchmark::State& state) {
  const DataFolder data(Catalogue());
  const std::vector<sizing::Combination> combos = sizing::ReadCombinations(data);
  const OptionCodes options = LoadOptionCodes(data);
  const sizing::Requirement req = Question();
  std::size_t fits = 0;
  for (auto _ : state) {
    const sizing::Selection s = sizing::Select(combos, req, options);
    fits += s.fits.size();
  }
  benchmark::DoNotOptimize(fits);
  state.counters["combinations"] = static_cast<double>(combos.size());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SelectOverCatalogue)->Unit(benchmark::kMicrosecond);

// What a selection needs first, once per catalogue: every offered record read.
void ReadSizingCombinations(benchmark::State& state) {
  const DataFolder data(Catalogue());
  std::size_t n = 0;
  for (auto _ : state)
    n += sizing::ReadCombinations(data).size();
  benchmark::DoNotOptimize(n);
}
BENCHMARK(ReadSizingCombinations)->Unit(benchmark::kMicrosecond);

void DrawOneDxfBesideSelection(benchmark::State& state) {
  jobs::Drawer drawer(Catalogue());
  drawer.UseSettings(Settings{});
  std::size_t bytes = 0;
  for (auto _ : state) {
    const TypedCheck checked = drawer.Check("1500D01-04A");
    drawer.Build("1500D01-04A", checked, jobs::StrokeChoice::Initial);
    bytes += DxfFile(drawer.drawing()).size();
  }
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(DrawOneDxfBesideSelection)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pistra
