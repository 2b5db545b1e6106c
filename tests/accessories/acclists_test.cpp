// The accessory lists: the size codes of clevis, nose mount and pivot mount, the
// "All Accessories" list of vacc.DAT and the "This Cylinder" list rebuilt by each load.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "accessories/acclists.h"
#include "data/cylinfo.h"
#include "data/errors.h"
#include "support/tempdir.h"

namespace pistra {
namespace {

using test::TempDir;
using Entries = std::vector<std::string>;

// Upper limits belong to the smaller size: a rod of 0.15 gives M127001 and 0.151 gives M127002.
// Both ends are open, so a rod of 0 still gets the smallest code and one of 3 the largest.
TEST(AccessoryCodes, RodClevisBySize) {
  struct Case {
    double rod;
    const char* code;
  };
  // clang-format off
  const Case cases[] = {
      {0,     "M127001"}, {0.15,  "M127001"}, {0.151, "M127002"}, {0.2,  "M127002"},
      {0.201, "M127003"}, {0.28,  "M127003"}, {0.281, "M127004"}, {0.35, "M127004"},
      {0.351, "M127005"}, {0.45,  "M127005"}, {0.5,   "M127006"}, {0.55, "M127006"},
      {0.551, "M127007"}, {3,     "M127007"},
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(RodClevisCode(c.rod), c.code) << c.rod;
}

TEST(AccessoryCodes, NoseMountBySizeWithTheSmallBoreRule) {
  struct Case {
    const char* partNumber;
    double nose;
    const char* code;
  };
  // clang-format off
  const Case cases[] = {
      {"0750D01-01A", 0,    "M117001"},
      {"0750D01-01A", 0.28, "M117001"},
      {"0313D01-01A", 0.28, "M117001"},
      {"0313D01-01A", 0.3,  "M117002"},  // bore 0313 has its own mount
      {"0750D01-01A", 0.3,  "M117004"},
      {"0750D01-01A", 0.4,  "M117004"},
      {"0313D01-01A", 0.41, "M117003"},
      {"0750D01-01A", 0.45, "M117003"},
      {"0750D01-01A", 0.5,  "M117006"},
      {"0750D01-01A", 0.55, "M117006"},
      {"0750D01-01A", 0.6,  "M117005"},
      {"0750D01-01A", 0.7,  "M117005"},
      {"0750D01-01A", 0.75, "M117007"},
      {"0750D01-01A", 0.8,  "M117007"},
      {"0750D01-01A", 1.0,  "M117008"},
      {"0750D01-01A", 1.25, "M117008"},
      {"0750D01-01A", 1.3,  "M117009"},
      {"0750D01-01A", 1.5,  "M117009"},
      {"0750D01-01A", 1.55, "M1170010"},
      {"0750D01-01A", 1.6,  "M1170010"},
      {"0750D01-01A", 1.7,  "M1170011"},
      {"",            0.3,  "M117004"},  // no second character to read
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(NoseMountCode(c.partNumber, c.nose), c.code) << c.partNumber << " " << c.nose;
  }
}

// The prefix shows the series: M029 with a pin, M129 without, M229 for large mounts whether pinned
// or not. Bore 1250 is large from hole 0.25, bore 2000 at 0.35, and at 0.5 the mount is large
// whatever the bore. At 0.35 the size number depends on the pin and the bore as well as on the
// hole.
TEST(AccessoryCodes, PivotMountByHolePinAndBore) {
  struct Case {
    const char* partNumber;
    double hole, pin;
    const char* code;
  };
  // clang-format off
  const Case cases[] = {
      {"1500D03-01A", 0,     1, ""},        // no pivot hole
      {"1500D03-01A", -1,    0, ""},
      {"1500D03-01A", 0.1,   1, "M029001"},
      {"1500D03-01A", 0.1,   0, "M129001"},
      {"1500D03-01A", 0.14,  0, "M129001"},
      {"1500D03-01A", 0.15,  1, "M029002"},
      {"1500D03-01A", 0.2,   1, "M029002"},
      {"1250D03-01A", 0.25,  1, "M229003"},  // bore 1250 takes the large series
      {"1500D03-01A", 0.25,  0, "M129003"},
      {"1500D03-01A", 0.25,  1, "M029003"},
      {"1500D03-01A", 0.3,   1, "M029003"},
      {"1500D03-01A", 0.35,  1, "M029004"},  // pin: size 4
      {"1500D03-01A", 0.35,  0, "M129005"},  // plain hole: size 5
      {"2000D03-01A", 0.35,  0, "M229005"},  // bores 2000 and 2500
      {"2000D03-01A", 0.35,  1, "M229004"},
      {"1250D03-01A", 0.35,  1, "M229005"},  // already large: size 5
      {"1500D03-01A", 0.42,  0, "M129005"},
      {"1500D03-01A", 0.5,   1, "M229006"},
      {"",            0.5,   0, "M229006"},
      {"",            0.25,  0, "M129003"},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(PivotMountCode(c.partNumber, c.hole, c.pin), c.code)
        << c.partNumber << " hole " << c.hole << " pin " << c.pin;
  }
}

// Lines are read in pairs, a key and then its entry. In the first case X takes the first ALL as
// its entry, so the list starts at M117001; OTHER ends the run, and the later M190001 is not
// collected. The search for the first key ignores case, but only exact spelling adds an entry.
TEST(AccessoryList, AllEntriesRunWhileTheKeyIsSpelledExactly) {
  struct Case {
    const char* name;
    std::string file;
    Entries expected;
  };
  // clang-format off
  const Case cases[] = {
      {"consecutive records after others",
       "X\r\nALL\r\nALL\r\nM117001 Nose mount\r\nALL\r\nM127001 Rod clevis\r\n"
       "OTHER\r\nM129001 Pivot\r\nALL\r\nM190001 Nut\r\n",
       {"M117001 Nose mount", "M127001 Rod clevis"}},
      {"lower-case keys",
       "all\r\nM117001 Nose mount\r\nall\r\nM127001 Rod clevis\r\n", {}},
      {"first key found in other case ends the list at once",
       "All\r\nM117001 Nose mount\r\nALL\r\nM127001 Rod clevis\r\n", {}},
      {"last entry without a line end",
       "ALL\r\nM117001 Nose mount\r\nALL\r\nM127001 Rod clevis", {"M117001 Nose mount",
                                                               "M127001 Rod clevis"}},
      {"key as the last line",
       "ALL\r\nM117001 Nose mount\r\nALL\r\n", {"M117001 Nose mount"}},
      {"no records", "X\r\nY\r\n", {}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // Written raw because one case depends on its last line having no line end.
    dir.WriteRaw("vacc.DAT", c.file);
    EXPECT_EQ(LoadAccessoryList(DataFolder(dir.path()), "ALL"), c.expected);
  }
}

// An absent file must raise, unlike a file without matching records, which gives an empty list.
TEST(AccessoryList, MissingFileIsACatalogueError) {
  TempDir dir;
  EXPECT_THROW(LoadAccessoryList(DataFolder(dir.path()), "ALL"), DataError);
}

class ThisCylinder : public ::testing::Test {
 protected:
  // Prefix matching picks the first entry in list order: M1170010 stands before M117001.
  AccessoryLists lists{{"M127006 Rod clevis 6", "M1170010 Nose mount 10", "M117001 Nose mount 1",
                        "M117004 Nose mount 4", "M117005 Nose mount 5", "M129003 Pivot mount 3",
                        "M029003 Pivot mount 3 pin"}};
  rlod record;
  void SetUp() override {
    record.RodDiameter = 0.5;
    record.NoseDiameter = 0.6;
    record.NoseLength = 0.5;
    record.PivotHoleDiameter = 0.25;
  }
};

TEST_F(ThisCylinder, ClevisNoseMountPivotMountAndReloadEntry) {
  int refreshed = 0;
  lists.changed = [&] { ++refreshed; };
  record.RearPilotDiameter = 0.3;
  lists.RebuildCylinderList("1500D01-01A", record);
  const Entries expected = {"M127006 Rod clevis 6", "M117005 Nose mount 5", "M117004 Nose mount 4",
                            "M129003 Pivot mount 3", "1500D01-01A - Reload Cylinder"};
  EXPECT_EQ(lists.thisCylinder(), expected);
  EXPECT_EQ(refreshed, 1);
  EXPECT_EQ(SelectedPartNumber(lists.thisCylinder().back()), "1500D01-01A");

  // A rebuild replaces the list; codes without an entry add nothing, and a diameter of 0
  // is no interface of any size.
  record.RodDiameter = 0.1;
  record.NoseDiameter = 0;
  record.RearPilotDiameter = 0;
  record.PivotHoleDiameter = 0;
  lists.RebuildCylinderList("0313D01-01A", record);
  EXPECT_EQ(lists.thisCylinder(), (Entries{"0313D01-01A - Reload Cylinder"}));
  EXPECT_EQ(refreshed, 2);
}

// An accessory is listed only where the cylinder has what it mounts on: no rod clevis without
// a rod, no nose bracket without a nose thread (a nose diameter with no nose length is a
// front block's or trunnion's head), no pivot bracket without a pivot hole.
TEST_F(ThisCylinder, OnlyWhereTheInterfaceIs) {
  struct Case {
    const char* name;
    double rod, nose, noseLength, pivotHole;
    Entries expected;
  };
  const Case cases[] = {
      {"all three",
       0.5,
       0.6,
       0.5,
       0.25,
       {"M127006 Rod clevis 6", "M117005 Nose mount 5", "M129003 Pivot mount 3"}},
      {"no rod", 0, 0.6, 0.5, 0, {"M117005 Nose mount 5"}},
      {"no nose", 0.5, 0, 0, 0, {"M127006 Rod clevis 6"}},
      {"a head without a nose", 0.5, 0.6, -0.5, 0, {"M127006 Rod clevis 6"}},
      {"a nose of no length", 0.5, 0.6, 0, 0, {"M127006 Rod clevis 6"}},
      {"nothing to mount on", 0, 0, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    record.RodDiameter = c.rod;
    record.NoseDiameter = c.nose;
    record.NoseLength = c.noseLength;
    record.PivotHoleDiameter = c.pivotHole;
    lists.RebuildCylinderList("1500D01-01A", record);
    Entries expected = c.expected;
    expected.push_back("1500D01-01A - Reload Cylinder");
    EXPECT_EQ(lists.thisCylinder(), expected);
  }
}

// The shipped catalogue: a volume chamber has neither rod nor nose thread, a front block and
// a trunnion no nose thread.
TEST(AccessoryList, TheShippedCatalogueListsWhatFits) {
  struct Case {
    const char* part;
    std::vector<std::string> codes;
  };
  const Case cases[] = {
      {"1500D01-01A", {"M127006", "M117008"}},
      {"1500D02-01A", {"M127006", "M117008", "M129003"}},
      {"1500D05-01A", {"M127006"}},
      {"1500D06-01A", {"M127006"}},
      {"1500V01-01A", {}},
      {"2000V01-02A", {}},
  };
  const DataFolder data(std::filesystem::path(PISTRA_CATALOG_DIR));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.part);
    AccessoryLists lists(LoadAccessoryList(data, "ALL"));
    rlod record;
    ASSERT_EQ(LoadCylinder(data, record, c.part, 0, &lists), 0);
    std::vector<std::string> codes;
    for (const std::string& entry : lists.thisCylinder())
      codes.push_back(SelectedPartNumber(entry));
    ASSERT_FALSE(codes.empty());
    codes.pop_back();  // the reload entry
    EXPECT_EQ(codes, c.codes);
  }
}

// Only a positive pin suppresses the second mount; the bushing's -1 counts as no pin. A rear pilot
// of 0.64 is just 0.04 from the nose diameter of 0.6, too close to count as distinct.
TEST_F(ThisCylinder, SecondNoseMountOnlyForADistinctRearPilotWithoutPin) {
  struct Case {
    const char* name;
    double rearPilot, pin;
    bool second;
  };
  // clang-format off
  const Case cases[] = {
      {"distinct rear pilot",        0.3,  0,  true},
      {"pivot bushing",              0.3,  -1, true},
      {"no rear pilot",              0,    0,  false},
      {"within 0.05 of the nose",    0.64, 0,  false},
      {"pivot pin",                  0.3,  1,  false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    record.RearPilotDiameter = c.rearPilot;
    record.PivotPin = c.pin;
    // Without a pivot mount the list has three entries, or four with a second nose mount, so its
    // size alone answers the question.
    record.PivotHoleDiameter = 0;
    lists.RebuildCylinderList("1500D01-01A", record);
    const bool hasSecond = lists.thisCylinder().size() == 4;
    EXPECT_EQ(hasSecond, c.second);
    // With three entries, index 2 would be the reload entry.
    if (hasSecond) {
      EXPECT_EQ(lists.thisCylinder()[2], "M117004 Nose mount 4");
    }
  }
}

TEST_F(ThisCylinder, CodesMatchAsPrefixesInListOrder) {
  lists.AddMatching("M117001");
  lists.AddMatching("M117009");  // no such entry
  // An empty string is a prefix of every entry, so without this rule a cylinder with no pivot hole
  // would gain the first entry in the list.
  lists.AddMatching("");         // no code: matches nothing
  // Matching stops at the first hit, so the exact M117001 entry further down is not added as well.
  EXPECT_EQ(lists.thisCylinder(), Entries{"M1170010 Nose mount 10"});
}

// Leading blanks are not skipped, so such an item yields an empty part number; an item without a
// blank is returned whole.
TEST(AccessoryList, SelectedPartNumberIsTheTextBeforeTheFirstBlank) {
  struct Case {
    const char* item;
    const char* partNumber;
  };
  // clang-format off
  const Case cases[] = {
      {"M117001 Nose mount",             "M117001"},
      {"1500D01-01A - Reload Cylinder",  "1500D01-01A"},
      {"M117001",                        "M117001"},
      {" M117001",                       ""},
      {"",                               ""},
  };
  // clang-format on
  for (const Case& c : cases)
    EXPECT_EQ(SelectedPartNumber(c.item), c.partNumber) << c.item;
}

// The list is sized from the record before it is scaled, so a millimetre drawing finds the
// same accessories as an inch drawing.
TEST(AccessoryList, CylinderLoadRebuildsFromInchValues) {
  TempDir dir;
  dir.WriteLines("CYLINFO1.DAT", {"1500D01 H-1 C-1 R1", "1 0 0 0 0 0.5 0 0 0 0 0 0 0 0 0 0 0 0 0 0",
                                  "H1", "0 0.6 0.5 0 0 0 0 0", "C1", "0 0 0 0 0 0 0 0.25 0 0 0 0"});
  AccessoryLists lists({"M127006 Rod clevis 6", "M117005 Nose mount 5", "M129003 Pivot 3"});
  rlod record;
  record.UnitFactor = 25.4;
  ASSERT_EQ(LoadCylinder(DataFolder(dir.path()), record, "1500D01-01A", 0, &lists), 0);
  EXPECT_DOUBLE_EQ(record.RodDiameter, 12.7);
  const Entries expected = {"M127006 Rod clevis 6", "M117005 Nose mount 5", "M129003 Pivot 3",
                            "1500D01-01A - Reload Cylinder"};
  EXPECT_EQ(lists.thisCylinder(), expected);
}

}  // namespace
}  // namespace pistra
