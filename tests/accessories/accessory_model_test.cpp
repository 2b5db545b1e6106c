// Choosing the accessory class from a part number and loading its PACCESS.DAT record.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "accessories/tacc.h"
#include "cylinder/context.h"
#include "data/errors.h"
#include "support/tempdir.h"

namespace pistra {
namespace {

using test::TempDir;

// A data line of nineteen values: text size, left offset, up offset, dim4 ... dim19.
std::string DataLine(const std::string& textSize) {
  return textSize + " 2 1 0 2 1.5 1.2 0.5 0 0.25 0 1.75 1 1.1 0.375 0.5 0 0 0";
}
const std::string kNoseLine = DataLine("0.1");

std::string KindOf(const tacc* a) {
  if (dynamic_cast<const tnm*>(a)) return "tnm";
  if (dynamic_cast<const trc*>(a)) return "trc";
  if (dynamic_cast<const tpm*>(a)) return "tpm";
  if (dynamic_cast<const tnut*>(a)) return "tnut";
  if (dynamic_cast<const tnullpart*>(a)) return "tnullpart";
  return "none";
}

class AccessoryModel : public ::testing::Test {
 protected:
  void WriteCatalogue(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines)
      text += l + "\r\n";
    dir.WriteRaw("PACCESS.DAT", text);
  }
  TempDir dir;
  Context ctx{dir.path()};
};

TEST_F(AccessoryModel, ClassFollowsTheLeadingCharactersWithLetterCase) {
  WriteCatalogue({"M117001", kNoseLine, "M127001 JN5", kNoseLine, "M229003", kNoseLine, "M129003",
                  kNoseLine, "M190012 N8", "0.1"});
  struct Case {
    const char* partNumber;
    const char* kind;
    bool found;
  };
  // clang-format off
  const Case cases[] = {
      {"M117001",  "tnm",       true},
      {"M1170099", "tnm",       false},  // nose mount without a record
      {"M127001",  "trc",       true},
      {"M229003",  "tpm",       true},
      {"M129003",  "tpm",       true},
      {"M190012",  "tnut",      true},
      {"m117001",  "tnullpart", false},  // the record exists, but the class test minds case
      {"M1290",    "tpm",       false},
      {"M190",     "tnut",      true},   // nut keys match as prefixes: M190012
      {"M1909",    "tnut",      false},
      {"M117",     "tnullpart", false},  // too short for the nose-mount test
      {"M",        "tnullpart", false},
      {"",         "tnullpart", false},
      {"M2190012", "tnullpart", false},
      {"X117001",  "tnullpart", false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.partNumber);
    EXPECT_EQ(SelectAccessory(ctx, c.partNumber), c.found);
    ASSERT_NE(ctx.Accessory, nullptr);
    EXPECT_EQ(KindOf(ctx.Accessory.get()), c.kind);
    EXPECT_EQ(ctx.Accessory->partNumber, c.partNumber);
  }
}

TEST_F(AccessoryModel, MountsNeedTheWholeKeyLine) {
  WriteCatalogue(
      {"M117002 ", kNoseLine, "m117003", kNoseLine, "m229004", kNoseLine, "M1170044", kNoseLine});
  struct Case {
    const char* partNumber;
    bool found;
  };
  // clang-format off
  const Case cases[] = {
      {"M117002", false},  // its key line carries a trailing blank
      {"M117003", true},   // key written in lower case
      {"M229004", true},
      {"M117004", false},  // only a longer key line begins with it
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.partNumber);
    EXPECT_EQ(SelectAccessory(ctx, c.partNumber), c.found);
  }
}

TEST_F(AccessoryModel, ClevisKeyLineCarriesTheJamNut) {
  WriteCatalogue({"M127002 ", DataLine("0.2"), "M127002 JN9 thin", DataLine("0.3"), "M127003",
                  DataLine("0.4")});
  struct Case {
    const char* partNumber;
    const char* jamNutKey;
    double textSize;
  };
  // clang-format off
  const Case cases[] = {
      {"M127002", "JN9 thin", 0.3},  // the line with an empty jam-nut key does not count
      {"M127003", "M127003",  0.4},  // no blank: the whole key line is the jam-nut key
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.partNumber);
    ASSERT_TRUE(SelectAccessory(ctx, c.partNumber));
    EXPECT_EQ(ctx.Accessory->jamNutKey, c.jamNutKey);
    EXPECT_DOUBLE_EQ(ctx.Accessory->textSize, c.textSize);
  }
}

TEST_F(AccessoryModel, NutRecordIsItsNutKeyAndTextSizeOnly) {
  WriteCatalogue({"M190012 ", "0.5", "M190012 N8", "0.1 7 7", "M190013 N9", "0.2"});
  ASSERT_TRUE(SelectAccessory(ctx, "M190012"));
  const tacc& nut = *ctx.Accessory;
  EXPECT_EQ(nut.drawKey, "N8");
  EXPECT_DOUBLE_EQ(nut.textSize, 0.1);
  EXPECT_EQ(nut.leftOffset, 0);  // the rest of the data line is not read
  EXPECT_EQ(nut.upOffset, 0);
  EXPECT_EQ(nut.jamNutKey, "");
}

