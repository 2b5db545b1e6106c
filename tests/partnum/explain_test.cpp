/*
 * Checks that a part number is turned into readable lines of bore, mount, options and lengths. A
 * small option table built here is passed to every Explain call, so no catalogue file is read. One
 * test compares the finished text, the others the fields behind it, unreadable input and the label
 * cutting.
 */
#include "partnum/explain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "partnum/offered.h"

namespace pistra {
namespace {

// optcdes.dat as the shipped catalogue has it, in part: single options and a few sets.
OptionCodes Codes() {
  OptionCodes codes;
  // Each line pairs an option code with a bit mask. Sets add up single bits: 04 has mask 5 = 1 +
  // 4, so it reads as options 01 and 03, and 10 has 17 = 16 + 1, options 01 and 20.
  codes.lines = {"01-1",  "02-2",  "03-4", "05-8",  "20-16",
                 "30-32", "50-64", "04-5", "10-17", "80-128"};
  return codes;
}

TEST(Explain, SpellsOutEachPartWithTheBuilderLabels) {
  struct Case {
    const char* partNumber;
    std::vector<std::string> lines;
  };
  // A length is two digits of whole inches and a letter counting sixteenths from A = 0: 02H is 2 +
  // 7/16 = 2.4375. Extensions start with two characters, 12 for rod and thread, 1A or 2A for one
  // alone.
  const Case cases[] = {
      {"1500D01-01A",
       {"bore: 1500 - 1 1/2\" Bore", "mount: D01 - D/A Nose Mount",
        "stroke: 01A = 1 in (25.40 mm)"}},
      {"0750D02-02H-10",
       {"bore: 0750 - 3/4\" Bore", "mount: D02 - D/A Rear Pivot Mount", "option: 01 - Bumpers",
        "option: 20 - Ports Rotated", "stroke: 02H = 2.4375 in (61.91 mm)"}},
      {"1500D1-04A-02C-80",
       {"bore: 1500 - 1 1/2\" Bore", "mount: D1- - Multiposition Nose Mount",
        "option: 80 - Option 80", "stroke: 04A = 4 in (101.60 mm)",
        "mid position: 02C = 2.125 in (53.98 mm)"}},
      {"1500D01-01A-04-1201A00I",
       {"bore: 1500 - 1 1/2\" Bore", "mount: D01 - D/A Nose Mount", "option: 01 - Bumpers",
        "option: 03 - Magnet", "stroke: 01A = 1 in (25.40 mm)",
        "rod extension: 01A = 1 in (25.40 mm)", "thread extension: 00I = 0.5 in (12.70 mm)"}},
      {"2500S01-03A-2A01H",
       {"bore: 2500 - 2 1/2\" Bore", "mount: S01 - S/A Nose Mount", "stroke: 03A = 3 in (76.20 mm)",
        "thread extension: 01H = 1.4375 in (36.51 mm)"}},
      {"1250R01-00P-1A12A",
       {"bore: 1250 - 1 1/4\" Bore", "mount: R01 - R/A Nose Mount",
        "stroke: 00P = 0.9375 in (23.81 mm)", "rod extension: 12A = 12 in (304.80 mm)"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExplainLines(Explain(c.partNumber, Codes())), c.lines) << c.partNumber;
  }
}

TEST(Explain, OptionsComeWithTheirBitsAndLengthsInBothUnits) {
  const Explained e = Explain("1500D01-02I-04", Codes());
  ASSERT_EQ(e.options.size(), 2U);
  EXPECT_EQ(e.options[0].bit, kBumpers);
  EXPECT_EQ(e.options[1].bit, kMagnet);
  EXPECT_EQ(e.options[1].label, "Magnet");
  // Exact comparison works because 2.5 and 63.5 have exact binary forms.
  EXPECT_EQ(e.stroke.inches, 2.5);
  EXPECT_EQ(e.stroke.millimetres(), 63.5);
  EXPECT_FALSE(e.midPosition || e.rodExtension || e.threadExtension);
}

// Texts the check would refuse still read nothing out of bounds.
TEST(Explain, ShortOrStrangeTextsGiveEmptyParts) {
  for (const char* text : {"", "1", "1500", "1500D0", "1500D01-", "1500D1-", "XXXXXXX-ZZZ-99-1"}) {
    const Explained e = Explain(text, Codes());
    // The mount code ends at the seventh character, so shorter texts must give no label.
    EXPECT_TRUE(e.mountLabel.empty() || std::string(text).size() >= 7) << text;
    // A stroke that cannot be read is -1, since 0 inches could be a real reading.
    EXPECT_EQ(e.stroke.inches, -1) << text;
  }
}

TEST(ItemLabel, IsTheTextAfterTheCode) {
  EXPECT_EQ(ItemLabel(kBoreItems[8]), "1 1/2\" Bore");
  // This code itself ends in a hyphen, so cutting at the first hyphen would leave a stray one.
  EXPECT_EQ(ItemLabel(kMountItems[kMultipositionItem]), "Multiposition Nose Mount");
  EXPECT_EQ(ItemLabel(kOptionLabels[4]), "Ports Rotated");
  EXPECT_EQ(ItemLabel("All Bores"), "All Bores");
}

}  // namespace
}  // namespace pistra
