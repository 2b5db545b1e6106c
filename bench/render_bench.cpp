// Speed of the renderer's pixel routines. A repaint redraws the whole chain, so a circle or
// hidden line zoomed far in must cost what is visible of it, not what its full size would
// plot (millions of pixels for a circle whose radius is millions of pixels).

#ifdef PISTRA_WITH_RENDER

#include <benchmark/benchmark.h>

#include <vector>

#include "render/render.h"

namespace pistra {
namespace {

constexpr int kW = 1600;
constexpr int kH = 1000;

// A circle whose top runs through the middle of the target, radius in pixels from the range.
void DeepZoomCircle(benchmark::State& state) {
  const double radius = static_cast<double>(state.range(0));
  std::vector<PixelPoint> pixels;
  for (auto _ : state) {
    pixels.clear();
    CirclePixels(kW / 2.0, kH / 2.0 + radius, radius, true, kW, kH, pixels);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.counters["pixels"] = static_cast<double>(pixels.size());
}
BENCHMARK(DeepZoomCircle)->RangeMultiplier(100)->Range(100, 100'000'000);

void DeepZoomArc(benchmark::State& state) {
  const double radius = static_cast<double>(state.range(0));
  std::vector<PixelPoint> pixels;
  for (auto _ : state) {
    pixels.clear();
    ArcPixels(kW / 2.0, kH / 2.0 + radius, radius, 0.5, 6.0, kW, kH, pixels);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.counters["pixels"] = static_cast<double>(pixels.size());
}
BENCHMARK(DeepZoomArc)->RangeMultiplier(100)->Range(100, 100'000'000);

// A hidden line crossing the target, its ends the range's number of pixels away.
void DeepZoomHiddenLine(benchmark::State& state) {
  const double reach = static_cast<double>(state.range(0));
  std::vector<PixelPoint> pixels;
  for (auto _ : state) {
    pixels.clear();
    DashedLinePixels(-reach, 300, kW + reach, 700, 3, kW, kH, pixels);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.counters["pixels"] = static_cast<double>(pixels.size());
}
BENCHMARK(DeepZoomHiddenLine)->RangeMultiplier(100)->Range(100, 100'000'000);

}  // namespace
}  // namespace pistra

#endif  // PISTRA_WITH_RENDER
