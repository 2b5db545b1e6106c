// The calculations against worked examples reckoned by hand with the textbook formulas:
//   force F = p A (A. Esposito, Fluid Power with Applications, the chapter on cylinder force);
//   free air = swept volume x (p + p_atm) / p_atm per stroke (the same book's pneumatics
//   chapters; SCFM at 14.7 psi);
//   Euler's column load P = pi^2 E I / (k L)^2 (S. Timoshenko and J. Gere, Theory of Elastic
//   Stability, chapter 2; I of a circle pi d^4 / 64, of a hexagon 5 sqrt(3)/144 s^4 as in
//   Roark's Formulas for Stress and Strain, table of section properties).

#include <gtest/gtest.h>

#include <cmath>

#include "sizing/quantity.h"
#include "sizing/sizing.h"

namespace pistra::sizing {
namespace {

constexpr double kPsi = kPascalsPerPsi;
constexpr double kLbf = kNewtonsPerPoundForce;
constexpr double kIn = kMetresPerInch;

Cylinder Make(double boreIn, double rodIn, double strokeIn, Action action = Action::DoubleActing,
              char mount = '1') {
  Cylinder c;
  c.partNumber = "TEST";
  c.action = action;
  c.mount = mount;
  c.throughRod = mount == '3';
  c.bore = boreIn * kIn;
  c.rod = rodIn * kIn;
  c.stroke = strokeIn * kIn;
  return c;
}

RatedData Springs(double startLbf, double endLbf) {
  RatedData r;
  r.pressureMin = 0;
  r.pressureMax = 250 * kPsi;
  r.springStart = startLbf * kLbf;
  r.springEnd = endLbf * kLbf;
  return r;
}

TEST(WorkedExamples, ForcesAtPressure) {
  struct Case {
    const char* what;
    double bore, rod, psi;
    Action action;
    char mount;
    double springStart, springEnd;                            // lbf
    double extendStart, extendEnd, retractStart, retractEnd;  // lbf, by hand
  } cases[] = {
      // 1 1/2 in bore at 80 psi: 1.7671 in^2 x 80 = 141.37 lbf; less the 1/2 in rod's
      // 0.19635 in^2 retracting: 125.66 lbf.
      {"1 1/2 in double acting", 1.5, 0.5, 80, Action::DoubleActing, '1', 0, 0, 141.37, 141.37,
       125.66, 125.66},
      // 2 in bore, 5/8 in rod at 100 psi: 314.16 lbf out, (3.1416 - 0.30680) x 100 in.
      {"2 in double acting", 2.0, 0.625, 100, Action::DoubleActing, '2', 0, 0, 314.16, 314.16,
       283.48, 283.48},
      // A through rod has the annulus on both sides.
      {"2 in through rod", 2.0, 0.625, 100, Action::DoubleActing, '3', 0, 0, 283.48, 283.48, 283.48,
       283.48},
      // 3/4 in spring return at 60 psi: 0.44179 in^2 x 60 = 26.507 lbf, less a spring of
      // 1.8 lbf at the start and 4.0 lbf at the end; the spring alone brings it back.
      {"3/4 in spring return", 0.75, 0.25, 60, Action::SpringReturn, '1', 1.8, 4.0, 24.707, 22.507,
       4.0, 1.8},
      // Reverse acting: the air retracts on the annulus (0.44179 - 0.04909) x 60 = 23.562,
      // against the spring; the spring extends.
      {"3/4 in reverse acting", 0.75, 0.25, 60, Action::ReverseActing, '1', 1.8, 4.0, 4.0, 1.8,
       21.762, 19.562},
  };
  for (const Case& c : cases) {
    Cylinder cyl = Make(c.bore, c.rod, 2, c.action, c.mount);
    if (c.springEnd > 0) cyl.rated = Springs(c.springStart, c.springEnd);
    const Forces f = TheoreticalForces(cyl, c.psi * kPsi);
    ASSERT_TRUE(f.extendStart && f.extendEnd && f.retractStart && f.retractEnd) << c.what;
    EXPECT_NEAR(*f.extendStart / kLbf, c.extendStart, 0.01) << c.what;
    EXPECT_NEAR(*f.extendEnd / kLbf, c.extendEnd, 0.01) << c.what;
    EXPECT_NEAR(*f.retractStart / kLbf, c.retractStart, 0.01) << c.what;
    EXPECT_NEAR(*f.retractEnd / kLbf, c.retractEnd, 0.01) << c.what;
    EXPECT_DOUBLE_EQ(*f.Extend(), std::min(*f.extendStart, *f.extendEnd)) << c.what;
  }
}

TEST(WorkedExamples, SpringForcesAreNeverGuessed) {
  // Without the catalogue's spring forces a spring cylinder's forces are not known at all.
  const Forces f = TheoreticalForces(Make(0.75, 0.25, 2, Action::SpringReturn), 60 * kPsi);
  EXPECT_FALSE(f.extendStart || f.extendEnd || f.retractStart || f.retractEnd);
  EXPECT_FALSE(f.Extend());
}

TEST(WorkedExamples, NonRotatingHexRod) {
  // A 7/16 in hexagon across flats: area sqrt(3)/2 x 0.4375^2 = 0.16576 in^2, I = 0.060141 x
  // 0.4375^4 = 0.0022033 in^4.
  Cylinder c = Make(1.5, 0.4375, 2, Action::NonRotatingSpringReturn);
  c.hexRod = true;
  EXPECT_NEAR(RodArea(c) / (kIn * kIn), 0.16576, 1e-5);
  EXPECT_NEAR(SecondMomentOfArea(c) / std::pow(kIn, 4), 0.0022033, 1e-7);
}

TEST(WorkedExamples, AirConsumption) {
  // 2 in bore, 4 in stroke, 30 cycles a minute at 80 psi, the rod neglected: both strokes
  // sweep 2 x 3.1416 x 4 = 25.133 in^3, 754.0 in^3 a minute = 0.43634 ft^3, times
  // (80 + 14.696) / 14.696 = 6.4436: 2.81 SCFM.
  const Cylinder c = Make(2.0, 0.625, 4);
  const double perMinute = FreeAirPerCycle(c, 80 * kPsi, {}, true) * 30;
  EXPECT_NEAR(perMinute / kCubicMetresPerCubicFoot, 2.81, 0.005);
  // With the 5/8 in rod's 0.3068 in^2 taken out of the rod side: 23.906 in^3 a cycle, 2.67 SCFM.
  const double withRod = FreeAirPerCycle(c, 80 * kPsi, {}) * 30;
  EXPECT_NEAR(withRod / kCubicMetresPerCubicFoot, 2.674, 0.005);
  EXPECT_LT(withRod, perMinute);

  // Tubing: two lines (one per port) of 2 m of 4 mm bore, each filled once a cycle:
  // 2 x pi/4 x 0.004^2 x 2 = 50.27 cm^3 more each cycle before the pressure ratio.
  const Tubing tubing{2.0, 0.004};
  const double extra = FilledVolumePerCycle(c, tubing) - FilledVolumePerCycle(c, {});
  EXPECT_NEAR(extra * 1e6, 50.27, 0.01);

  // A spring return fills one chamber and one line; a reverse-acting one fills the rod side.
  const Cylinder spring = Make(2.0, 0.625, 4, Action::SpringReturn);
  EXPECT_NEAR(FilledVolumePerCycle(spring, tubing) / std::pow(kIn, 3),
              3.14159 * 4 + 0.7854 * 0.004 * 0.004 * 2.0 / std::pow(kIn, 3), 1e-3);
  const Cylinder reverse = Make(2.0, 0.625, 4, Action::ReverseActing);
  EXPECT_NEAR(FilledVolumePerCycle(reverse, {}) / std::pow(kIn, 3), (3.14159 - 0.30680) * 4, 1e-3);
  // A through rod fills two annuli.
  const Cylinder through = Make(2.0, 0.625, 4, Action::DoubleActing, '3');
  EXPECT_NEAR(FilledVolumePerCycle(through, {}) / std::pow(kIn, 3), 2 * (3.14159 - 0.30680) * 4,
              1e-3);
}

TEST(WorkedExamples, EulerByHand) {
  // A steel rod of 12.7 mm, pinned at both ends over 254 mm: I = pi 12.7^4 / 64 = 1277.0 mm^4,
  // P = pi^2 x 200 000 N/mm^2 x 1277.0 / 254^2 = 39 070 N.
  const double i = kPi / 64 * std::pow(0.0127, 4);
  EXPECT_NEAR(EulerLoad(kSteelModulus, i, 1.0, 0.254), 39070, 5);
  // Fixed at one end and free at the other (k = 2) it carries a quarter of that.
  EXPECT_NEAR(EulerLoad(kSteelModulus, i, 2.0, 0.254), 39070 / 4.0, 2);

  // The same rod in a nose-mounted 1 1/2 in cylinder: free length = projection + stroke.
  Cylinder c = Make(1.5, 0.5, 8.75);
  c.rodProjection = 1.25 * kIn;  // 10 in free at full stroke
  const std::optional<Buckling> b = RodBuckling(c, 80 * kPsi, 3.5);
  ASSERT_TRUE(b);
  EXPECT_NEAR(b->freeLength, 0.254, 1e-9);
  EXPECT_EQ(b->k, 2.0);
  EXPECT_NEAR(b->euler, 39070 / 4.0, 2);
  EXPECT_NEAR(b->allowedPush, 39070 / 4.0 / 3.5, 1);
  // The longest stroke is where the allowed push equals the push at that pressure.
  ASSERT_TRUE(b->strokeMax);
  Cylinder longest = c;
  longest.stroke = *b->strokeMax;
  const std::optional<Buckling> atLongest = RodBuckling(longest, 80 * kPsi, 3.5);
  EXPECT_NEAR(atLongest->allowedPush, *TheoreticalForces(c, 80 * kPsi).extendEnd, 1e-6);

  // A hollow rod is weaker by (1 - (di/d)^4).
  Cylinder hollow = c;
  hollow.rodBore = 0.5 * c.rod;
  EXPECT_NEAR(RodBuckling(hollow, 80 * kPsi, 3.5)->euler, b->euler * (1 - 1.0 / 16), 0.01);
}

TEST(WorkedExamples, MountsDecideTheEndConditions) {
  // A rear pivot swings: pinned at both ends over the pivot-to-rod-end length, which grows by
  // the body's stroke and the rod's.
  Cylinder pivot = Make(1.5, 0.5, 4, Action::DoubleActing, '2');
  pivot.rodProjection = 1.25 * kIn;
  pivot.pivotToHead = 4.0 * kIn;
  const std::optional<Buckling> b = RodBuckling(pivot, 80 * kPsi, 3.5);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->k, 1.0);
  EXPECT_NEAR(b->freeLength / kIn, 1.25 + 4.0 + 2 * 4, 1e-9);
  for (const MountEnds& m : MountEndTable()) {
    EXPECT_TRUE(m.k == 1.0 || m.k == 2.0) << m.mountName;
    EXPECT_EQ(MountEndsOf(m.mount), &m);
  }
  EXPECT_EQ(MountEndsOf('V'), nullptr);
  EXPECT_FALSE(RodBuckling(Make(1.5, 0, 4, Action::VolumeChamber, '1'), 80 * kPsi, 3.5));
}

TEST(WorkedExamples, StoppingEnergy) {
  // 2 kg at 0.5 m/s with 0.25 kg of piston and rod (0.1 kg at zero stroke and 0.5 kg a metre
  // over a 300 mm stroke): 1/2 x 2.25 kg x (0.5 m/s)^2 = 0.28125 J.
  Cylinder c = Make(1.5, 0.5, 0.3 / kIn);
  RatedData r = Springs(0, 0);
  r.movingMassZero = 0.1;
  r.movingMassPerStroke = 0.5;
  r.energyPlain = 0.05;
  r.energyBumpers = 0.4;
  r.energyCushioned = 2.5;
  c.rated = r;
  c.bumpersOffered = true;
  struct Case {
    double mass, speed;
    bool bumpers, cushioned;
    Stop needed;
    double allowed;
  } cases[] = {
      {2.0, 0.5, false, false, Stop::Bumpers, 0.05},    // 0.281 J: more than the plain 0.05
      {2.0, 0.5, true, false, Stop::Bumpers, 0.4},      // its bumpers take it
      {0.0, 0.5, false, false, Stop::Plain, 0.05},      // its own 0.25 kg: 0.031 J
      {2.0, 1.2, false, false, Stop::Cushioned, 0.05},  // 1.62 J
      {2.0, 2.0, false, false, Stop::TooFast, 0.05},    // 4.5 J
      {2.0, 1.2, false, true, Stop::TooFast, 0.05},     // beyond a cushioned one's own cushion
  };
  for (const Case& k : cases) {
    Cylinder cyl = c;
    cyl.bumpers = k.bumpers;
    cyl.cushioned = k.cushioned;
    const std::optional<Stopping> s = StopCheck(cyl, k.mass, k.speed);
    ASSERT_TRUE(s);
    EXPECT_NEAR(s->movingMass, 0.25, 1e-12);
    EXPECT_NEAR(s->energy, 0.5 * (k.mass + 0.25) * k.speed * k.speed, 1e-12);
    EXPECT_EQ(s->needed, k.needed) << k.mass << " kg at " << k.speed << " m/s";
    EXPECT_DOUBLE_EQ(s->allowed, k.allowed);
  }
  Cylinder unknown = c;
  unknown.rated.reset();
  EXPECT_FALSE(StopCheck(unknown, 2.0, 0.5));
}

TEST(WorkedExamples, LoadRatioAndItsDefaults) {
  const Forces f = TheoreticalForces(Make(1.5, 0.5, 4), 80 * kPsi);
  struct Case {
    Direction direction;
    double load;  // lbf
    std::optional<double> factor;
    bool moving;
    double expectFactor, ratio;
    bool ok;
  } cases[] = {
      {Direction::Push, 70.0, std::nullopt, false, 0.7, 0.49515, true},
      {Direction::Push, 70.0, std::nullopt, true, 0.5, 0.49515, true},
      {Direction::Push, 100, std::nullopt, true, 0.5, 0.70736, false},
      {Direction::Pull, 100, 0.8, false, 0.8, 0.79577, true},
  };
  for (const Case& c : cases) {
    const LoadCheck l = CheckLoad(f, c.direction, c.load * kLbf, c.factor, c.moving);
    EXPECT_EQ(l.factor, c.expectFactor);
    ASSERT_TRUE(l.ratio);
    EXPECT_NEAR(*l.ratio, c.ratio, 1e-4);
    EXPECT_EQ(l.ok, c.ok);
    EXPECT_FALSE(l.factorReason.empty());
  }
}

TEST(WorkedExamples, RatedRangeRefusesAndMissingDataIsNamed) {
  Cylinder c = Make(1.5, 0.5, 4);
  RatedData r = Springs(0, 0);
  r.pressureMin = 10 * kPsi;
  r.pressureMax = 150 * kPsi;
  c.rated = r;
  Question q;
  q.pressure = 151 * kPsi;
  Report refused = Size(c, q);
  EXPECT_NE(refused.refused.find("above the rated range"), std::string::npos) << refused.refused;
  EXPECT_FALSE(refused.forces.Extend());
  q.pressure = 5 * kPsi;
  EXPECT_NE(Size(c, q).refused.find("below"), std::string::npos);
  q.pressure = 150 * kPsi;
  EXPECT_TRUE(Size(c, q).refused.empty());

  // Without the data file: geometry answers, the rest says what is missing.
  Cylinder bare = Make(0.75, 0.25, 2, Action::SpringReturn);
  bare.ratedMissing = "the catalogue has no SIZING.DAT";
  q.pressure = 60 * kPsi;
  q.mass = 1.0;
  q.speed = 0.2;
  const Report r2 = Size(bare, q);
  EXPECT_TRUE(r2.refused.empty());
  EXPECT_TRUE(r2.airPerCycle);
  EXPECT_FALSE(r2.forces.Extend());
  EXPECT_FALSE(r2.stopping);
  std::string all;
  for (const std::string& m : r2.missing)
    all += m + "\n";
  for (const char* named : {"rated pressure range", "spring forces", "stopping energy"}) {
    EXPECT_NE(all.find(named), std::string::npos) << named << " in\n" << all;
  }
}

}  // namespace
}  // namespace pistra::sizing
