// The part-number check: record, options and their rules, lengths, extension suffix, the
// accessory fallback, and part numbers that are nothing like one.

#include <gtest/gtest.h>

#include "accessories/tacc.h"
#include "cylinder/check.h"
#include "fixture.h"

namespace pistra::test {
namespace {

class PartNumberCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    catalogue.mains.push_back(catalogue.main());
    catalogue.mains.back().key = "1500D1-";
    // Side-ported records of a nose mount and of a rear pivot mount.
    for (const char* key : {"1500D0150", "1500D0250"}) {
      catalogue.mains.push_back(catalogue.main());
      catalogue.mains.back().key = key;
    }
    catalogue.mains.push_back(catalogue.main());
    catalogue.mains.back().key = "1500D03";
    catalogue.optionCodes = {"01-1", "02-2", "03-4", "12-3", "13-5", "20-16", "50-64"};
    catalogue.Write(dir);
    ctx = std::make_unique<Context>(dir.path());
    options = LoadOptionCodes(ctx->data);
  }
  int Check(const std::string& partNumber, char& drawMode) {
    return CheckPartNumber(*ctx, options, partNumber, OptionBits(partNumber, options).bits,
                           drawMode);
  }
  Catalogue catalogue;
  TempDir dir;
  std::unique_ptr<Context> ctx;
  OptionCodes options;
};

TEST_F(PartNumberCheck, ErrorNumbers) {
  struct Case {
    const char* name;
    std::string partNumber;
    int error;
  };
  // clang-format off
  const Case cases[] = {
      {"nose mount",                      "1500D01-02A",        0},
      {"multiposition",                   "1500D1-04A-02A",     0},
      {"options and extensions",          "1500D01-02A-01-1A01A", 0},
      {"extension without options",       "1500D01-02A-2A00I",  0},
      {"unknown bore",                    "9999D01-02A",        kBoreUnknown},
      {"unknown mount",                   "1500D09-02A",        kMountNotWithBore},
      {"empty never matches a record",    "",                   kBoreUnknown},
      {"six characters never match",      "1500D0",             kMountNotWithBore},
      {"lower-case mount",                "1500d01-02A",        kMountNotWithBore},
      {"stroke not a length code",        "1500D01-0XA",        kNotALengthCode},
      {"stroke letter beyond P",          "1500D01-02Q",        kNotALengthCode},
      {"stroke cut short",                "1500D01-02",         kNotALengthCode},
      {"no stroke",                       "1500D01",            kNotALengthCode},
      {"stroke without its dash",         "1500D01X02A",        kNotALengthCode},
      {"mid position not a length code",  "1500D1-04A-0X",      kNotALengthCode},
      {"mid position without its dash",   "1500D1-04AX02A",     kNotALengthCode},
      {"unknown option code",             "1500D01-02A-99",     kBadOption},
      {"viton with bumpers",              "1500D01-02A-12",     kBadOption},
      {"side ports on a nose mount",      "1500D01-02A-50",     0},
      {"side ports on a rear pivot",      "1500D02-02A-50",     kBadOption},
      {"ports rotated off a pivot mount", "1500D01-02A-20",     kBadOption},
      {"garbage after the stroke",        "1500D01-02AX",       kBadOption},
      {"very long garbage",               "1500D01-02A-" + std::string(300, 'Z'), kBadOption},
      {"bytes above 127 as options",      "1500D01-02A-\xD8\xFF", kBadOption},
      {"option length missing",           "1500D01-02A-13",     kOptionLengthMissing},
      {"stroke above the maximum",        "1500D01-13A",        kStrokeTooLong},
      {"mid position beyond the stroke",  "1500D1-02A-03A",     kMidBeyondStroke},
      {"extension above its maximum",     "1500D01-02A-1A13A",  11},
      {"extension not a length code",     "1500D01-02A-1AXYZ",  10},
      {"through rod",                     "1500D03-02A",        0},
      // The rear head of a through rod would move forward by a rod extension, and its rear rod
      // end has no thread to lengthen: the builder never offers either, the check agrees.
      {"rod extension on a through rod",  "1500D03-02A-1A01A",  kBadOption},
      {"thread extension on a through rod", "1500D03-02A-2A00I", kBadOption},
      {"bytes above 127 alone",           "\xD8\xFF\xFE",       kBoreUnknown},
  };
  // clang-format on
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    char drawMode = '?';
    EXPECT_EQ(Check(k.partNumber, drawMode), k.error) << k.partNumber;
    EXPECT_EQ(drawMode, k.error == 0 ? 'M' : '?');
  }
}

