/*
 * Gives the tests two ways to watch the renderer and a reference for its pixel routines. One way
 * paints a list through a real painter canvas into an image, which is then examined pixel by pixel
 * for exact colours; the other keeps the canvas calls in vectors, in the order they came. The
 * reference walks each step of a shape and keeps the pixels that fall inside the target, and the
 * clipped routines' output is turned into the same kind of set, so the two compare directly.
 */
#pragma once
// Helpers of the renderer tests: drawing a chain onto an image, a canvas that records the
// calls it gets, and the plain (unclipped) pixel routines the clipped ones must agree with.

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "render/canvas.h"
#include "render/canvas_painter.h"
#include "render/render.h"

namespace pistra::test {

inline QImage RenderImage(const itemlist& list, const View& view, int width, int height,
                          RenderOptions options = {}) {
  QImage image(width, height, QImage::Format_RGB32);
  // 3780 dots a metre is 96 dots an inch; fixing it keeps fonts sized in points the same height
  // whatever the screen.
  image.setDotsPerMeterX(3780);
  image.setDotsPerMeterY(3780);
  image.fill(options.printing ? Qt::white : Qt::black);
  QPainter painter(&image);
  PainterCanvas canvas(painter, width, height, false);
  Render(list, view, canvas, options);
  return image;
}

inline Rgb PixelAt(const QImage& image, int x, int y) {
  const QRgb p = image.pixel(x, y);
  return Rgb{static_cast<std::uint8_t>(qRed(p)), static_cast<std::uint8_t>(qGreen(p)),
             static_cast<std::uint8_t>(qBlue(p))};
}

inline int CountColour(const QImage& image, Rgb colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x)
      n += PixelAt(image, x, y) == colour;
  }
  return n;
}

// Bounding box of the pixels that differ from `background`; empty QRect when there are none.
inline QRect InkBox(const QImage& image, Rgb background) {
  // The null QRect becomes the first inked pixel when united with it, and right() and bottom()
  // then give the last inked column and row, not one beyond.
  QRect box;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (!(PixelAt(image, x, y) == background)) box |= QRect(x, y, 1, 1);
    }
  }
  return box;
}

struct RecordedText {
  int left, top, size;
  bool inPixels;
  std::string text;
};

// Records what the renderer asks for. Texts measure 40 x 12 pixels.
class RecordingCanvas : public Canvas {
 public:
  RecordingCanvas(int width, int height, bool vector) : w(width), h(height), vec(vector) {}
  int Width() const override { return w; }
  int Height() const override { return h; }
  bool IsVector() const override { return vec; }
  void SetPen(Rgb c) override { pens.push_back(c); }
  void Line(int x1, int y1, int x2, int y2) override { lines.push_back({x1, y1, x2, y2}); }
  void Pixels(const std::vector<PixelPoint>& p, Rgb) override {
    pixels.insert(pixels.end(), p.begin(), p.end());
  }
  void Polyline(const std::vector<PathPoint>& p, Rgb, const DashPattern* d) override {
    polylines.push_back(p);
    // A null pattern is stored as a default one, so dashes[i] belongs to polylines[i].
    dashes.push_back(d ? *d : DashPattern{});
  }
  void Triangle(const PixelPoint (&)[3], Rgb) override { ++triangles; }
  void SetFont(int s, bool px) override {
    fontSize = s;
    fontInPixels = px;
  }
  TextExtent MeasureText(const std::string&) override { return TextExtent{40, 12}; }
  void Text(int left, int top, const std::string& t) override {
    texts.push_back({left, top, fontSize, fontInPixels, t});
  }

  int w, h;
  bool vec;
  std::vector<Rgb> pens;
  std::vector<std::vector<int>> lines;
  std::vector<PixelPoint> pixels;
  std::vector<std::vector<PathPoint>> polylines;
  std::vector<DashPattern> dashes;
  int triangles = 0;
  int fontSize = 0;
  bool fontInPixels = false;
  std::vector<RecordedText> texts;
};

using PixelSet = std::set<std::pair<int, int>>;

inline PixelSet ToSet(const std::vector<PixelPoint>& pixels) {
  PixelSet s;
  for (const auto& p : pixels)
    s.insert({p.x, p.y});
  return s;
}

// The plain routines, every step computed, then cut to the target for comparison.
class PlainPlotter {
 public:
  PlainPlotter(int width, int height) : w_(width), h_(height) {}
  void Set(double x, double y) {
    const long px = std::lround(x), py = std::lround(y);
    // The cut comes after rounding, and lround takes halves away from zero: -0.4 becomes 0 and is
    // kept, while -0.5 becomes -1 and 119.5 becomes 120, both outside a target 120 wide.
    if (px >= 0 && py >= 0 && px < w_ && py < h_)
      set.insert({static_cast<int>(px), static_cast<int>(py)});
  }

  void DashedLine(double x1, double y1, double x2, double y2, int dash) {
    double m = 0, b = 0;
    if (x1 != x2) {
      m = (y2 - y1) / (x2 - x1);
      b = y1 - m * x1;
    }
    bool on = true;
    int counter = 0;
    auto step = [&](double x, double y) {
      if (on) Set(x, y);
      // The count also runs on for steps outside the target, which ties the phase to the line and
      // not to the edge; dash 2 gives three steps on, three off.
      if (++counter > dash) {
        on = !on;
        counter = 0;
      }
    };
    // Shallow lines step in x and the others in y, so no gap opens between pixels; a slope of
    // exactly one goes by y. Both run from the lower coordinate up, so the dashes start at that
    // end whichever way the line was given.
    if (std::abs(m) < 1 && x1 != x2) {
      const long lo = std::min(std::lround(x1), std::lround(x2));
      const long hi = std::max(std::lround(x1), std::lround(x2));
      for (long i = lo; i <= hi; ++i)
        step(static_cast<double>(i), i * m + b);
    } else {
      const long lo = std::min(std::lround(y1), std::lround(y2));
      const long hi = std::max(std::lround(y1), std::lround(y2));
      for (long i = lo; i <= hi; ++i)
        step(m == 0 ? x1 : (i - b) / m, static_cast<double>(i));
    }
  }

  void Arc(double cx, double cy, double r, double start, double end) {
    if (end < start) end += 6.283185307;
    const double d = 1 / r;
    for (long k = 0;; ++k) {
      // At radius 0 the step is infinite and 0 * infinity is NaN, so step 0 takes the start angle
      // itself; otherwise the loop would end with no pixel set.
      const double t = k == 0 ? start : start + k * d;  // radius 0: one step, infinitely long
      if (!(t <= end)) break;
      Set(cx + r * std::cos(t), cy - r * std::sin(t));
    }
  }

  // Steps k from kFirst to kLast only (all of them when kLast < 0).
  void Circle(double cx, double cy, double r, bool dashed, long kFirst = 0, long kLast = -1) {
    const double d = 1 / r;
    for (long k = kFirst; kLast < 0 || k <= kLast; ++k) {
      const double t = k * d;
      if (!(t <= 1.570796327)) break;
      if (dashed && k % 5 >= 3) continue;
      // Only a quarter turn is stepped and then mirrored into all four quarters, so the dashes
      // start at the left and right ends and run up and down from there.
      for (double sx : {-1.0, 1.0}) {
        for (double sy : {-1.0, 1.0})
          Set(cx + sx * r * std::cos(t), cy + sy * r * std::sin(t));
      }
    }
  }

  PixelSet set;

 private:
  int w_, h_;
};

}  // namespace pistra::test
