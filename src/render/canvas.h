#pragma once
// The surface the renderer draws on. One renderer serves the window, the printer and the
// pictures; each of them supplies a Canvas. The interface is free of Qt so that the
// renderer's geometry can be checked against a recording canvas.
//
// Raster targets (the window, PNG pictures) receive dashed lines, arcs and circles as the
// pixels the renderer plots. Vector targets (the printer, SVG and PDF) receive them as
// polylines with a dash pattern, so paper and exported pictures stay sharp at any zoom.

#include <cstdint>
#include <string>
#include <vector>

namespace pistra {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb&) const = default;
};

inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kBlue{0, 0, 255};
inline constexpr Rgb kGreen{0, 255, 0};
inline constexpr Rgb kDarkRed{128, 0, 0};

struct PixelPoint {
  int x = 0, y = 0;
  bool operator==(const PixelPoint&) const = default;
};

struct PathPoint {
  double x = 0, y = 0;
};

// On and off lengths in target pixels along the path, and how far into the pattern the
// path starts.
struct DashPattern {
  double on = 0, off = 0, offset = 0;
};

struct TextExtent {
  int width = 0, height = 0;
};

class TextWidths;

class Canvas {
 public:
  virtual ~Canvas() = default;

  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual bool IsVector() const = 0;

  // Colour of lines, outlines and texts from now on.
  virtual void SetPen(Rgb colour) = 0;
  // A solid line in the pen colour, both ends included.
  virtual void Line(int x1, int y1, int x2, int y2) = 0;
  // Single pixels in a colour of their own.
  virtual void Pixels(const std::vector<PixelPoint>& pixels, Rgb colour) = 0;
  // Vector targets only: an open polyline in `colour`, dashed when `dash` is given.
  virtual void Polyline(const std::vector<PathPoint>& points, Rgb colour,
                        const DashPattern* dash) = 0;
  // A closed triangle filled with `fill` and outlined in the pen colour.
  virtual void Triangle(const PixelPoint (&corners)[3], Rgb fill) = 0;

  // The text font, "ARIAL": `size` in points on screen and in pictures, in target pixels
  // (`inPixels`) on the printer.
  virtual void SetFont(int size, bool inPixels) = 0;
  virtual TextExtent MeasureText(const std::string& text) = 0;
  // Draws the text in the pen colour with its top-left corner at (left, top).
  virtual void Text(int left, int top, const std::string& text) = 0;
  // Texts measured from now on are looked up in `widths` first (the drawing context's cache
  // of text extents, drawing/textwidths.h), or measured every time without one.
  void UseTextWidths(TextWidths* widths) { widths_ = widths; }

 protected:
  TextWidths* widths_ = nullptr;
};

}  // namespace pistra
