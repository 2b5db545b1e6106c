#include "drawing/geometry.h"

#include <cmath>

namespace pistra {

double PolarAngle(double x, double y) {
  // Exact comparison: a vertical vector is the special case, not a near-vertical one.
  const double a = (x == 0.0) ? kHalfPi : std::atan(std::fabs(y / x));
  if (x >= 0 && y >= 0) return a;
  if (x < 0 && y >= 0) return kPi - a;
  if (y < 0 && x >= 0) return kTwoPi - a;
  return kTwoPi - (kPi - a);
}

double Round6(double v) { return std::trunc(v * 1000000.0 + 0.5) / 1000000.0; }

}  // namespace pistra
