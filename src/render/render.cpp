#include "render/render.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "drawing/notetext.h"
#include "render/render_clip.h"

namespace pistra {

namespace {

constexpr double kArcTurn = 6.283185307;
constexpr double kQuarterTurnLimit = 1.570796327;
constexpr double kFullTurn = 2 * std::numbers::pi;
// Vector shapes are cut to the target widened by this many pixels; the rest never reaches
// the canvas (the page or file keeps no far-away geometry).
constexpr double kVectorMargin = 4.0;
// Dashed circles: three steps on, two off, one pixel of arc length per step.
constexpr DashPattern kCircleDash{3, 2, 0};

// Rounds a target coordinate already known to be within the drawing limits.
int Pixel(double v) {
  return static_cast<int>(std::lround(v));
}

bool Beyond(double v, double limit) {
  return !(std::abs(v) < limit);
}

// Points along the circle from angle a to b (radians, y down on the target), close enough
// that the chords stay within a quarter pixel of the curve.
std::vector<PathPoint> ArcPath(double cx, double cy, double radius, double a, double b) {
  const double maxStep = std::min(0.1, std::sqrt(2 / radius));
  const int n = std::max(1, static_cast<int>(std::ceil((b - a) / maxStep)));
  std::vector<PathPoint> points;
  points.reserve(n + 1);
  for (int i = 0; i <= n; ++i) {
    const double t = a + (b - a) * i / n;
    points.push_back(PathPoint{cx + radius * std::cos(t), cy - radius * std::sin(t)});
  }
  return points;
}

class Renderer {
 public:
  Renderer(const itemlist& list, const View& view, Canvas& canvas, const RenderOptions& options)
      : list_(list),
        view_(view),
        canvas_(canvas),
        options_(options),
        width_(canvas.Width()),
        height_(canvas.Height()),
        dash_(DashLength(view.scale, list.textHeight)) {}

  void Run() {
    for (const pdwgitem& e : list_) {
      UsePen(BasePen(e.pen));
      if (!options_.showDimensions && pen_ == kDimensionPen) continue;
      Draw(e);
    }
  }

 private:
  void UsePen(int basePen) {
    if (basePen == pen_) return;
    pen_ = basePen;
    const bool printingColours = options_.printing && options_.palette != Palette::Screen;
    PenColour(basePen, printingColours, colour_);  // a pen without a colour keeps the last
    if (options_.palette == Palette::Paper && !printingColours) {
      if (colour_ == kWhite) colour_ = kBlack;
      if (colour_ == kGreen) colour_ = kDarkGreen;
    }
    dashed_ = basePen == kHiddenPen;
    canvas_.SetPen(colour_);
  }

  ScreenPoint At(double x, double y) const { return ToScreen(view_, x, y, height_); }

  void Draw(const pdwgitem& e) {
    const ScreenPoint p = At(e.x1, e.y1);
    const double size = e.r * view_.scale;
    switch (e.kind) {
      case kLine:
        DrawLine(p, At(e.x2, e.y2));
        break;
      case kArc:
        DrawArc(p, size, e.a1, e.a2);
        break;
      case kCircle:
        DrawCircle(p, size);
        break;
      case kText:
        if (options_.notesInUnits && e.catalogueNote) {
          DrawText(DocumentText(list_, e), p, size, e.a1);
        } else {
          DrawText(e.text, p, size, e.a1);
        }
        break;
      case kArrowhead:
        DrawArrowhead(p, At(e.x2, e.y2), At(e.a1, e.a2));
        break;
      default:
        break;
    }
  }

  void DrawLine(ScreenPoint a, ScreenPoint b) {
    if (dashed_) {
      DashedLine(a, b);
      return;
    }
    if (Beyond(a.x, kLineLimit) || Beyond(a.y, kLineLimit) || Beyond(b.x, kLineLimit) ||
        Beyond(b.y, kLineLimit)) {
      return;
    }
    canvas_.Line(Pixel(a.x), Pixel(a.y), Pixel(b.x), Pixel(b.y));
  }

  void DashedLine(ScreenPoint a, ScreenPoint b);

