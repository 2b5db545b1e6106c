// The builders' solids skip the kernel's general checker before they are written (solid.h,
// SolidCheck::Built); this is the check that lets them: every part the builders make for every
// part number the program offers, in inches and millimetres, full and simplified, put through
// the general checker. Spread over the CTest tests model_builders_full_check_K (K of N, as
// PISTRA_FULL_CHECK_SHARD="K/N" names them), so that it runs side by side.

#include <gtest/gtest.h>
#include <BRepCheck_Analyzer.hxx>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/cli_catalog.h"
#include "model/probe.h"
#include "model/solid.h"

namespace pistra::test {
namespace {

// Run by CTest's shards only (a run of the whole suite binary would take all shards at once).
TEST(BuiltSolids, DISABLED_EveryOfferedPartPassesTheGeneralChecker) {
  int shard = 1, shards = 1;
  if (const char* named = std::getenv("PISTRA_FULL_CHECK_SHARD")) {
    ASSERT_EQ(std::sscanf(named, "%d/%d", &shard, &shards), 2) << named;
  }
  ASSERT_TRUE(shard >= 1 && shard <= shards);
  int index = 0, checked = 0;
  for (const std::string& pn : cli::OfferedPartNumbers(PISTRA_CATALOG_DIR)) {
    if (index++ % shards != shard - 1) continue;
    for (int units : {0, 1}) {
      Drawn d(PISTRA_CATALOG_DIR, pn, 1, 0, units);
      ASSERT_EQ(d.checkCode, 0) << pn;
      for (const auto detail : {PartModel::Detail::Full, PartModel::Detail::Simple}) {
        const PartModel model(d.ctx(), d.ctx().request, detail);
        for (const ModelPart& part : model.solid().parts) {
          EXPECT_TRUE(BRepCheck_Analyzer(part.shape).IsValid())
              << pn << " " << part.role << (units ? " in millimetres" : " in inches")
              << (detail == PartModel::Detail::Simple ? ", simplified" : "");
          ++checked;
        }
      }
    }
  }
  EXPECT_GT(checked, 0);
  RecordProperty("checked", checked);
}

}  // namespace
}  // namespace pistra::test
