#pragma once
// A Canvas over a QPainter: the window, PNG and SVG pictures, PDF pages and the printer all
// draw through it.

#include <QFont>
#include <QPainter>

#include "render/canvas.h"
#include "render/canvas_text.h"

namespace pistra {

// The font every drawing text uses. "ARIAL" resolves to a metric-compatible face (Liberation
// Sans) where Arial itself is not installed.
QFont DrawingFont();

class PainterCanvas : public Canvas {
 public:
  // `painter` must be active on a device of at least width x height pixels.
  PainterCanvas(QPainter& painter, int width, int height, bool vector);

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  bool IsVector() const override { return vector_; }

  void SetPen(Rgb colour) override;
  void Line(int x1, int y1, int x2, int y2) override;
  void Pixels(const std::vector<PixelPoint>& pixels, Rgb colour) override;
  void Polyline(const std::vector<PathPoint>& points, Rgb colour, const DashPattern* dash) override;
  void Triangle(const PixelPoint (&corners)[3], Rgb fill) override;
  void SetFont(int size, bool inPixels) override;
  TextExtent MeasureText(const std::string& text) override;
  void Text(int left, int top, const std::string& text) override;

 private:
  QPainter& painter_;
  int width_, height_;
  bool vector_;
  QColor colour_;
  QFont font_;
};

}  // namespace pistra