// A refusal says which characters are wrong, after the catalogue's text of the error: the
// option code or suffix at fault, the longest stroke, the characters that are no length code.
TEST_F(PartNumberCheck, EveryRefusalSaysWhichCharactersAreWrong) {
  struct Case {
    std::string partNumber;
    int error;
    const char* detail;
  };
  // clang-format off
  const Case cases[] = {
      {"9999D01-02A",          kBoreUnknown,       "9999 (characters 1 to 4) is not a bore code of this catalogue"},
      {"",                     kBoreUnknown,       "the part number is empty: it begins with a bore code"},
      {"\xD8\xFF\xFE",         kBoreUnknown,       "'\xD8\xFF\xFE' is shorter than a bore code (characters 1 to 4)"},
      {"1500D09-02A",          kMountNotWithBore,  "D09 (characters 5 to 7) is not a mount code of this catalogue"},
      {"1500X01-01A",          kMountNotWithBore,  "X01 (characters 5 to 7) is not a mount code of this catalogue"},
      {"1500D0",               kMountNotWithBore,  "the mount code (characters 5 to 7) is cut short: D0 has 2 of its 3 characters"},
      {"1500d01-02A",          kMountNotWithBore,  "1500d01 (characters 1 to 7) has small letters: bore and mount codes are written in capitals"},
      {"1500D01-0XA",          kNotALengthCode,    "stroke 0XA (characters 9 to 11) is not a length code: character 10, 'X', is not a digit"},
      {"1500D01-02Q",          kNotALengthCode,    "stroke 02Q (characters 9 to 11) is not a length code: character 11, 'Q', is not a letter A to P"},
      {"1500D01-02",           kNotALengthCode,    "stroke 02 (characters 9 to 11) is not a length code: it is cut short"},
      {"1500D01",              kNotALengthCode,    "no stroke after the mount code: characters 8 to 11 are a '-' and a length code"},
      {"1500D01X02A",          kNotALengthCode,    "character 8 is 'X', where the '-' before the stroke goes"},
      {"1500D1-04A-0X",        kNotALengthCode,    "mid position 0X (characters 12 to 14) is not a length code: character 13, 'X', is not a digit"},
      {"1500D1-04AX02A",       kNotALengthCode,    "character 11 is 'X', where the '-' before the mid position goes"},
      {"1500D01-02A-77",       kBadOption,         "77 is not an option code of this catalogue"},
      {"1500D01-02A-12",       kBadOption,         "option code 12: Viton (02) is not made together with bumpers (01) or a magnet (03)"},
      {"1500D02-02A-50",       kBadOption,         "option code 50 (Side Ports) is not made for bore 1500 with mount D02"},
      {"1500D01-02A-20",       kBadOption,         "option code 20 (Ports Rotated) is not made for bore 1500 with mount D01"},
      {"1500D01-02AX",         kBadOption,         "character 12 is 'X', where a '-' goes before an option code or extension"},
      {"1500D01-02A-" + std::string(300, 'Z'), kBadOption, "the extension 'ZZZZZZZZZZZZZZZZ'... (characters 13 to 312) has 300 characters"},
      {"1500D01-02A-\xD8\xFF", kBadOption,         "'\xD8\xFF' is not an option code of this catalogue"},
      {"1500D01-02A-1B01A",    kBadOption,         "the extension 1B01A (characters 13 to 17) begins with 1B, where 1A or 2A goes"},
      {"1500D03-02A-1A01A",    kBadOption,         "mount D03 is a through rod and takes no extension, but the part number ends in the extension 1A01A (characters 13 to 17)"},
      {"1500D01-13A",          kStrokeTooLong,     "stroke 13A (13 in) is longer than 12A (12 in), the longest stroke of bore 1500 with mount D01"},
      {"1500D1-02A-03A",       kMidBeyondStroke,   "mid position 03A (characters 12 to 14) is beyond the stroke 02A (characters 8 to 10)"},
      {"1500D01-02A-1A13A",    11,                 "rod extension 13A (13 in) is longer than 12 in"},
      {"1500D01-02A-2A03A",    11,                 "thread extension 03A (3 in) is longer than 2 in"},
      {"1500D01-02A-1AXYZ",    10,                 "rod extension XYZ (characters 15 to 17) is not a length code: character 15, 'X', is not a digit"},
      {"1500D01-02A-1201A0ZA", 10,                 "thread extension 0ZA (characters 18 to 20) is not a length code: character 19, 'Z', is not a digit"},
  };
  // clang-format on
  for (const Case& k : cases) {
    SCOPED_TRACE(k.partNumber.substr(0, 20));
    char drawMode = '?';
    const int error = Check(k.partNumber, drawMode);
    ASSERT_EQ(error, k.error);
    const std::string detail =
        RefusalDetail(error, k.partNumber, options, OptionBits(k.partNumber, options).bits);
    EXPECT_EQ(detail.rfind(k.detail, 0), 0u) << detail;
  }
  // A side-ported record the catalogue lacks: the mount is named with its side ports.
  EXPECT_EQ(RefusalDetail(kMountNotWithBore, "1500D04-02A-50", options, kSidePorts),
            "mount D04 (characters 5 to 7) with side ports (50) is not made in bore 1500");
}