  // Arcs and circles wholly outside a circle of radius W around the target's centre are
  // left out.
  bool NearTarget(ScreenPoint c, double radius) const {
    const double dx = width_ / 2.0 - c.x;
    const double dy = height_ / 2.0 - c.y;
    return width_ > std::sqrt(dx * dx + dy * dy) - radius;
  }

  void DrawArc(ScreenPoint c, double radius, double start, double end) {
    if (!NearTarget(c, radius)) return;
    if (!canvas_.IsVector()) {
      std::vector<PixelPoint> pixels;
      ArcPixels(c.x, c.y, radius, start, end, width_, height_, pixels);
      canvas_.Pixels(pixels, colour_);
      return;
    }
    if (end < start) end += kArcTurn;
    if (!(radius > 0) || !(start <= end)) return;
    VectorArc(c, radius, start, end, 0, 1, nullptr);
  }

  void DrawCircle(ScreenPoint c, double radius) {
    if (!NearTarget(c, radius) || !(radius > 0)) return;
    if (!canvas_.IsVector()) {
      std::vector<PixelPoint> pixels;
      CirclePixels(c.x, c.y, radius, dashed_, width_, height_, pixels);
      canvas_.Pixels(pixels, colour_);
      return;
    }
    if (!dashed_) {
      VectorArc(c, radius, 0, kFullTurn, 0, 1, nullptr);
      return;
    }
    // Each quarter starts its dash pattern afresh on an axis, as the pixel routine does.
    const double pi = std::numbers::pi;
    VectorArc(c, radius, 0, kQuarterTurnLimit, 0, 1, &kCircleDash);
    VectorArc(c, radius, pi - kQuarterTurnLimit, pi, pi, -1, &kCircleDash);
    VectorArc(c, radius, pi, pi + kQuarterTurnLimit, pi, 1, &kCircleDash);
    VectorArc(c, radius, kFullTurn - kQuarterTurnLimit, kFullTurn, kFullTurn, -1, &kCircleDash);
  }

  // The visible pieces of the arc from angle a to b as polylines. A dash pattern is laid
  // along the arc from the angle `origin` in the direction `sense` (+1 counter-clockwise).
  void VectorArc(ScreenPoint c, double radius, double a, double b, double origin, double sense,
                 const DashPattern* dash);

  void DrawText(const std::string& text, ScreenPoint anchor, double size, double alignment) {
    if (Beyond(anchor.x, kAnchorLimit) || Beyond(anchor.y, kAnchorLimit)) return;
    const double rounded = std::isfinite(size) ? std::round(std::min(size, 1.0e6)) : 1.0;
    canvas_.SetFont(std::max(1, static_cast<int>(rounded)), options_.printing);
    const TextExtent extent = canvas_.MeasureText(text);
    const long k = std::isfinite(alignment) ? std::lround(alignment) : 0;
    const double left = anchor.x - extent.width * static_cast<double>(k % 16) / 2;
    const double top = anchor.y - extent.height * static_cast<double>(k / 16) / 2;
    canvas_.Text(Pixel(left), Pixel(top), text);
  }

  void DrawArrowhead(ScreenPoint tip, ScreenPoint back1, ScreenPoint back2) {
    if (Beyond(tip.x, kAnchorLimit) || Beyond(tip.y, kAnchorLimit)) return;
    // The back corners sit an arrow length from the tip; anything wilder is not an arrowhead.
    if (Beyond(back1.x, 2 * kLineLimit) || Beyond(back1.y, 2 * kLineLimit) ||
        Beyond(back2.x, 2 * kLineLimit) || Beyond(back2.y, 2 * kLineLimit)) {
      return;
    }
    const PixelPoint corners[3] = {{Pixel(tip.x), Pixel(tip.y)},
                                   {Pixel(back1.x), Pixel(back1.y)},
                                   {Pixel(back2.x), Pixel(back2.y)}};
    canvas_.Triangle(corners, options_.palette == Palette::Paper ? kDarkGreen : kGreen);
  }

