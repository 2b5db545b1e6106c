#include "render/canvas_painter.h"

#include "drawing/textwidths.h"

#include <QFontMetrics>
#include <QPen>
#include <QPoint>
#include <QPolygon>
#include <QVector>
#include <array>
#include <cstdio>
#include <mutex>

namespace pistra {

namespace {

QColor ToQColor(Rgb c) {
  return QColor(c.r, c.g, c.b);
}

// A hairline: one device pixel wide whatever the painter's scale.
QPen Hairline(const QColor& colour) {
  QPen pen(colour);
  pen.setWidth(0);
  pen.setCosmetic(true);
  pen.setCapStyle(Qt::FlatCap);
  return pen;
}

}  // namespace

QFont DrawingFont() {
  // Qt keeps substitutes in one table without a lock: they are registered once. A program
  // that paints on several threads has them registered by PreparePictures on its main thread
  // before any worker starts; the workers only read the table.
  static std::once_flag registered;
  std::call_once(registered, [] {
    QFont::insertSubstitutions(QStringLiteral("ARIAL"),
                               {QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
  });
  QFont font(QStringLiteral("ARIAL"));
  font.setStyleHint(QFont::SansSerif);
  return font;
}

PainterCanvas::PainterCanvas(QPainter& painter, int width, int height, bool vector)
    : painter_(painter),
      width_(width),
      height_(height),
      vector_(vector),
      colour_(Qt::white),
      font_(DrawingFont()) {
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setRenderHint(QPainter::TextAntialiasing, true);
  painter_.setBrush(Qt::NoBrush);
  painter_.setPen(Hairline(colour_));
}

void PainterCanvas::SetPen(Rgb colour) {
  colour_ = ToQColor(colour);
  painter_.setPen(Hairline(colour_));
}

void PainterCanvas::Line(int x1, int y1, int x2, int y2) {
  painter_.drawLine(QPoint(x1, y1), QPoint(x2, y2));
}

void PainterCanvas::Pixels(const std::vector<PixelPoint>& pixels, Rgb colour) {
  if (pixels.empty()) return;
  QVector<QPoint> points;
  points.reserve(static_cast<qsizetype>(pixels.size()));
  for (const PixelPoint& p : pixels)
    points.append(QPoint(p.x, p.y));
  painter_.setPen(Hairline(ToQColor(colour)));
  painter_.drawPoints(points.constData(), static_cast<int>(points.size()));
  painter_.setPen(Hairline(colour_));
}

void PainterCanvas::Polyline(const std::vector<PathPoint>& points, Rgb colour,
                             const DashPattern* dash) {
  if (points.size() < 2) return;
  QPen pen = Hairline(ToQColor(colour));
  if (dash) {
    // A hairline's pattern is measured in device pixels.
    pen.setDashPattern({dash->on, dash->off});
    pen.setDashOffset(dash->offset);
  }
  QVector<QPointF> path;
  path.reserve(static_cast<qsizetype>(points.size()));
  for (const PathPoint& p : points)
    path.append(QPointF(p.x, p.y));
  painter_.setPen(pen);
  painter_.drawPolyline(path.constData(), static_cast<int>(path.size()));
  painter_.setPen(Hairline(colour_));
}

void PainterCanvas::Triangle(const PixelPoint (&corners)[3], Rgb fill) {
  const QPoint points[3] = {QPoint(corners[0].x, corners[0].y), QPoint(corners[1].x, corners[1].y),
                            QPoint(corners[2].x, corners[2].y)};
  painter_.setBrush(ToQColor(fill));
  painter_.drawPolygon(points, 3);
  // Back to no fill, so that later texts get no background box.
  painter_.setBrush(Qt::NoBrush);
}

void PainterCanvas::SetFont(int size, bool inPixels) {
  if (inPixels) {
    font_.setPixelSize(size);
  } else {
    font_.setPointSize(size);
  }
}

TextExtent PainterCanvas::MeasureText(const std::string& text) {
  const auto measure = [&] {
    const QFontMetrics metrics(font_, painter_.device());
    return MeasuredText{metrics.horizontalAdvance(FromCp1252(text)), metrics.height(),
                        metrics.ascent()};
  };
  if (widths_ == nullptr) {
    const MeasuredText m = measure();
    return TextExtent{m.width, m.height};
  }
  // The drawing font at this size on a surface of this resolution.
  const QPaintDevice* device = painter_.device();
  char font[48];
  std::snprintf(font, sizeof font, "painter %d %d %d", font_.pixelSize(), font_.pointSize(),
                device != nullptr ? device->logicalDpiX() : 0);
  const MeasuredText m = widths_->Get(font, text, measure);
  return TextExtent{m.width, m.height};
}

void PainterCanvas::Text(int left, int top, const std::string& text) {
  painter_.setFont(font_);
  const QFontMetrics metrics(font_, painter_.device());
  painter_.drawText(QPoint(left, top + metrics.ascent()), FromCp1252(text));
}

}  // namespace pistra