TEST_F(PartNumberCheck, AccessoryFallback) {
  char drawMode = 'M';
  EXPECT_EQ(Check("M190008", drawMode), 0);
  EXPECT_EQ(drawMode, 'X');
  ASSERT_TRUE(ctx->Accessory);
  EXPECT_EQ(ctx->Accessory->partNumber, "M190008");
  // An accessory prefix without its record stays refused with the cylinder's error.
  drawMode = 'M';
  EXPECT_EQ(Check("M190009", drawMode), kBoreUnknown);
  EXPECT_EQ(drawMode, 'M');
}

TEST_F(PartNumberCheck, CheckedOptionsMatchTheBuildsBits) {
  char drawMode = '?';
  ASSERT_EQ(Check("1500D01-02A-03", drawMode), 0);
  EXPECT_EQ(OptionBits("1500D01-02A-03", options).bits, kMagnet);
}

// A typed part number is checked as the part-number dialog checks it: the options its bore
// and mount do not allow are dropped before the record is looked up, so a side-ported rear
// pivot mount is refused as an option (4), not as a mount this bore lacks (2). The catalogue
// holds a rear pivot mount but no side-ported record at all.
TEST(TypedPartNumberCheck, DropsTheOptionsTheMountDoesNotAllowBeforeTheRecordCheck) {
  Catalogue catalogue;
  catalogue.mains.push_back(catalogue.main());
  catalogue.mains.back().key = "1500D02";
  catalogue.optionCodes = {"01-1", "02-2", "05-8", "12-3", "20-16", "30-32", "50-64"};
  TempDir dir;
  catalogue.Write(dir);
  Context ctx(dir.path());
  const OptionCodes options = LoadOptionCodes(ctx.data);
  struct Case {
    const char* partNumber;
    int flags;  // the bits it is checked with
    int error;
  };
  // clang-format off
  const Case cases[] = {
      {"1500D02-01A-50", 0,            kBadOption},        // side ports: only nose mounts
      {"1500D01-01A-50", 64,           kMountNotWithBore}, // allowed, but no such record
      {"1500D02-01A-20", 16,           0},                 // ports rotated on a pivot mount
      {"1500D01-01A-20", 0,            kBadOption},        // ... but not on a nose mount
      {"1500D02-01A-12", 0,            kBadOption},        // bumpers with Viton: both dropped
      {"1500D02-01A-ZZ", 8 | 16 | 32,  kBadOption},        // unknown code: every allowed box
      {"9999D02-01A-50", 64,           kBoreUnknown},      // not on the page: bits as typed
      {"1500D13-01A-50", 64,           kMountNotWithBore}, // mount not offered with the bore
      {"1500D02-01A",    0,            0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.partNumber);
    EXPECT_EQ(TypedOptionFlags(c.partNumber, options), c.flags);
    const TypedCheck checked = CheckTypedPartNumber(ctx, options, c.partNumber);
    EXPECT_EQ(checked.code, c.error);
    EXPECT_EQ(checked.optionFlags, c.flags);
    if (c.error == 0) {
      EXPECT_EQ(checked.drawMode, 'M');
    }
  }
}

}  // namespace
}  // namespace pistra::test