TEST_F(AccessoryModel, ValuesLoadInFileOrderScaledToDrawingUnits) {
  const std::string ascending = "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20";
  WriteCatalogue({"M117001", ascending, "M127001 JN5", ascending, "M129001", ascending,
                  "M190001 N8", "1.5 2"});
  for (double factor : {1.0, 25.4}) {
    ctx.ItemList.unitFactor = factor;
    for (const char* pn : {"M117001", "M127001", "M129001"}) {
      SCOPED_TRACE(std::string(pn) + " x" + std::to_string(factor));
      ASSERT_TRUE(SelectAccessory(ctx, pn));
      const tacc& a = *ctx.Accessory;
      const double values[] = {a.textSize, a.leftOffset, a.upOffset, a.dim4,  a.dim5,
                               a.dim6,     a.dim7,       a.dim8,     a.dim9,  a.dim10,
                               a.dim11,    a.dim12,      a.dim13,    a.dim14, a.dim15,
                               a.dim16,    a.dim17,      a.dim18,    a.dim19};
      for (int i = 0; i < 19; ++i)
        EXPECT_DOUBLE_EQ(values[i], (i + 1) * factor) << i + 1;
    }
    ASSERT_TRUE(SelectAccessory(ctx, "M190001"));
    EXPECT_DOUBLE_EQ(ctx.Accessory->textSize, 1.5 * factor);
  }
}

TEST_F(AccessoryModel, ShapeNamesOfEachClass) {
  struct Case {
    const char* partNumber;
    const char* drawKey;
  };
  // clang-format off
  const Case cases[] = {
      {"M117005",  "nm05"},
      {"M1170010", "nm010"},  // the two largest nose mounts keep outlines of their own
      {"M1170011", "nm011"},
      {"M127003",  "rc03"},
      {"M029002",  "pm002"},
      {"M229006",  "pm206"},
  };
  // clang-format on
  std::vector<std::string> lines;
  for (const Case& c : cases) {
    lines.push_back(std::string(c.partNumber) + (c.drawKey[0] == 'r' ? " JN5" : ""));
    lines.push_back(kNoseLine);
  }
  WriteCatalogue(lines);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.partNumber);
    ASSERT_TRUE(SelectAccessory(ctx, c.partNumber));
    EXPECT_EQ(ctx.Accessory->drawKey, c.drawKey);
  }
}

TEST_F(AccessoryModel, RecordWithoutAPositiveTextSizeIsACatalogueError) {
  WriteCatalogue({"M117001", DataLine("0"), "M127001 JN5", DataLine("-0.1"), "M190001 N8", "0",
                  "M190002 N8", "-1", "M129001", "0.1"});
  struct Case {
    const char* partNumber;
    int line;
  };
  // clang-format off
  const Case cases[] = {
      {"M117001", 2},
      {"M127001", 4},
      {"M190001", 6},
      {"M190002", 8},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.partNumber);
    try {
      SelectAccessory(ctx, c.partNumber);
      ADD_FAILURE() << "no error";
    } catch (const DataError& e) {
      EXPECT_EQ(e.file(), "PACCESS.DAT");
      EXPECT_EQ(e.line(), c.line);
      EXPECT_NE(e.problem().find(c.partNumber), std::string::npos) << e.problem();
    }
  }
  // A positive text size loads, even on a short data line (the rest reads as 0).
  EXPECT_TRUE(SelectAccessory(ctx, "M129001"));
}

TEST_F(AccessoryModel, MissingCatalogueRaisesButUnknownPartsNeverOpenIt) {
  EXPECT_FALSE(SelectAccessory(ctx, "X1"));
  EXPECT_THROW(SelectAccessory(ctx, "M117001"), DataError);
}

TEST_F(AccessoryModel, EverySelectionReplacesTheAccessory) {
  WriteCatalogue({"M117001", kNoseLine, "M190001 N8", "0.1"});
  ASSERT_TRUE(SelectAccessory(ctx, "M117001"));
  ASSERT_TRUE(SelectAccessory(ctx, "M190001"));
  EXPECT_EQ(KindOf(ctx.Accessory.get()), "tnut");
  EXPECT_EQ(ctx.Accessory->partNumber, "M190001");
  EXPECT_FALSE(SelectAccessory(ctx, "1500D01-01A"));
  EXPECT_EQ(KindOf(ctx.Accessory.get()), "tnullpart");
  EXPECT_EQ(ctx.Accessory->drawKey, "");
}

TEST_F(AccessoryModel, NothingLoadedDrawsNothingAndKeepsTheView) {
  WriteCatalogue({"M117001", kNoseLine});
  DrawAccessory(ctx);                         // no accessory at all
  for (const char* pn : {"M117009", "X1"}) {  // record missing; not an accessory
    SCOPED_TRACE(pn);
    EXPECT_FALSE(SelectAccessory(ctx, pn));
    DrawAccessory(ctx);
    EXPECT_TRUE(ctx.ItemList.empty());
    EXPECT_EQ(ctx.ItemList.scale, 1.0);
    EXPECT_EQ(ctx.CylInfo.DimRowGap, 0);
  }
}

}  // namespace
}  // namespace pistra
