// Speed of the solid models: how many models per second the kernel builds, and writes as
// STEP, as STL, as GLB, and as all three from one model, for a fixed mix of one part number of every mount family and every
// accessory kind of the shipped catalogue. The drawings are built once beforehand; a model
// is built from a finished drawing, as pistra-cli does after drawing.

#ifdef PISTRA_WITH_MODEL

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "cylinder/build.h"
#include "cylinder/check.h"
#include "cylinder/context.h"
#include "model/model.h"

namespace pistra {
namespace {

// clang-format off
const char* const kMix[] = {
    "1500D01-02A", "1500D02-02A", "1500D03-02A", "1500D04-02A", "1500D05-02A",
    "1500D06-02A", "1500DC1-02A", "1500DC2-02A", "1500DC3-02A", "1500DG1-02A",
    "1500DG2-02A", "1500DH3-02A", "1500N01-02A", "1500N02-02A", "1500R01-02A",
    "1500R02-02A", "1500S01-02A", "1500S02-02A", "1500V01-02A", "1500D1-04A-02A",
    "M117002",     "M127003",     "M029002",     "M129002",     "M190104",
};
// clang-format on

std::vector<std::unique_ptr<Context>> DrawMix() {
  std::vector<std::unique_ptr<Context>> drawn;
  for (const char* part : kMix) {
    auto ctx = std::make_unique<Context>(PISTRA_CATALOG_DIR);
    const OptionCodes options = LoadOptionCodes(ctx->data);
    const int flags = OptionBits(part, options).bits;
    char mode = 'M';
    if (CheckPartNumber(*ctx, options, part, flags, mode) != 0) continue;
    ctx->request.partNumber = part;
    ctx->request.partKind = mode;
    ctx->request.optionFlags = flags;
    ctx->request.strokePos = InitialStrokePos(part);
    ClearDrawing(ctx->ItemList);
    Build(*ctx, ctx->request);
    drawn.push_back(std::move(ctx));
  }
  return drawn;
}

enum class Output { None, Step, Stl, Glb, All };

// The processor time this thread has used, in milliseconds: what one model costs, whatever
// else the machine runs meanwhile.
double ThreadMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void Models(benchmark::State& state, Output output) {
  KeepModellingMemory();  // as the programs that build models do
  const auto drawn = DrawMix();
  if (drawn.size() != std::size(kMix)) state.SkipWithError("a part number of the mix failed");
  std::size_t bytes = 0;
  double slowest = 0;     // milliseconds, the slowest single model of the mix
  double slowestCpu = 0;  // the same in processor time of this thread
  for (auto _ : state) {
    for (const auto& ctx : drawn) {
      const auto start = std::chrono::steady_clock::now();
      const double cpuStart = ThreadMilliseconds();
      const PartModel model(*ctx, ctx->request);
      if (output == Output::Step || output == Output::All) bytes += model.Step().size();
      if (output == Output::Stl || output == Output::All) bytes += model.Stl().size();
      if (output == Output::Glb || output == Output::All) bytes += model.Glb().size();
      benchmark::DoNotOptimize(bytes);
      const std::chrono::duration<double, std::milli> took =
          std::chrono::steady_clock::now() - start;
      slowest = std::max(slowest, took.count());
      slowestCpu = std::max(slowestCpu, ThreadMilliseconds() - cpuStart);
    }
  }
  state.counters["slowest_ms"] = slowest;
  state.counters["slowest_cpu_ms"] = slowestCpu;
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(drawn.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void ModelBuild(benchmark::State& state) {
  Models(state, Output::None);
}
void ModelStep(benchmark::State& state) {
  Models(state, Output::Step);
}
void ModelStl(benchmark::State& state) {
  Models(state, Output::Stl);
}
void ModelGlb(benchmark::State& state) {
  Models(state, Output::Glb);
}
void ModelAll(benchmark::State& state) {
  Models(state, Output::All);
}
BENCHMARK(ModelBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(ModelStep)->Unit(benchmark::kMillisecond);
BENCHMARK(ModelStl)->Unit(benchmark::kMillisecond);
BENCHMARK(ModelGlb)->Unit(benchmark::kMillisecond);
BENCHMARK(ModelAll)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pistra

#endif  // PISTRA_WITH_MODEL
