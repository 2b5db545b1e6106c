#pragma once
// A Canvas that writes SVG text straight into a string: the picture format of the web page,
// asked for on every change of a part number, so its cost is what a visitor waits for.
// Geometry comes from the renderer as for every other target; only the text's extent is
// asked of Qt's font metrics, so that texts are laid out exactly as on the window.
//
// Solid lines of one colour that follow each other go into one path; every stroke keeps one
// screen pixel wide however far a viewer zooms into the picture.

#include <QFont>
#include <QImage>
#include <string>

#include "drawing/textwidths.h"
#include "render/canvas.h"

namespace pistra {

class SvgCanvas : public Canvas {
 public:
  // Elements are appended to `out`, which the caller opens with the <svg> element and closes
  // after Finish.
  SvgCanvas(std::string& out, int width, int height);

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  bool IsVector() const override { return true; }

  void SetPen(Rgb colour) override;
  void Line(int x1, int y1, int x2, int y2) override;
  void Pixels(const std::vector<PixelPoint>& pixels, Rgb colour) override;
  void Polyline(const std::vector<PathPoint>& points, Rgb colour, const DashPattern* dash) override;
  void Triangle(const PixelPoint (&corners)[3], Rgb fill) override;
  void SetFont(int size, bool inPixels) override;
  TextExtent MeasureText(const std::string& text) override;
  void Text(int left, int top, const std::string& text) override;

  // Closes the path of solid lines still open.
  void Finish();

 private:
  void ClosePath();
  MeasuredText Measured(const std::string& text);

  std::string& out_;
  int width_, height_;
  Rgb pen_ = kWhite;
  bool pathOpen_ = false;
  Rgb pathColour_;
  // Texts are measured on a 96-dpi surface, the resolution pictures are laid out at.
  QImage metricsDevice_;
  QFont font_;
  double fontPixels_ = 16;
};

// Appends `value` to `out` as SVG writes numbers: at most two decimals, no trailing zeros.
void AppendSvgNumber(std::string& out, double value);

// Appends Windows-1252 `text` as UTF-8 character data of an XML element: markup characters
// escaped, and control bytes, which XML cannot carry, shown as '?'.
void AppendXmlText(std::string& out, std::string_view text);

}  // namespace pistra
