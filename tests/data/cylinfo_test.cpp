/*
 * Drives LoadCylinder and CheckCylinder with part numbers against a small CYLINFO1.DAT written to
 * a temporary folder and read through a DataFolder. The main record supplies the end codes that
 * lead on to the H and C records, and the bore leads to the D record, so one part number exercises
 * a chain of lookups. Data values are runs of consecutive numbers, so a value found in a field
 * tells which record and which position it came from. Fields preset to odd values such as -5 show
 * whether a call wrote them, cleared them or left them alone.
 */
#include "data/cylinfo.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "data/errors.h"
#include "support/tempdir.h"

namespace pistra {
namespace {

// Bits of the options argument. The value -1 has both of them set, yet the tests expect it to
// switch on neither, so -1 has to be told apart before a bit is tested.
constexpr int kPivotBushingBit = 8;
constexpr int kSidePortsBit = 64;

// A data line of `count` numbers first, first + 1, ...
std::string Numbers(int first, int count) {
  std::string line;
  // The blank goes before each number but the first, so Numbers(301, 3) gives "301 302 303" with
  // no blank at the end.
  for (int i = 0; i < count; ++i)
    line += (i ? " " : "") + std::to_string(first + i);
  return line;
}

// Main values 1..20, side-ports variant 21..40, H 101..108, C 201..212, D 301..303.
// An end record is keyed by its code after the first dash: "M1-15" -> "H15".
void WriteCatalogue(const test::TempDir& dir) {
  // Order matters here: a main record is found by prefix and the first match wins, so the plain
  // 1500D01 has to stand above 1500D0150. Moving the two would make the plain key load 21..40. The
  // end records are matched by whole line, so their order is free.
  dir.WriteLines("CYLINFO1.DAT", {
                                     "1500D01 M1-15 M2-15B RTH",
                                     Numbers(1, 20),
                                     "1500D0150 M1-15 M2-15B RTS",
                                     Numbers(21, 20),
                                     "1500D1- M1-15 M2-15B RTH",
                                     Numbers(1, 20),
                                     "0750D01 M1N M2-75 RTC",  // head code without '-'
                                     Numbers(1, 20),
                                     "0875D01 M1-87 M2-87 RTC",  // neither H nor C record
                                     Numbers(1, 20),
                                     "h15",  // lower case still matches H15
                                     Numbers(101, 8),
                                     "HM1N",
                                     Numbers(111, 8),
                                     "C15B",
                                     Numbers(201, 12),
                                     "C87 ",  // trailing blank: never the whole key line
                                     Numbers(221, 12),
                                     "D-1500",
                                     Numbers(301, 3),
                                 });
}

// Keeps a copy of the record as it stood during the call, so scaling done afterwards on the
// caller's record does not show in it.
struct Recorder : CylinderListener {
  void RebuildCylinderList(const std::string& partNumber, const rlod& record) override {
    calls.emplace_back(partNumber, record);
  }
  std::vector<std::pair<std::string, rlod>> calls;
};

// Pairs a field with its expected value through a member pointer, so that one loop can check them
// all and name the one that differs.
struct Field {
  const char* name;
  double rlod::*member;
  double value;
};

// The full load of 1500D01 from the catalogue above, in inches.
// clang-format off
const Field kLoaded[] = {
    {"TubeDiameter", &rlod::TubeDiameter, 1},       {"TubeInset", &rlod::TubeInset, 2},
    {"ThreadLength", &rlod::ThreadLength, 3},       {"RodExtension", &rlod::RodExtension, 4},
    {"WrenchFlats", &rlod::WrenchFlats, 5},         {"RodDiameter", &rlod::RodDiameter, 6},
    {"VentOffset", &rlod::VentOffset, 7},           {"VentDiameter", &rlod::VentDiameter, 8},
    {"PivotPin", &rlod::PivotPin, 9},               {"MainValue10", &rlod::MainValue10, 10},
    {"PitchLength", &rlod::PitchLength, 11},        {"StrokePitch", &rlod::StrokePitch, 12},
    {"MainValue13", &rlod::MainValue13, 13},        {"OptionLength1", &rlod::OptionLength1, 14},
    {"OptionLength4", &rlod::OptionLength4, 15},    {"OptionLength5", &rlod::OptionLength5, 16},
    {"MainValue17", &rlod::MainValue17, 17},        {"MainValue18", &rlod::MainValue18, 18},
    {"BaseLength", &rlod::BaseLength, 19},          {"RodShapeLength", &rlod::RodShapeLength, 20},
    {"HeadHeight", &rlod::HeadHeight, 101},         {"NoseDiameter", &rlod::NoseDiameter, 102},
    {"NoseLength", &rlod::NoseLength, 103},         {"HeadFace", &rlod::HeadFace, 104},
    {"HeadMountOffset", &rlod::HeadMountOffset, 105}, {"HeadMountSize", &rlod::HeadMountSize, 106},
    {"FrontTubeStart", &rlod::FrontTubeStart, 107}, {"FrontPortX", &rlod::FrontPortX, 108},
    {"CapHeight", &rlod::CapHeight, 201},           {"RearPilotDiameter", &rlod::RearPilotDiameter, 202},
    {"CapValue3", &rlod::CapValue3, 203},           {"CapLength", &rlod::CapLength, 204},
    {"ClevisWidth", &rlod::ClevisWidth, 205},       {"CapPilotDiameter", &rlod::CapPilotDiameter, 206},
    {"PivotToCapFace", &rlod::PivotToCapFace, 207}, {"PivotHoleDiameter", &rlod::PivotHoleDiameter, 208},
    {"PivotBoss", &rlod::PivotBoss, 209},           {"RearTubeEnd", &rlod::RearTubeEnd, 210},
    {"RearPortX", &rlod::RearPortX, 211},           {"RearExtent", &rlod::RearExtent, 212},
    {"CouplingX", &rlod::CouplingX, 0},             {"CouplingBack", &rlod::CouplingBack, 0},
    {"CouplingLength", &rlod::CouplingLength, 0},
};
// clang-format on

// Fields the cylinder loads never touch.
rlod WithUntouchedFields() {
  // Nonzero and all different, so a load that resets the whole record, or scales these fields with
  // the others, is noticed.
  rlod r;
  r.Extension1A = 7;
  r.Extension2A = 8;
  r.NutAcrossFlats = 9;
  r.DimRowGap = 10;
  return r;
}

// In kLoaded the 20 main values are followed by the 8 of H15 and the 12 of C15B. The coupling
// fields are 0 because mount D01 has no D record to read.
TEST(LoadCylinder, FillsEveryFieldFromMainHeadAndCapRecords) {
  test::TempDir dir;
  WriteCatalogue(dir);
  DataFolder data(dir.path());
  rlod r = WithUntouchedFields();
  ASSERT_EQ(LoadCylinder(data, r, "1500D01-01A", 0, nullptr), 0);
  EXPECT_EQ(r.FrontEndCode, "M1-15");
  EXPECT_EQ(r.RearEndCode, "M2-15B");
  EXPECT_EQ(r.RodEndCode, "RTH");
  for (const Field& f : kLoaded)
    EXPECT_EQ(r.*f.member, f.value) << f.name;
  EXPECT_EQ(r.Extension1A, 7);
  EXPECT_EQ(r.Extension2A, 8);
  EXPECT_EQ(r.NutAcrossFlats, 9);
  EXPECT_EQ(r.DimRowGap, 10);
}

TEST(LoadCylinder, MillimetresScaleEveryLengthAndKeepThePivotBushingMarker) {
  test::TempDir dir;
  WriteCatalogue(dir);
  DataFolder data(dir.path());
  rlod r = WithUntouchedFields();
  r.UnitFactor = 25.4;
  Recorder listener;
  ASSERT_EQ(LoadCylinder(data, r, "1500D01-01A", kPivotBushingBit, &listener), 0);
  for (const Field& f : kLoaded) {
    // The marker replaces the loaded 9 and must come through as exactly -1, not -25.4. The other
    // fields are compared without tolerance, which holds as long as each is multiplied by the
    // factor just once: 19 becomes 19 * 25.4.
    double expected = f.member == &rlod::PivotPin ? -1 : f.value * 25.4;
    EXPECT_EQ(r.*f.member, expected) << f.name;
  }
  EXPECT_EQ(r.Extension1A, 7);  // extensions are scaled where they are parsed
  EXPECT_EQ(r.NutAcrossFlats, 9);
  // The accessory list sizes its accessories in inches: it sees the record before scaling.
  ASSERT_EQ(listener.calls.size(), 1u);
  // The copy also fixes the order of steps: the cap record is read and the pivot marker set before
  // the listener is called, and scaling comes last.
  EXPECT_EQ(listener.calls[0].first, "1500D01-01A");
  EXPECT_EQ(listener.calls[0].second.TubeDiameter, 1);
  EXPECT_EQ(listener.calls[0].second.PivotPin, -1);
  EXPECT_EQ(listener.calls[0].second.CapHeight, 201);
}

// The key is the first seven characters, four of bore and three of mount, with "50" added for side
// ports: "1500D01-01A" gives 1500D01 or 1500D0150. "1500D0" is refused although, as a prefix, it
// would match the 1500D01 line.
TEST(LoadCylinder, BuildsTheMainKeyFromBoreMountAndSidePorts) {
  test::TempDir dir;
  WriteCatalogue(dir);
  DataFolder data(dir.path());
  struct Case {
    const char* name;
    const char* partNumber;
    int bits;
    int code;
    double tubeDiameter;  // 1 plain record, 21 side-ports record, -5 left as it was
    const char* rodEndCode;
  };
  // clang-format off
  const Case cases[] = {
      {"plain",                       "1500D01-01A",  0,                   0, 1,  "RTH"},
      {"side ports append 50",        "1500D01-01A",  kSidePortsBit,       0, 21, "RTS"},
      {"side ports with others",      "1500D01-01A",  kSidePortsBit | 13,  0, 21, "RTS"},
      {"unknown options: no 50",      "1500D01-01A",  -1,                  0, 1,  "RTH"},
      {"lower-case part number",      "1500d01-01a",  0,                   0, 1,  "RTH"},
      {"bore-and-mount only",         "1500D01",      0,                   0, 1,  "RTH"},
      {"unknown mount",               "1500Z99-01A",  0,                   1, -5, "old"},
      {"side ports not in the file",  "0750D01-01A",  kSidePortsBit,       1, -5, "old"},
      {"too short for a mount",       "1500D0",       0,                   1, -5, "old"},
      {"empty part number",           "",             0,                   1, -5, "old"},
  };
  // clang-format on
  for (const Case& c : cases) {
    // A fresh record for each case, so values from an earlier successful load cannot hide that a
    // refused one should leave the fields alone.
    rlod r;
    r.TubeDiameter = -5;
    r.RodEndCode = "old";
    EXPECT_EQ(LoadCylinder(data, r, c.partNumber, c.bits, nullptr), c.code) << c.name;
    EXPECT_EQ(r.TubeDiameter, c.tubeDiameter) << c.name;
    EXPECT_EQ(r.RodEndCode, c.rodEndCode) << c.name;
  }
}

TEST(LoadCylinder, ASidePortsRecordBeforeThePlainOneAnswersThePlainKey) {
  test::TempDir dir;
  dir.WriteLines("CYLINFO1.DAT", {"1500D0150 A B C", Numbers(21, 20),  //
                                  "1500D01 A B C", Numbers(1, 20)});
  DataFolder data(dir.path());
  rlod r;
  EXPECT_EQ(LoadCylinder(data, r, "1500D01-01A", 0, nullptr), 0);
  EXPECT_EQ(r.TubeDiameter, 21);
}

// A missing end record does not fail the load: the code stays 0, the record's fields become 0 and
// the key goes to the observer. "M2-75" asks for C75, which the file lacks, and "M2-87" asks for
// C87, which the line "C87 " with its blank does not satisfy. C is reported before H.
TEST(LoadCylinder, EndRecordsAreFoundByTheirWholeKeyLine) {
  test::TempDir dir;
  WriteCatalogue(dir);
  DataFolder data(dir.path());
  std::vector<std::string> missing;
  data.SetMissingObserver([&](const std::string& file, const std::string& key) {
    missing.push_back(file + ":" + key);
  });
  struct Case {
    const char* name;
    const char* partNumber;
    double headHeight;
    double capHeight;
    std::vector<std::string> missing;
  };
  // clang-format off
  const Case cases[] = {
      {"H and C found",             "1500D01-01A", 101, 201, {}},
      {"head code without dash",    "0750D01-01A", 111, 0,   {"CYLINFO1.DAT:C75"}},
      {"trailing blank, no record", "0875D01-01A", 0,   0,   {"CYLINFO1.DAT:C87", "CYLINFO1.DAT:H87"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    // The observer stays attached for all cases, so the list has to be emptied before each load.
    missing.clear();
    rlod r;
    // Takes the first and last field of each end record, so the checks below show that a record
    // not found clears its whole range.
    r.CapHeight = r.HeadHeight = r.RearExtent = r.FrontPortX = -5;
    ASSERT_EQ(LoadCylinder(data, r, c.partNumber, 0, nullptr), 0) << c.name;
    EXPECT_EQ(r.HeadHeight, c.headHeight) << c.name;
    EXPECT_EQ(r.CapHeight, c.capHeight) << c.name;
    EXPECT_EQ(r.FrontPortX == 0, c.headHeight == 0) << c.name;
    EXPECT_EQ(r.RearExtent == 0, c.capHeight == 0) << c.name;
    EXPECT_EQ(missing, c.missing) << c.name;
  }
}

// The mount "1-" makes the load look for "D-" and the bore, here D-1500. For other mounts the
// coupling is cleared without a lookup, so nothing is reported.
TEST(LoadCylinder, OnlyTheMultipositionMountHasACoupling) {
  test::TempDir dir;
  WriteCatalogue(dir);
  DataFolder data(dir.path());
  std::vector<std::string> missing;
  data.SetMissingObserver(
      [&](const std::string&, const std::string& key) { missing.push_back(key); });
  rlod r;
  ASSERT_EQ(LoadCylinder(data, r, "1500D1-02A-01A", 0, nullptr), 0);
  EXPECT_EQ(r.CouplingX, 301);
  EXPECT_EQ(r.CouplingBack, 302);
  EXPECT_EQ(r.CouplingLength, 303);
  // Uses the same record on purpose: the 301 to 303 of the load before must not survive.
  ASSERT_EQ(LoadCylinder(data, r, "1500D01-02A", 0, nullptr), 0);
  EXPECT_EQ(r.CouplingX, 0);
  EXPECT_EQ(r.CouplingLength, 0);
  EXPECT_TRUE(missing.empty());

  // The same DataFolder picks up the rewritten file. Codes A and B have no dash, so they are used
  // whole as HA and CB, and neither these nor D-1500 is in the file now.
  dir.WriteLines("CYLINFO1.DAT", {"1500D1- A B C", Numbers(1, 20)});
  r.CouplingBack = 5;
  ASSERT_EQ(LoadCylinder(data, r, "1500D1-02A-01A", 0, nullptr), 0);
  EXPECT_EQ(r.CouplingBack, 0);
  EXPECT_EQ(missing, (std::vector<std::string>{"CB", "HA", "D-1500"}));
}

// The pivot marker and the listener call do not depend on finding the record, but scaling does:
// HeadHeight stays 2 and does not become 50.8.
TEST(LoadCylinder, AMissingMainRecordStillMarksThePivotBushingAndTellsTheListener) {
  test::TempDir dir;
  WriteCatalogue(dir);
  DataFolder data(dir.path());
  Recorder listener;
  rlod r;
  r.UnitFactor = 25.4;
  r.PivotPin = 0.5;
  r.HeadHeight = 2;
  EXPECT_NE(LoadCylinder(data, r, "2000D02-01A", kPivotBushingBit, &listener), 0);
  EXPECT_EQ(r.PivotPin, -1);
  EXPECT_EQ(r.HeadHeight, 2);  // nothing found, nothing scaled
  ASSERT_EQ(listener.calls.size(), 1u);
  EXPECT_EQ(listener.calls[0].first, "2000D02-01A");

  // Unknown option codes (-1) carry no pivot bushing.
  r.PivotPin = 0.5;
  // Bit 8 is set in -1 as well, yet the pin stays 0.5: neither marked as -1 nor scaled to 12.7.
  EXPECT_NE(LoadCylinder(data, r, "2000D02-01A", -1, nullptr), 0);
  EXPECT_EQ(r.PivotPin, 0.5);
}

// Values are read by count, not by line. With three of the twenty present, the rest become 0 at
// the end of the file, which also overwrites the 5 in BaseLength.
TEST(LoadCylinder, AShortDataLineReadsZeroAtTheEndAndFailsOnTheNextKey) {
  test::TempDir dir;
  dir.WriteLines("CYLINFO1.DAT", {"1500D01 A B C", "1 2 3"});
  DataFolder data(dir.path());
  rlod r;
  r.BaseLength = 5;
  ASSERT_EQ(LoadCylinder(data, r, "1500D01-01A", 0, nullptr), 0);
  EXPECT_EQ(r.ThreadLength, 3);
  EXPECT_EQ(r.RodExtension, 0);
  EXPECT_EQ(r.BaseLength, 0);

  dir.WriteLines("CYLINFO1.DAT", {"1500D01 A B C", "1 2 3", "HA", "1 2 3 4 5 6 7 8"});
  try {
    LoadCylinder(data, r, "1500D01-01A", 0, nullptr);
    FAIL() << "no error raised";
  } catch (const DataError& e) {
    EXPECT_EQ(e.file(), "CYLINFO1.DAT");
    EXPECT_EQ(e.line(), 3);
    EXPECT_NE(std::string(e.what()).find("'HA'"), std::string::npos) << e.what();
  }
}

// Without the file there is no answer code at all, so a caller can tell absent data from an
// unknown cylinder. Creating the DataFolder does not throw yet.
TEST(LoadCylinder, AMissingFileIsADataError) {
  test::TempDir dir;
  DataFolder data(dir.path());
  rlod r;
  EXPECT_THROW(LoadCylinder(data, r, "1500D01-01A", 0, nullptr), DataError);
  EXPECT_THROW(CheckCylinder(data, r, "1500D01-01A", 0), DataError);
}

// Code 2 means that the bore has records but none for this mount: 1500Z99 fails while 1500 is
// there. Code 1 means that the bore itself is unknown, and "15" counts as such although lines
// begin with it. LoadCylinder answers 1 in both situations.
TEST(CheckCylinder, AnswersFoundUnknownBoreOrUnknownMount) {
  test::TempDir dir;
  WriteCatalogue(dir);
  DataFolder data(dir.path());
  struct Case {
    const char* name;
    const char* partNumber;
    int bits;
    int code;
    double tubeDiameter;  // -5: left as it was
  };
  // clang-format off
  const Case cases[] = {
      {"found",                    "1500D01-01A", 0,             0, 1},
      {"side-ports record",        "1500D01-01A", kSidePortsBit, 0, 21},
      {"unknown options: plain",   "1500D01-01A", -1,            0, 1},
      {"mount not with this bore", "1500Z99-01A", 0,             2, -5},
      {"side ports not with it",   "0750D01-01A", kSidePortsBit, 2, -5},
      {"bore unknown",             "0313Z99-01A", 0,             1, -5},
      {"bore only",                "1500",        0,             2, -5},
      {"six characters",           "1500D0",      0,             2, -5},
      {"half a bore",              "15",          0,             1, -5},
      {"empty",                    "",            0,             1, -5},
  };
  // clang-format on
  for (const Case& c : cases) {
    rlod r;
    r.TubeDiameter = -5;
    r.HeadHeight = -5;
    r.UnitFactor = 25.4;
    EXPECT_EQ(CheckCylinder(data, r, c.partNumber, c.bits), c.code) << c.name;
    EXPECT_EQ(r.TubeDiameter, c.tubeDiameter) << c.name;  // unscaled
    EXPECT_EQ(r.HeadHeight, -5) << c.name;                // no H record
    EXPECT_EQ(r.RodEndCode, "") << c.name;                // no texts
  }
}

// Asking whether a cylinder exists may well end in a no, so neither refusal reaches the observer,
// unlike an end record that LoadCylinder fails to find.
TEST(CheckCylinder, RefusalsAreAnswersNotMissingData) {
  test::TempDir dir;
  WriteCatalogue(dir);
  DataFolder data(dir.path());
  int reports = 0;
  data.SetMissingObserver([&](const std::string&, const std::string&) { ++reports; });
  rlod r;
  EXPECT_EQ(CheckCylinder(data, r, "0313Z99-01A", 0), 1);
  EXPECT_EQ(CheckCylinder(data, r, "1500Z99-01A", 0), 2);
  EXPECT_EQ(reports, 0);
}

}  // namespace
}  // namespace pistra
