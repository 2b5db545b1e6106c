// The pivot pin of every rear-pivot family the catalogue offers with a pin is the diameter its
// note labels, so that it fills its hole, chamfered at its ends as the side view draws it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "app/cli_catalog.h"
#include "model/probe.h"

namespace pistra::test {
namespace {

// The diameter the side view's pin note labels (".188" of ".188<dia> Pivot Pin"), in drawing
// units as written; 0 where the drawing labels no pin.
double LabelledPin(const itemlist& list) {
  for (const pdwgitem& item : list) {
    if (item.kind != kText || item.text.find("Pivot Pin") == std::string::npos) continue;
    return std::atof(item.text.c_str());
  }
  return 0;
}

TEST(PivotPin, EveryFamilyIsTheLabelledDiameter) {
  // One part number of each bore and mount that pivots at the rear.
  std::map<std::string, std::string> families;
  for (const std::string& pn : cli::OfferedPartNumbers(PISTRA_CATALOG_DIR)) {
    if (pn.size() < 8 || pn[0] == 'M' || pn[6] != '2') continue;
    families.emplace(pn.substr(0, 7), pn);
  }
  ASSERT_FALSE(families.empty());
  int pinned = 0;
  for (const auto& [family, pn] : families) {
    SCOPED_TRACE(pn);
    Drawn d(PISTRA_CATALOG_DIR, pn, 0);
    ASSERT_EQ(d.checkCode, 0);
    const double label = LabelledPin(d.list());
    const rlod& cyl = d.ctx().CylInfo;
    const PartModel model(d.ctx(), d.ctx().request);
    const ModelPart* pin = FindPart(model, "pin");
    ASSERT_EQ(pin != nullptr, label > 0) << "label " << label;
    if (!pin) continue;
    ++pinned;
    // Across the pin its labelled diameter (the label rounds to thousandths: half of one, and
    // a hair for the rounding of the two), along it the
    // record's length.
    const bool upright = pn[5] == 'G';
    const Extents e = ModelExtents(pin->shape);
    const int along = upright ? 1 : 2, across = upright ? 2 : 1;
    const double rearX = d.ctx().CylRout->sideOutline.rearX;
    EXPECT_NEAR(e.hi[across] - e.lo[across], label, 0.00051 * d.u());
    EXPECT_NEAR(e.hi[0] - e.lo[0], label, 0.00051 * d.u());
    EXPECT_NEAR((e.hi[0] + e.lo[0]) / 2, rearX, 1e-9 * d.u());
    EXPECT_NEAR(e.hi[along] - e.lo[along], cyl.PivotPin, 1e-7 * d.u());
    // The pin fills its hole: its diameter is the hole's.
    EXPECT_NEAR(e.hi[0] - e.lo[0], cyl.PivotHoleDiameter, 1e-7 * d.u());
    // Each end chamfered down to the circle the side view draws end-on.
    const double radius = cyl.PivotHoleDiameter / 2, chamfer = 0.015 * d.u();
    const double end = radius - chamfer;
    const gp_Dir axis = upright ? gp_Dir(0, 1, 0) : gp_Dir(0, 0, 1);
    const gp_Vec out = gp_Vec(axis) * (cyl.PivotPin / 2 + d.u());
    const gp_Vec side = upright ? gp_Vec(0, 0, 1) : gp_Vec(0, 1, 0);
    const gp_Pnt centre(rearX, 0, 0);
    // From outside toward the pin's end along its axis: inside that circle the line meets the
    // flat end where the pin ends, outside it meets the chamfer only farther in.
    const double reach = d.u() + 0.001 * d.u();
    EXPECT_EQ(CrossingsBetween(pin->shape, centre.Translated(out + side * (end - 0.002 * d.u())),
                               -axis, 0, reach),
              1)
        << "inside the chamfer's end circle";
    EXPECT_EQ(CrossingsBetween(pin->shape, centre.Translated(out + side * (end + 0.002 * d.u())),
                               -axis, 0, reach),
              0)
        << "on the chamfer, outside its end circle";
    const double volume = M_PI * radius * radius * cyl.PivotPin -
                          2 * M_PI * chamfer * chamfer * (radius - chamfer / 3);
    EXPECT_NEAR(SolidVolume(pin->shape), volume, 1e-9 * volume);
  }
  EXPECT_GT(pinned, 0);
  RecordProperty("families", static_cast<int>(families.size()));
  RecordProperty("pinned", pinned);
}

}  // namespace
}  // namespace pistra::test
