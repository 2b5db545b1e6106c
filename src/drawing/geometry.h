#pragma once
// Angle and rounding helpers shared by the shape library, trimming, leaders and arrows.
// The drawing rules were worked out with these decimal values of pi; results (and the
// DXF files compared against them) depend on them, so they are not full-precision constants.

namespace pistra {

inline constexpr double kPi = 3.14159265359;
inline constexpr double kHalfPi = 1.570796326795;
inline constexpr double kTwoPi = 6.28318530718;

// Angle of the vector (x, y) in radians, 0 <= result < 2 pi; (0, 0) gives pi/2.
double PolarAngle(double x, double y);

// Int(v * 1e6 + 0.5) / 1e6 with Int discarding the fraction: positive values round half up
// to six decimals, negative ones come out up to a millionth nearer zero.
double Round6(double v);

}  // namespace pistra
