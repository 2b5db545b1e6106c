// `pistra-cli batch --offered` in one process, with one job and with two: every part number
// the catalogue offers checked, drawn and written as DXF into a fresh folder, the manifest
// included; into memory, and onto the disk of the working folder. Its rate with two jobs against one is how well a batch uses a second core;
// starting the program is left out, as it is paid once per batch.

#ifdef PISTRA_WITH_CLI

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

#include "app/cli_batch.h"
#include "app/cli_catalog.h"

namespace pistra {
namespace {

namespace fs = std::filesystem;

// A folder in memory where there is one, so that the disk does not set the pace.
fs::path ScratchFolder() {
  const fs::path shm = "/dev/shm";
  const fs::path base = fs::is_directory(shm) ? shm : fs::temp_directory_path();
  return base / ("pistra-batch-bench-" + std::to_string(::getpid()));
}

// The serial part of such a batch: working out the offered list.
void OfferedList(benchmark::State& state) {
  std::size_t parts = 0;
  for (auto _ : state)
    parts = cli::OfferedPartNumbers(PISTRA_CATALOG_DIR).size();
  state.counters["parts"] = static_cast<double>(parts);
}
BENCHMARK(OfferedList)->Unit(benchmark::kMillisecond);

// A folder on the disk the build lives on, where files must reach the disk before the
// manifest says so.
fs::path DiskFolder() {
  return fs::current_path() / ("pistra-batch-bench-" + std::to_string(::getpid()));
}

// jobs: 1 or 2; disk: 0 into memory, 1 onto the disk (one flush of the folder at the end).
void BatchOffered(benchmark::State& state) {
  const fs::path out = state.range(1) != 0 ? DiskFolder() : ScratchFolder();
  cli::BatchRequest request;
  request.offered = true;
  request.out = out;
  request.jobs = static_cast<int>(state.range(0));
  request.quiet = true;
  const std::size_t parts = cli::OfferedPartNumbers(PISTRA_CATALOG_DIR).size();
  std::istringstream in;
  std::ostringstream err;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(out);
    state.ResumeTiming();
    if (cli::RunBatch(PISTRA_CATALOG_DIR, request, in, err) != 0) {
      state.SkipWithError(("the batch did not draw everything: " + err.str()).c_str());
      break;
    }
  }
  fs::remove_all(out);
  state.counters["drawings"] =
      benchmark::Counter(static_cast<double>(parts * static_cast<std::size_t>(state.iterations())),
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BatchOffered)
    ->ArgsProduct({{1, 2}, {0, 1}})
    ->ArgNames({"jobs", "disk"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// The ceiling the machine sets: two whole batches of one job each, side by side, each with
// its own catalogue and folder, share nothing but the processors, the memory and the kernel.
// A two-job batch that comes near this rate loses nothing to its own coordination; what the
// two-job rate lacks of twice the one-job rate beyond this, the machine withholds.
void BatchOfferedTwoApart(benchmark::State& state) {
  const fs::path out = ScratchFolder();
  cli::BatchRequest requests[2];
  for (int i = 0; i < 2; ++i) {
    requests[i].offered = true;
    requests[i].out = out / std::to_string(i);
    requests[i].jobs = 1;
    requests[i].quiet = true;
  }
  const std::size_t parts = cli::OfferedPartNumbers(PISTRA_CATALOG_DIR).size();
  bool failed = false;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(out);
    state.ResumeTiming();
    const auto run = [&](const cli::BatchRequest& request) {
      std::istringstream in;
      std::ostringstream err;
      if (cli::RunBatch(PISTRA_CATALOG_DIR, request, in, err) != 0) failed = true;
    };
    std::thread second(run, std::cref(requests[1]));
    run(requests[0]);
    second.join();
    // Each batch puts back the Ctrl-C handler it found, and the two overlap: the one left
    // may be a batch's own. The benchmark's Ctrl-C stops it again.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    if (failed) {
      state.SkipWithError("a batch did not draw everything");
      break;
    }
  }
  fs::remove_all(out);
  state.counters["drawings"] = benchmark::Counter(
      static_cast<double>(2 * parts * static_cast<std::size_t>(state.iterations())),
      benchmark::Counter::kIsRate);
}
BENCHMARK(BatchOfferedTwoApart)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace
}  // namespace pistra

#endif  // PISTRA_WITH_CLI
