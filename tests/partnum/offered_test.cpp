#include "partnum/offered.h"

#include <gtest/gtest.h>

namespace pistra {
namespace {

struct PairCase {
  const char* bore;
  const char* mount;
  bool offered;
};

TEST(Offered, BothTablesMustAllowThePair) {
  // clang-format off
  const PairCase cases[] = {
      {"1500", "D01", true},
      {"1750", "R01", true},   // the one bore row that leaves few mounts
      {"1750", "D03", false},  // allowed by the bore row, refused by the mount row
      {"1750", "D01", false},  // refused by the bore row
      {"2000", "DG2", true},
      {"3000", "DG2", false},
      {"0750", "D1-", true},
      {"1500", "D13", false},  // the interchange mount fits no bore
      {"1500", "XYZ", false},  // not an item at all
      {"15",   "D01", false},
      {"",     "",    false},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(Offered(c.bore, c.mount), c.offered) << c.bore << c.mount;
  }
}

TEST(Offered, ItemCodesAreThePartNumberCodes) {
  EXPECT_EQ(kBoreItems[12].substr(0, 4), "3000");
  EXPECT_EQ(kBoreItems[12], "3000 - 3\" Bore");
  EXPECT_EQ(kMountItems[kMultipositionItem].substr(0, 3), "D1-");
  int offered = 0;
  for (std::size_t b = 1; b < kBoreItems.size(); ++b) {
    for (std::size_t m = 1; m < kMountItems.size(); ++m) {
      offered += Offered(kBoreItems[b].substr(0, 4), kMountItems[m].substr(0, 3)) ? 1 : 0;
    }
  }
  EXPECT_EQ(offered, 127);  // the pairs the shipped catalogue holds records for
}

}  // namespace
}  // namespace pistra
