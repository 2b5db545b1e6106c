#pragma once
// Where a circle meets the target: the angle ranges over which a circle of a given centre and
// radius (target pixels, angles counter-clockwise with y down on the target) runs inside a
// rectangle. The pixel routines step only through these ranges.

#include <vector>

namespace pistra::clip {

struct AngleRange {
  double from = 0, to = 0;  // from <= to, both within [0, 2 pi]
};

struct Box {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool Contains(double x, double y) const { return x > left && x < right && y > top && y < bottom; }
};

// The point of the circle at angle t: (cx + r cos t, cy - r sin t).
std::vector<AngleRange> InsideAngles(double cx, double cy, double radius, const Box& box);

// The box in which a real point rounds to a pixel of a width x height target, widened by
// `margin` pixels on every side.
Box TargetBox(int width, int height, double margin);

// Integer step numbers k with t = base + sign * k * step inside [from, to], widened by one
// step on either side and limited to [0, last]. Returns false when none remain.
bool StepRange(double base, double sign, double step, const AngleRange& range, long long last,
               long long& kFirst, long long& kLast);

}  // namespace pistra::clip
