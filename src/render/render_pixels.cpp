// The pixel routines of hidden lines, arcs and circles, clipped to the target. Each walks
// only the steps whose pixels can land inside the target and keeps those that do, so the
// pixels set are those of the full routine, at the cost of what can be seen.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "render/render.h"
#include "render/render_clip.h"

namespace pistra {

namespace {

// Quarter turn and full turn as the circle and arc routines have always used them; they
// decide where the steps stop, so they stay these decimal values.
constexpr double kQuarterTurnLimit = 1.570796327;
constexpr double kArcTurn = 6.283185307;
constexpr double kFullTurn = 2 * std::numbers::pi;
// Steps are found for a box one pixel wider than the target all round, then each pixel is
// tested exactly; the margin absorbs rounding in the angle arithmetic.
constexpr double kStepMargin = 1.0;

bool Finite(std::initializer_list<double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// Appends the pixel (round(x), round(y)) when it lies inside the target.
void Plot(double x, double y, int width, int height, std::vector<PixelPoint>& out) {
  const double px = std::round(x);
  const double py = std::round(y);
  if (px < 0 || py < 0 || px > width - 1 || py > height - 1) return;
  out.push_back(PixelPoint{static_cast<int>(px), static_cast<int>(py)});
}

// The highest k with k * step <= span (k >= 0), or -1 when span is negative.
long long LastStep(double span, double step) {
  if (!(span >= 0)) return -1;
  const double limit = 4.0e18;
  double k = std::min(std::floor(span / step), limit);
  while (k > 0 && k * step > span)
    k -= 1;
  while (k < limit && (k + 1) * step <= span)
    k += 1;
  return static_cast<long long>(k);
}

using StepRanges = std::vector<std::pair<long long, long long>>;

void Merge(StepRanges& ranges) {
  std::sort(ranges.begin(), ranges.end());
  StepRanges merged;
  for (const auto& r : ranges) {
    if (!merged.empty() && r.first <= merged.back().second + 1) {
      merged.back().second = std::max(merged.back().second, r.second);
    } else {
      merged.push_back(r);
    }
  }
  ranges = std::move(merged);
}

// Along a dashed line: is the pixel `j` steps from the lower end part of a dash?
bool DashOn(double j, int dashLength) {
  const double run = dashLength + 1.0;
  return std::fmod(j, 2 * run) < run;
}

// Narrows [first, last] to the steps i whose minor coordinate i * slope + offset can round
// into [0, extent - 1].
void NarrowBySlope(double slope, double offset, int extent, double& first, double& last) {
  const double lo = -0.5 - kStepMargin;
  const double hi = extent - 0.5 + kStepMargin;
  if (slope == 0) {  // exact: a flat run is either all in or all out
    if (!(offset > lo && offset < hi)) last = first - 1;
    return;
  }
  double a = (lo - offset) / slope;
  double b = (hi - offset) / slope;
  if (a > b) std::swap(a, b);
  first = std::max(first, std::floor(a));
  last = std::min(last, std::ceil(b));
}

}  // namespace

void DashedLinePixels(double x1, double y1, double x2, double y2, int dashLength, int width,
                      int height, std::vector<PixelPoint>& out) {
  if (!Finite({x1, y1, x2, y2})) return;
  const bool vertical = x1 == x2;  // exact: the line has no run along x at all
  const double m = vertical ? 0 : (y2 - y1) / (x2 - x1);
  const double b = y1 - m * x1;
  if (!Finite({m, b})) return;

  if (!vertical && std::abs(m) < 1) {
    const double lo = std::min(std::round(x1), std::round(x2));
    double first = std::max(lo, 0.0);
    double last = std::min(std::max(std::round(x1), std::round(x2)), width - 1.0);
    NarrowBySlope(m, b, height, first, last);
    for (double i = first; i <= last; i += 1) {
      if (DashOn(i - lo, dashLength)) Plot(i, i * m + b, width, height, out);
    }
    return;
  }
  const double lo = std::min(std::round(y1), std::round(y2));
  double first = std::max(lo, 0.0);
  double last = std::min(std::max(std::round(y1), std::round(y2)), height - 1.0);
  if (vertical) {
    NarrowBySlope(0, x1, width, first, last);
  } else {
    // x = (i - b) / m, so i = m * x + b.
    NarrowBySlope(1 / m, -b / m, width, first, last);
  }
  for (double i = first; i <= last; i += 1) {
    if (!DashOn(i - lo, dashLength)) continue;
    Plot(vertical ? x1 : (i - b) / m, i, width, height, out);
  }
}

void ArcPixels(double cx, double cy, double radius, double start, double end, int width, int height,
               std::vector<PixelPoint>& out) {
  if (!Finite({cx, cy, radius, start, end})) return;
  if (end < start) end += kArcTurn;
  // A negative radius would step backwards for ever; there is no such arc to draw.
  if (radius < 0 || !(start <= end)) return;
  if (radius == 0) {  // exact: one step, at the centre
    Plot(cx, cy, width, height, out);
    return;
  }
  const double step = 1 / radius;
  const long long lastStep = LastStep(end - start, step);
  const auto inside =
      clip::InsideAngles(cx, cy, radius, clip::TargetBox(width, height, kStepMargin));

  StepRanges steps;
  const double firstTurn = std::floor(start / kFullTurn) - 1;
  const double lastTurn = std::floor(end / kFullTurn) + 1;
  for (double turn = firstTurn; turn <= lastTurn; turn += 1) {
    for (const auto& range : inside) {
      const clip::AngleRange shifted{range.from + turn * kFullTurn, range.to + turn * kFullTurn};
      long long k1 = 0, k2 = 0;
      if (clip::StepRange(start, 1, step, shifted, lastStep, k1, k2)) steps.emplace_back(k1, k2);
    }
  }
  Merge(steps);
  for (const auto& [k1, k2] : steps) {
    for (long long k = k1; k <= k2; ++k) {
      const double t = start + static_cast<double>(k) * step;
      Plot(cx + radius * std::cos(t), cy - radius * std::sin(t), width, height, out);
    }
  }
}

void CirclePixels(double cx, double cy, double radius, bool dashed, int width, int height,
                  std::vector<PixelPoint>& out) {
  if (!Finite({cx, cy, radius}) || !(radius > 0)) return;
  const double step = 1 / radius;
  const long long lastStep = LastStep(kQuarterTurnLimit, step);
  const auto inside =
      clip::InsideAngles(cx, cy, radius, clip::TargetBox(width, height, kStepMargin));

  // The four mirrored quarters: on the circle, quarter q at step t lies at angle base + sign*t.
  struct Quarter {
    double base, sign, xSign, ySign;
  };
  constexpr double kPi = std::numbers::pi;
  const Quarter quarters[] = {
      {0, 1, 1, -1}, {kPi, -1, -1, -1}, {kPi, 1, -1, 1}, {kFullTurn, -1, 1, 1}};
  for (const Quarter& q : quarters) {
    StepRanges steps;
    for (const auto& range : inside) {
      long long k1 = 0, k2 = 0;
      if (clip::StepRange(q.base, q.sign, step, range, lastStep, k1, k2))
        steps.emplace_back(k1, k2);
    }
    Merge(steps);
    for (const auto& [k1, k2] : steps) {
      for (long long k = k1; k <= k2; ++k) {
        if (dashed && k % 5 >= 3) continue;  // runs of three steps on, two off
        const double t = static_cast<double>(k) * step;
        Plot(cx + q.xSign * radius * std::cos(t), cy + q.ySign * radius * std::sin(t), width,
             height, out);
      }
    }
  }
}

}  // namespace pistra
