// Sizing and selection over a catalogue: the optional SIZING.DAT and its faults, part numbers
// through the check, and the selection over the shipped catalogue.

#include <gtest/gtest.h>

#include <set>

#include "cylinder/check.h"
#include "cylinder/context.h"
#include "data/catalog.h"
#include "data/errors.h"
#include "sizing/lookup.h"
#include "sizing/quantity.h"
#include "sizing/select.h"
#include "support/tempdir.h"

namespace pistra::sizing {
namespace {

constexpr double kPsi = kPascalsPerPsi;
constexpr double kLbf = kNewtonsPerPoundForce;

std::shared_ptr<const Catalog> Shipped() {
  static const std::shared_ptr<const Catalog> catalog = Catalog::Load(PISTRA_CATALOG_DIR);
  return catalog;
}

TEST(RatedData, ReadsTheFileUnits) {
  test::TempDir dir;
  dir.WriteLines("SIZING.DAT", {"1500D01", "10 250 0 0 0.25 0.05 0.5 3 20 0", "1500S01",
                                "20 250 7 16 0.3 0.05 0.5 3 20 0.1"});
  const DataFolder data(dir.path());
  EXPECT_TRUE(HasRatedData(data));
  const std::optional<RatedData> r = ReadRatedData(data, "1500S01");
  ASSERT_TRUE(r);
  EXPECT_NEAR(r->pressureMin, 20 * kPsi, 1e-9);
  EXPECT_NEAR(r->pressureMax, 250 * kPsi, 1e-6);
  EXPECT_NEAR(r->springStart, 7 * kLbf, 1e-12);
  EXPECT_NEAR(r->springEnd, 16 * kLbf, 1e-12);
  EXPECT_NEAR(r->movingMassZero, 0.3 * kKilogramsPerPound, 1e-12);
  EXPECT_NEAR(r->movingMassPerStroke, 0.05 * kKilogramsPerPound / kMetresPerInch, 1e-9);
  EXPECT_NEAR(r->energyBumpers, 3 * kJoulesPerInchPound, 1e-12);
  EXPECT_NEAR(r->rodBore, 0.1 * kMetresPerInch, 1e-12);
  EXPECT_EQ(r->line, 4);
  EXPECT_FALSE(ReadRatedData(data, "1500D02"));
  EXPECT_EQ(ReadAllRatedData(data).size(), 2u);
}

TEST(RatedData, WithoutTheFileNothingIsRead) {
  test::TempDir dir;
  const DataFolder data(dir.path());
  EXPECT_FALSE(HasRatedData(data));
  EXPECT_FALSE(ReadRatedData(data, "1500D01"));
  EXPECT_TRUE(ReadAllRatedData(data).empty());
}

TEST(RatedData, FaultsAreReportedAtTheirLine) {
  struct Case {
    const char* what;
    std::string contents;
    int line;
    const char* says;
  } cases[] = {
      {"a word among the numbers", "1500D01\r\n10 250 0 x 0.25 0.05 0.5 3 20 0\r\n", 2,
       "expected a number"},
      {"a short data line", "1500D01\r\n10 250 0 0\r\n1500D02\r\n10 250 0 0 0 0 0 0 0 0\r\n", 3,
       "expected a number"},
      {"an empty pressure range", "1500D01\r\n250 250 0 0 0.25 0.05 0.5 3 20 0\r\n", 2, "empty"},
      {"a negative value", "1500D01\r\n10 250 0 0 -0.25 0.05 0.5 3 20 0\r\n", 2, "negative"},
      {"a spring weaker at its end", "1500S01\r\n20 250 9 4 0.25 0.05 0.5 3 20 0\r\n", 2,
       "below its start"},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    dir.WriteRaw("SIZING.DAT", c.contents);
    const DataFolder data(dir.path());
    try {
      ReadAllRatedData(data);
      ADD_FAILURE() << c.what << " was read";
    } catch (const DataError& e) {
      EXPECT_EQ(e.file(), "SIZING.DAT") << c.what;
      EXPECT_EQ(e.line(), c.line) << c.what << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
  // A folder standing under the name is a fault, not an absent file.
  test::TempDir dir;
  std::filesystem::create_directory(dir / "SIZING.DAT");
  EXPECT_THROW(HasRatedData(DataFolder(dir.path())), DataError);
}

TEST(LookUpCylinder, PartNumbersGoThroughTheCheck) {
  Context ctx(Shipped());
  const OptionCodes options = LoadOptionCodes(ctx.data);
  const PartLookup found = LookUpCylinder(ctx, options, "1500D01-04A");
  ASSERT_TRUE(found.cylinder) << found.refused;
  const Cylinder& c = *found.cylinder;
  EXPECT_NEAR(c.bore / kMetresPerInch, 1.5, 1e-12);
  EXPECT_NEAR(c.rod / kMetresPerInch, 0.5, 1e-12);
  EXPECT_NEAR(c.stroke / kMetresPerInch, 4, 1e-12);
  EXPECT_TRUE(c.rated);
  // 1 1/2 in at 80 psi, through the whole road from the part number.
  EXPECT_NEAR(*TheoreticalForces(c, 80 * kPsi).Extend() / kLbf, 141.37, 0.01);

  // A rear pivot's free length runs from the pivot, over the body the options lengthen (the
  // magnet band of 1500D02 adds 1/4 in) and the rod out by the stroke.
  const PartLookup plain = LookUpCylinder(ctx, options, "1500D02-04A");
  const PartLookup magnet = LookUpCylinder(ctx, options, "1500D02-04A-03");
  ASSERT_TRUE(plain.cylinder && magnet.cylinder);
  EXPECT_NEAR((magnet.cylinder->pivotToHead - plain.cylinder->pivotToHead) / kMetresPerInch, 0.25,
              1e-9);
  EXPECT_NEAR(RodBuckling(*plain.cylinder, 80 * kPsi, 3.5)->freeLength / kMetresPerInch,
              plain.cylinder->pivotToHead / kMetresPerInch + 1.25 + 2 * 4, 1e-9);

  // The nominal bores as the builder names them.
  EXPECT_EQ(NominalBoreInches("0313"), 0.3125);
  EXPECT_EQ(NominalBoreInches("1062"), 1.0625);
  EXPECT_EQ(NominalBoreInches("2500"), 2.5);
  EXPECT_EQ(NominalBoreInches("9999"), -1);

  // A hex rod is sized across its flats; a hollow rod takes its bore from the file.
  const PartLookup hex = LookUpCylinder(ctx, options, "1500N01-02A");
  ASSERT_TRUE(hex.cylinder) << hex.refused;
  EXPECT_TRUE(hex.cylinder->hexRod);
  EXPECT_NEAR(hex.cylinder->rod / kMetresPerInch, 0.4375, 1e-5);
  const PartLookup hollow = LookUpCylinder(ctx, options, "1500DH3-02A");
  ASSERT_TRUE(hollow.cylinder) << hollow.refused;
  EXPECT_GT(hollow.cylinder->rodBore, 0);

  struct Refused {
    const char* partNumber;
    int error;
    const char* says;
  } refused[] = {
      {"1500D01-99A", kStrokeTooLong, "error 9"},
      {"9999D01-01A", kBoreUnknown, "error 1"},
      {"1500D01-01A-77", kBadOption, "77"},
  };
  for (const Refused& r : refused) {
    const PartLookup l = LookUpCylinder(ctx, options, r.partNumber);
    EXPECT_FALSE(l.cylinder) << r.partNumber;
    EXPECT_EQ(l.error, r.error) << r.partNumber;
    EXPECT_NE(l.refused.find(r.says), std::string::npos) << l.refused;
  }
  const PartLookup accessory = LookUpCylinder(ctx, options, "M117008");
  EXPECT_FALSE(accessory.cylinder);
  EXPECT_NE(accessory.refused.find("accessory"), std::string::npos) << accessory.refused;
}

TEST(LookUpCylinder, ABoreAndMountTheCatalogueDoesNotOfferIsRefused) {
  // A catalogue that carries a record for 1750D01, which the builder's tables do not offer:
  // the check finds the record, the sizing still refuses the cylinder.
  test::TempDir dir;
  for (const std::string& name : Catalog::FileNames()) {
    std::filesystem::copy_file(std::filesystem::path(PISTRA_CATALOG_DIR) / name, dir / name);
  }
  const std::string cylinders = dir.Read("CYLINFO1.DAT");
  const std::size_t at = cylinders.find("1750S01 ");
  ASSERT_NE(at, std::string::npos);
  const std::size_t end = cylinders.find("\r\n", cylinders.find("\r\n", at) + 2) + 2;
  std::string record = cylinders.substr(at, end - at);
  record.replace(0, 7, "1750D01");
  dir.WriteRaw("CYLINFO1.DAT", record + cylinders);
  Context ctx(dir.path());
  const OptionCodes options = LoadOptionCodes(ctx.data);
  ASSERT_EQ(CheckTypedPartNumber(ctx, options, "1750D01-02A").code, 0);
  const PartLookup l = LookUpCylinder(ctx, options, "1750D01-02A");
  EXPECT_FALSE(l.cylinder);
  EXPECT_NE(l.refused.find("does not offer the bore 1750 with the mount D01"), std::string::npos)
      << l.refused;
}

TEST(LookUpCylinder, WithoutTheDataFileGeometryStillAnswers) {
  test::TempDir dir;
  for (const std::string& name : Catalog::FileNames()) {
    if (name != kSizingFile) {
      std::filesystem::copy_file(std::filesystem::path(PISTRA_CATALOG_DIR) / name, dir / name);
    }
  }
  Context ctx(dir.path());
  const OptionCodes options = LoadOptionCodes(ctx.data);
  const PartLookup found = LookUpCylinder(ctx, options, "1500S01-02A");
  ASSERT_TRUE(found.cylinder);
  EXPECT_FALSE(found.cylinder->rated);
  Question q;
  q.pressure = 80 * kPsi;
  const Report r = Size(*found.cylinder, q);
  EXPECT_TRUE(r.refused.empty());
  EXPECT_TRUE(r.airPerCycle);
  EXPECT_TRUE(r.buckling);
  EXPECT_FALSE(r.forces.Extend());
  ASSERT_FALSE(r.missing.empty());
  EXPECT_NE(r.missing.front().find("has no SIZING.DAT"), std::string::npos) << r.missing.front();
}

Requirement Asked(double loadLbf, double psi, double strokeIn) {
  Requirement r;
  r.question.load = loadLbf * kLbf;
  r.question.pressure = psi * kPsi;
  r.stroke = strokeIn * kMetresPerInch;
  return r;
}

TEST(Select, CandidatesAreRealPartNumbersBestFirst) {
  const DataFolder data(Shipped());
  const std::vector<Combination> combos = ReadCombinations(data);
  ASSERT_GT(combos.size(), 100u);
  Context ctx(Shipped());
  const OptionCodes options = LoadOptionCodes(ctx.data);

  const Selection s = Select(combos, Asked(45, 87, 4), options);
  EXPECT_EQ(s.strokeCode, "04A");
  ASSERT_FALSE(s.fits.empty());
  double lastBore = 0;
  std::set<std::string> seen;
  for (const Candidate& c : s.fits) {
    // Every candidate is a part number the check accepts, at the stroke asked for.
    EXPECT_EQ(CheckTypedPartNumber(ctx, options, c.partNumber).code, 0) << c.partNumber;
    EXPECT_TRUE(seen.insert(c.partNumber).second) << c.partNumber;
    EXPECT_NE(c.partNumber.find("-04A"), std::string::npos);
    EXPECT_GE(c.report.cylinder.bore, lastBore) << c.partNumber;
    lastBore = c.report.cylinder.bore;
    ASSERT_TRUE(c.report.load && c.report.load->ratio);
    EXPECT_LE(*c.report.load->ratio, 0.7) << c.partNumber;
    EXPECT_TRUE(c.failures.empty());
  }
  // 45 lbf at 87 psi and 0.7: at least 0.739 in^2 of piston, a 1 in bore; the 7/8 in
  // (0.601 in^2) is too small. The smallest bore that fits comes first.
  EXPECT_EQ(s.fits.front().partNumber.substr(0, 4), "1062");
  bool nearNamesSmaller = false;
  for (const Candidate& c : s.near) {
    EXPECT_FALSE(c.failures.empty()) << c.partNumber;
    nearNamesSmaller |= c.partNumber.substr(0, 4) == "0875";
  }
  EXPECT_TRUE(nearNamesSmaller);

  // A stroke in millimetres is rounded up to the next length code: 100 mm is 3 15/16 in.
  EXPECT_EQ(Select(combos, Asked(45, 87, 100 / 25.4), options).strokeCode, "03P");
  EXPECT_EQ(StrokeCodeAtLeast(0.1016), "04A");
  EXPECT_EQ(StrokeCodeAtLeast(0.10161), "04B");
}

TEST(Select, FiltersAndRefusals) {
  const DataFolder data(Shipped());
  const std::vector<Combination> combos = ReadCombinations(data);
  Context ctx(Shipped());
  const OptionCodes options = LoadOptionCodes(ctx.data);

  // A mount by its code or by the builder's name gives the same candidates.
  Requirement byCode = Asked(45, 87, 4);
  byCode.mount = "D02";
  Requirement byName = Asked(45, 87, 4);
  byName.mount = "d/a rear pivot mount";
  const Selection a = Select(combos, byCode, options);
  const Selection b = Select(combos, byName, options);
  ASSERT_FALSE(a.fits.empty());
  ASSERT_EQ(a.fits.size(), b.fits.size());
  for (std::size_t i = 0; i < a.fits.size(); ++i) {
    EXPECT_EQ(a.fits[i].partNumber, b.fits[i].partNumber);
    EXPECT_EQ(a.fits[i].partNumber.substr(4, 3), "D02");
  }

  // The action, and an option only where it is made (no magnet on the two smallest bores).
  Requirement spring = Asked(5, 80, 2);
  spring.action = Action::SpringReturn;
  spring.options = "03";
  const Selection s = Select(combos, spring, options);
  ASSERT_FALSE(s.fits.empty());
  for (const Candidate& c : s.fits) {
    EXPECT_EQ(c.partNumber[4], 'S') << c.partNumber;
    EXPECT_EQ(c.partNumber.substr(c.partNumber.size() - 3), "-03");
    EXPECT_NE(c.partNumber.substr(0, 4), "0313");
    EXPECT_NE(c.partNumber.substr(0, 4), "0438");
    EXPECT_EQ(CheckTypedPartNumber(ctx, options, c.partNumber).code, 0) << c.partNumber;
  }

  // Longer than any bore and mount is made: nothing, and nothing near either.
  const Selection tooLong = Select(combos, Asked(45, 87, 40), options);
  EXPECT_TRUE(tooLong.fits.empty());
  // More than the biggest bore can push: none fits, the nearest say why.
  const Selection heavy = Select(combos, Asked(5000, 87, 4), options);
  EXPECT_TRUE(heavy.fits.empty());
  ASSERT_FALSE(heavy.near.empty());
  EXPECT_LE(heavy.near.size(), kNearCount);
  EXPECT_NE(heavy.near.front().failures.front().find("load ratio"), std::string::npos);
  // Above the rated pressure of every cylinder: each is refused with the reason.
  const Selection high = Select(combos, Asked(45, 300, 4), options);
  EXPECT_TRUE(high.fits.empty());
  ASSERT_FALSE(high.near.empty());
  EXPECT_NE(high.near.front().failures.front().find("above the rated range"), std::string::npos);
  // An option code the catalogue does not have.
  Requirement unknown = Asked(45, 87, 4);
  unknown.options = "77";
  EXPECT_NE(Select(combos, unknown, options).refused.find("77"), std::string::npos);
}

TEST(Select, MovingLoadsNeedTheirStop) {
  const DataFolder data(Shipped());
  const std::vector<Combination> combos = ReadCombinations(data);
  Context ctx(Shipped());
  const OptionCodes options = LoadOptionCodes(ctx.data);
  Requirement r = Asked(20, 87, 4);
  r.question.mass = 2.0;
  r.question.speed = 0.3;
  r.mount = "D01";
  const Selection s = Select(combos, r, options);
  ASSERT_FALSE(s.fits.empty());
  bool added = false;
  for (const Candidate& c : s.fits) {
    ASSERT_TRUE(c.report.stopping) << c.partNumber;
    ASSERT_TRUE(c.stopMargin);
    EXPECT_GE(*c.stopMargin, 1.0) << c.partNumber;
    EXPECT_EQ(c.report.load->factor, kLoadFactorMoving);
    if (!c.note.empty()) {
      added = true;
      EXPECT_TRUE(c.report.cylinder.bumpers);
      EXPECT_EQ(CheckTypedPartNumber(ctx, options, c.partNumber).code, 0) << c.partNumber;
    }
  }
  // 2 kg at 0.3 m/s is 0.09 J: more than the plain stops of these bores take, so bumpers are
  // added where they are made.
  EXPECT_TRUE(added);
}

TEST(ShippedCatalogue, EveryCombinationHasSensibleSizingData) {
  const DataFolder data(Shipped());
  const auto all = ReadAllRatedData(data);
  std::set<std::string> keys;
  for (const auto& [key, r] : all)
    keys.insert(key);
  for (const Combination& c : ReadCombinations(data)) {
    EXPECT_TRUE(keys.count(c.key)) << c.key;
    ASSERT_TRUE(c.cylinder.rated) << c.key;
    const bool spring = c.cylinder.action != Action::DoubleActing;
    EXPECT_EQ(c.cylinder.rated->springEnd > 0, spring) << c.key;
    // A spring cylinder's rated minimum pressure still moves it against its spring.
    Question q;
    q.pressure = c.cylinder.rated->pressureMin;
    Cylinder cyl = c.cylinder;
    cyl.stroke = 0.0254;
    const Forces f = TheoreticalForces(cyl, q.pressure);
    ASSERT_TRUE(f.Extend() && f.Retract()) << c.key;
    EXPECT_GT(*f.Extend(), 0) << c.key;
    EXPECT_GT(*f.Retract(), 0) << c.key;
    EXPECT_EQ(c.cylinder.rated->energyBumpers > 0, c.cylinder.bumpersOffered) << c.key;
  }
}

}  // namespace
}  // namespace pistra::sizing