  const itemlist& list_;
  View view_;
  Canvas& canvas_;
  RenderOptions options_;
  int width_, height_;
  int dash_;
  int pen_ = -1;         // no pen yet: the first entity always sets one
  Rgb colour_ = kWhite;  // pens without a colour of their own draw white on screen
  bool dashed_ = false;
};

void Renderer::DashedLine(ScreenPoint a, ScreenPoint b) {
  if (!canvas_.IsVector()) {
    std::vector<PixelPoint> pixels;
    DashedLinePixels(a.x, a.y, b.x, b.y, dash_, width_, height_, pixels);
    canvas_.Pixels(pixels, kBlue);
    return;
  }
  if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) {
    return;
  }
  // Dashes are counted along the major axis from the lower end, as the pixels are stepped.
  const bool alongX = a.x != b.x && std::abs((b.y - a.y) / (b.x - a.x)) < 1;
  if ((alongX ? a.x : a.y) > (alongX ? b.x : b.y)) std::swap(a, b);
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double major = alongX ? dx : dy;
  const double stretch = major == 0 ? 1 : std::hypot(dx, dy) / std::abs(major);
  // Cut the line to the widened target (parametric clipping).
  const clip::Box box = clip::TargetBox(width_, height_, kVectorMargin);
  double u0 = 0, u1 = 1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - box.left, box.right - a.x, a.y - box.top, box.bottom - a.y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return;
      continue;
    }
    const double u = q[i] / p[i];
    if (p[i] < 0)
      u0 = std::max(u0, u);
    else
      u1 = std::min(u1, u);
  }
  if (u0 > u1) return;
  const double lower = std::round(alongX ? a.x : a.y);
  const PathPoint from{a.x + u0 * dx, a.y + u0 * dy};
  const PathPoint to{a.x + u1 * dx, a.y + u1 * dy};
  const double run = (dash_ + 1.0) * stretch;
  const double offset = ((alongX ? from.x : from.y) - lower) * stretch;
  const DashPattern pattern{run, run, std::fmod(offset, 2 * run)};
  canvas_.Polyline({from, to}, kBlue, &pattern);
}

void Renderer::VectorArc(ScreenPoint c, double radius, double a, double b, double origin,
                         double sense, const DashPattern* dash) {
  const auto inside =
      clip::InsideAngles(c.x, c.y, radius, clip::TargetBox(width_, height_, kVectorMargin));
  const double firstTurn = std::floor(a / kFullTurn) - 1;
  const double lastTurn = std::floor(b / kFullTurn) + 1;
  for (double turn = firstTurn; turn <= lastTurn; turn += 1) {
    for (const auto& range : inside) {
      const double from = std::max(a, range.from + turn * kFullTurn);
      const double to = std::min(b, range.to + turn * kFullTurn);
      if (!(from < to)) continue;
      std::vector<PathPoint> path = ArcPath(c.x, c.y, radius, from, to);
      if (!dash) {
        canvas_.Polyline(path, colour_, nullptr);
        continue;
      }
      // Lay the pattern from the end nearer the quarter's starting axis.
      const double startAngle = sense > 0 ? from : to;
      if (sense < 0) std::reverse(path.begin(), path.end());
      DashPattern laid = *dash;
      const double period = dash->on + dash->off;
      laid.offset = std::fmod(std::abs(startAngle - origin) * radius, period);
      canvas_.Polyline(path, colour_, &laid);
    }
  }
}

}  // namespace

bool PenColour(int basePen, bool printing, Rgb& colour) {
  if (printing) {
    colour = kBlack;
    return true;
  }
  Rgb screen;
  switch (basePen) {
    case kPrimaryPen:
      screen = kWhite;
      break;
    case kHiddenPen:
      screen = kBlue;
      break;
    case kDimensionPen:
      screen = kGreen;
      break;
    case kFourthPen:
      screen = kDarkRed;
      break;
    default:
      return false;
  }
  colour = screen;
  return true;
}

int DashLength(double scale, double textHeight) {
  const double length = std::round(scale * textHeight / 14);
  if (!(length >= 1)) return 1;
  return static_cast<int>(std::min(length, 1.0e9));
}

void Render(const itemlist& list, const View& view, Canvas& canvas, const RenderOptions& options) {
  Renderer(list, view, canvas, options).Run();
}

}  // namespace pistra
