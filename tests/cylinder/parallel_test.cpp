// One loaded catalogue shared by builds on several threads: each thread keeps its own
// context, and every drawing comes out exactly as it does on one thread. Run under
// ThreadSanitizer too, where any unguarded sharing shows as a report.

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "accessories/tacc.h"
#include "cylinder/build.h"
#include "cylinder/check.h"
#include "data/catalog.h"
#include "data/errors.h"
#include "drawing/dxf.h"
#include "partnum/partnum.h"

namespace pistra {
namespace {

// One of each mount family and accessory kind, some in millimetres.
// clang-format off
const char* const kParts[] = {
    "1500D01-01A", "1500D03-01A", "1500D06-02A", "1500DG2-02A", "1500D1-04A-02A",
    "2000V01-02A", "0313D02-01A", "0750R01-02H", "1062S02-01A", "1500N01-02A",
    "M117008",     "M127006",     "M129003",     "M190208",     "1062DH3-01A",
    "0750DC1-02A", "0750DG1-01A", "0438D04-01H", "0750D05-01A", "0438N02-01A",
};
// clang-format on

// Check, build and DXF of one part number, as the command line's draw does it; a refused
// number gives its error number instead of a drawing.
std::string Draw(Context& ctx, const OptionCodes& codes, const std::string& part, bool mm) {
  ctx.ItemList.unitFactor = mm ? 25.4 : 1.0;
  char mode = 'M';
  const int flags = OptionBits(part, codes).bits;
  const int code = CheckPartNumber(ctx, codes, part, flags, mode);
  if (code != 0) return "refused " + std::to_string(code);
  tcyl& job = ctx.request;
  job.partNumber = part;
  job.title = part;
  job.partKind = mode;
  job.optionFlags = flags;
  job.strokePos = InitialStrokePos(part);
  ClearDrawing(ctx.ItemList);
  Build(ctx, job);
  std::ostringstream dxf;
  WriteDxf(ctx.ItemList, dxf);
  return dxf.str();
}

TEST(ParallelBuilds, SameDrawingsAsOneThread) {
  auto catalog = Catalog::Load(PISTRA_CATALOG_DIR);
  const OptionCodes codes = [&] {
    Context ctx(catalog);
    return LoadOptionCodes(ctx.data);
  }();

  std::map<std::pair<std::string, bool>, std::string> alone;
  {
    Context ctx(catalog);
    for (const char* part : kParts) {
      for (bool mm : {false, true})
        alone[{part, mm}] = Draw(ctx, codes, part, mm);
    }
  }
  int drawn = 0;
  for (const auto& [key, dxf] : alone)
    drawn += dxf.rfind("refused", 0) == 0 ? 0 : 1;
  ASSERT_GE(drawn, 30) << "the mix must be drawings, not refusals";

  // Each thread walks the list from its own starting point, several times, so different
  // part numbers are built at the same moment from the one catalogue.
  constexpr int kThreads = 4;
  constexpr int kRounds = 3;
  const int n = static_cast<int>(std::size(kParts));
  std::vector<std::vector<std::string>> mismatches(kThreads);
  std::atomic<int> builds{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      Context ctx(catalog);
      for (int i = 0; i < n * kRounds; ++i) {
        const std::string part = kParts[(i + t * 5) % n];
        const bool mm = (i + t) % 2 == 1;
        if (Draw(ctx, codes, part, mm) != alone.at({part, mm})) {
          mismatches[t].push_back(part + (mm ? " mm" : " in"));
        }
        ++builds;
      }
    });
  }
  for (auto& th : threads)
    th.join();
  EXPECT_EQ(builds.load(), kThreads * n * kRounds);
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_TRUE(mismatches[t].empty()) << "thread " << t << " differs on " << mismatches[t][0];
  }
}

}  // namespace
}  // namespace pistra
