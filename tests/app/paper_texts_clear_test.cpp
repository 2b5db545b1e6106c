// On paper every offered part's texts stand clear of each other: the drawing built again with
// texts sized for a sheet (as the PDF and the datasheet build it, at every text height a
// sheet asks for, from half the drawing's own to eight times it) has no two texts whose printed
// boxes overlap, in inches and in millimetres.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/cli_catalog.h"
#include "drawing/layout.h"
#include "jobs/drawjob.h"

namespace pistra::test {
namespace {

TEST(PaperTexts, NoTwoTextsOfAnyOfferedPartOverlapAtAnySheetsTextHeight) {
  const std::vector<std::string> parts = cli::OfferedPartNumbers(PISTRA_CATALOG_DIR);
  ASSERT_GT(parts.size(), 1000u);
  jobs::Drawer drawer(PISTRA_CATALOG_DIR);
  int drawn = 0, faults = 0;
  for (const int units : {0, 1}) {
    jobs::DrawOptions options;
    options.units = units;
    drawer.UseSettings(jobs::DrawSettings(drawer.data(), options));
    for (const std::string& part : parts) {
      const TypedCheck checked = drawer.Check(part);
      if (checked.code != 0) continue;
      drawer.Build(part, checked, jobs::StrokeChoice::Initial);
      const double own = drawer.drawing().textHeight;
      for (const double growth : {0.5, 0.75, 1.0, 1.5, 2.0, 3.0, 4.0, 6.0, 8.0}) {
        const auto paper = drawer.WithTextHeight(own * growth);
        ASSERT_NE(paper, nullptr) << part;
        ++drawn;
        for (const auto& [a, b] : OverlappingTexts(paper->drawing())) {
          if (++faults <= 20) {
            ADD_FAILURE() << part << (units ? " mm" : " in") << " texts x" << growth << ": \""
                          << a->text << "\" overlaps \"" << b->text << "\"";
          }
        }
      }
    }
  }
  EXPECT_GT(drawn, 40000);
  EXPECT_EQ(faults, 0);
}

}  // namespace
}  // namespace pistra::test
