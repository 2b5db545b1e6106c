#include "render/render_clip.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pistra::clip {

namespace {

constexpr double kFullTurn = 2 * std::numbers::pi;

double Normalised(double angle) {
  double a = std::fmod(angle, kFullTurn);
  if (a < 0) a += kFullTurn;
  return a;
}

// Angles at which the circle crosses the vertical line x = lineX.
void CrossVertical(double cx, double radius, double lineX, std::vector<double>& out) {
  const double dx = lineX - cx;
  if (std::abs(dx) > radius) return;
  // (r - dx)(r + dx) keeps its digits when dx is close to a huge radius.
  const double dy = std::sqrt((radius - dx) * (radius + dx));
  out.push_back(Normalised(std::atan2(dy, dx)));
  out.push_back(Normalised(std::atan2(-dy, dx)));
}

// Angles at which the circle crosses the horizontal line y = lineY (y down on the target).
void CrossHorizontal(double cy, double radius, double lineY, std::vector<double>& out) {
  const double up = cy - lineY;  // r sin t
  if (std::abs(up) > radius) return;
  const double dx = std::sqrt((radius - up) * (radius + up));
  out.push_back(Normalised(std::atan2(up, dx)));
  out.push_back(Normalised(std::atan2(up, -dx)));
}

}  // namespace

std::vector<AngleRange> InsideAngles(double cx, double cy, double radius, const Box& box) {
  std::vector<double> cuts{0.0, kFullTurn};
  CrossVertical(cx, radius, box.left, cuts);
  CrossVertical(cx, radius, box.right, cuts);
  CrossHorizontal(cy, radius, box.top, cuts);
  CrossHorizontal(cy, radius, box.bottom, cuts);
  std::sort(cuts.begin(), cuts.end());

  std::vector<AngleRange> ranges;
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    const double a = cuts[i];
    const double b = cuts[i + 1];
    if (!(b > a)) continue;
    const double mid = (a + b) / 2;
    if (!box.Contains(cx + radius * std::cos(mid), cy - radius * std::sin(mid))) continue;
    if (!ranges.empty() && ranges.back().to >= a) {
      ranges.back().to = b;
    } else {
      ranges.push_back(AngleRange{a, b});
    }
  }
  return ranges;
}

Box TargetBox(int width, int height, double margin) {
  // round() puts a real coordinate v on pixel 0..n-1 exactly when -0.5 < v < n - 0.5.
  return Box{-0.5 - margin, -0.5 - margin, width - 0.5 + margin, height - 0.5 + margin};
}

bool StepRange(double base, double sign, double step, const AngleRange& range, long long last,
               long long& kFirst, long long& kLast) {
  // t = base + sign * k * step, so k = sign * (t - base) / step.
  double k1 = sign * (range.from - base) / step;
  double k2 = sign * (range.to - base) / step;
  if (k1 > k2) std::swap(k1, k2);
  k1 = std::max(std::floor(k1) - 1, 0.0);
  k2 = std::min(std::ceil(k2) + 1, static_cast<double>(last));
  if (!(k1 <= k2)) return false;
  kFirst = static_cast<long long>(k1);
  kLast = static_cast<long long>(k2);
  return true;
}

}  // namespace pistra::clip
