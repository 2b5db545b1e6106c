// The offered list of `batch --offered` is worked out without the cylinders' drawings, which
// makes it several times quicker to find; it must stay the list of the full catalogue check.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/cli_catalog.h"
#include "support/tempdir.h"

namespace pistra::test {
namespace {

namespace fs = std::filesystem;

TEST(Offered, WithoutDrawingsTheListIsTheFullChecksList) {
  // A catalogue whose shape library is gone: no drawing can be built, yet its cylinders are
  // still offered (the full check accepts them) and its accessories are not (the check covers
  // an accessory only once its drawing is built).
  TempDir broken;
  for (const auto& e : fs::directory_iterator(PISTRA_CATALOG_DIR)) {
    fs::copy(e.path(), broken / e.path().filename().string());
  }
  broken.WriteRaw("FINAL.QZW", "");
  const struct {
    const char* name;
    fs::path folder;
  } cases[] = {{"shipped", PISTRA_CATALOG_DIR}, {"no shapes", broken.path()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> quick = cli::OfferedPartNumbers(c.folder);
    const std::vector<std::string> full = cli::OfferedPartNumbers(c.folder, true);
    EXPECT_GT(quick.size(), 1000u);
    EXPECT_EQ(quick, full);
  }
}

}  // namespace
}  // namespace pistra::test
