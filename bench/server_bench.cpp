// What pistra-server's DXF and SVG routes cost without the server: the same job
// (server/jobs.h) a request runs, on the same part numbers bench/server_mix.lua asks for, one
// after another on one thread. bench/server_vs_nginx.sh takes this from the server's processor time per
// request to tell its own cost (reading, routing, writing the answer) from the drawing's.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "render/picture.h"
#include "server/jobs.h"

namespace pistra::server {
namespace {

// As bench/server_mix.lua lists them, in its order.
const std::vector<std::string> kServerMix = {
    "1500D01-01A", "0750D02-02H", "1500D1-04A-02A", "2000R01-01A", "0313D01-01A",
    "1062D03-03A", "2500D01-04A", "3000D02-06A",    "0438D02-01H", "1250DH3-02A",
    "0875D01-02A-01", "1750R01-01H", "2000DG1-03A", "0563S01-01A", "1500D05-02A-04",
};

void ServerJobMix(benchmark::State& state, Format format) {
  if (format != Format::Dxf) PreparePictures();
  const Jobs jobs(PISTRA_CATALOG_DIR);
  std::size_t next = 0, bytes = 0;
  for (auto _ : state) {
    DrawingParams params;
    params.format = format;
    params.partNumber = kServerMix[next++ % kServerMix.size()];
    const DrawingResult made = jobs.Draw(jobs.Current(), params);
    if (made.check.refusal) {
      state.SkipWithError(("refused: " + params.partNumber).c_str());
      return;
    }
    bytes += made.bytes.size();
  }
  benchmark::DoNotOptimize(bytes);
  state.SetItemsProcessed(state.iterations());
}
void ServerJobDxfMix(benchmark::State& state) {
  ServerJobMix(state, Format::Dxf);
}
BENCHMARK(ServerJobDxfMix)->Unit(benchmark::kMicrosecond);

// An SVG picture is painted: on the server it goes to a builder and back.
void ServerJobSvgMix(benchmark::State& state) {
  ServerJobMix(state, Format::Svg);
}
BENCHMARK(ServerJobSvgMix)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pistra::server
