/*
 * Writes each drawing call as SVG markup at the end of one string, in call order, so later shapes
 * lie on top. Lines of one colour that follow each other share a path element, which stays open
 * between calls; the other shapes close it before they write, and Finish must be called after the
 * last shape. Texts are measured with Qt font metrics at 96 dots per inch and written with a
 * matching pixel size.
 */
#include "render/canvas_svg.h"

#include <QFontMetrics>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "data/cp1252.h"
#include "render/canvas_painter.h"
#include "render/canvas_text.h"

namespace pistra {

namespace {

constexpr int kDotsPerMetreAt96Dpi = 3780;  // 96 dots per inch, as Qt rounds it back

void AppendInt(std::string& out, long long value) {
  // The longest 64-bit value takes 20 characters with its sign, so the conversion cannot run out
  // of room and its error code is not looked at.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void AppendColour(std::string& out, Rgb c) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '#';
  // The high four bits give the first digit and the low four the second: 128, 0, 0 becomes
  // "#800000".
  for (const std::uint8_t v : {c.r, c.g, c.b}) {
    out += kHex[v >> 4];
    out += kHex[v & 15];
  }
}

void AppendPoint(std::string& out, int x, int y) {
  AppendInt(out, x);
  out += ',';
  AppendInt(out, y);
}

// Every stroke is a hairline: one screen pixel whatever the zoom, with square-cut ends.
constexpr const char* kHairline =
    " fill=\"none\" stroke-width=\"1\" stroke-linecap=\"butt\" stroke-linejoin=\"bevel\""
    " vector-effect=\"non-scaling-stroke\"";

}  // namespace

// Rounds to hundredths and drops trailing zeros: -3.456 becomes -346 hundredths and is written
// "-3.46". Infinity and NaN are written as 0, since SVG has no number for them.
void AppendSvgNumber(std::string& out, double value) {
  if (!std::isfinite(value)) value = 0;
  const double hundredths = std::round(value * 100);
  // Keeps the cast to long long below within range. It also catches a finite value whose product
  // with 100 overflows to infinity.
  if (!(std::abs(hundredths) < 1e15)) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
    return;
  }
  auto n = static_cast<long long>(hundredths);
  // The sign is written first because the division would lose it: -0.05 has a whole part of 0. A
  // value that rounds to zero gets no minus.
  if (n < 0) {
    out += '-';
    n = -n;
  }
  AppendInt(out, n / 100);
  const int cents = static_cast<int>(n % 100);
  if (cents == 0) return;
  out += '.';
  // The tens digit is written even when it is 0, so 2.05 keeps its zero, while 2.5 (50 hundredths)
  // ends after the 5.
  out += static_cast<char>('0' + cents / 10);
  if (cents % 10 != 0) out += static_cast<char>('0' + cents % 10);
}

// Meant for element content: quotation marks are not escaped, so the result must not go into an
// attribute.
void AppendXmlText(std::string& out, std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '&':
        out += "&amp;";
        continue;
      case '<':
        out += "&lt;";
        continue;
      case '>':
        out += "&gt;";
        continue;
      default:
        break;
    }
    // XML 1.0 does not allow most control characters even when escaped. Line breaks become '?' as
    // well; only the tab is kept.
    if (byte < 0x20 && c != '\t') {
      out += '?';
      continue;
    }
    const std::uint32_t code = Cp1252CodePoint(byte);
    if (Cp1252Undefined(code) || code == 0x7F) {
      out += '?';
    } else {
      AppendUtf8(out, code);
    }
  }
}

SvgCanvas::SvgCanvas(std::string& out, int width, int height)
    : out_(out),
      width_(width),
      height_(height),
      metricsDevice_(1, 1, QImage::Format_RGB32),
      font_(DrawingFont()) {
  // Qt turns point sizes into pixels by the resolution of the device, so this must agree with the
  // 96 / 72 factor in SetFont.
  metricsDevice_.setDotsPerMeterX(kDotsPerMetreAt96Dpi);
  metricsDevice_.setDotsPerMeterY(kDotsPerMetreAt96Dpi);
  font_.setPixelSize(16);
}

// Leaves an open path alone; Line compares the colours when the next line comes, so setting the
// same pen again costs no new element.
void SvgCanvas::SetPen(Rgb colour) {
  pen_ = colour;
}

// Ends the d attribute and the element that Line left open; does nothing when there is none.
void SvgCanvas::ClosePath() {
  if (!pathOpen_) return;
  out_ += "\"/>\n";
  pathOpen_ = false;
}

void SvgCanvas::Finish() {
  ClosePath();
}

void SvgCanvas::Line(int x1, int y1, int x2, int y2) {
  // A path has a single stroke colour, so a new pen colour needs a new element. Otherwise the line
  // is added as another M and L pair, as in "M0,0L10,0 M0,5L10,5".
  if (pathOpen_ && !(pathColour_ == pen_)) ClosePath();
  if (!pathOpen_) {
    out_ += "<path stroke=\"";
    AppendColour(out_, pen_);
    out_ += '"';
    out_ += kHairline;
    out_ += " d=\"";
    pathOpen_ = true;
    pathColour_ = pen_;
  } else {
    out_ += ' ';
  }
  out_ += 'M';
  AppendPoint(out_, x1, y1);
  out_ += 'L';
  AppendPoint(out_, x2, y2);
}

void SvgCanvas::Pixels(const std::vector<PixelPoint>& pixels, Rgb colour) {
  if (pixels.empty()) return;
  ClosePath();
  out_ += "<path fill=\"";
  AppendColour(out_, colour);
  out_ += "\" d=\"";
  for (const PixelPoint& p : pixels) {
    out_ += 'M';
    AppendPoint(out_, p.x, p.y);
    // Draws a filled unit square to the right of and below the point. These squares scale with the
    // picture, unlike the hairlines.
    out_ += "h1v1h-1z";
  }
  out_ += "\"/>\n";
}

void SvgCanvas::Polyline(const std::vector<PathPoint>& points, Rgb colour,
                         const DashPattern* dash) {
  // Returns before ClosePath, so a polyline with nothing to draw does not split a run of lines.
  if (points.size() < 2) return;
  ClosePath();
  out_ += "<polyline stroke=\"";
  AppendColour(out_, colour);
  out_ += '"';
  out_ += kHairline;
  if (dash) {
    // The pattern runs in screen pixels along the path, starting `offset` into it.
    out_ += " stroke-dasharray=\"";
    AppendSvgNumber(out_, dash->on);
    out_ += ' ';
    AppendSvgNumber(out_, dash->off);
    out_ += "\" stroke-dashoffset=\"";
    AppendSvgNumber(out_, dash->offset);
    out_ += '"';
  }
  out_ += " points=\"";
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i > 0) out_ += ' ';
    AppendSvgNumber(out_, points[i].x);
    out_ += ',';
    AppendSvgNumber(out_, points[i].y);
  }
  out_ += "\"/>\n";
}

void SvgCanvas::Triangle(const PixelPoint (&corners)[3], Rgb fill) {
  ClosePath();
  out_ += "<path fill=\"";
  AppendColour(out_, fill);
  out_ += "\" stroke=\"";
  AppendColour(out_, pen_);
  // Repeats the stroke attributes because kHairline also sets fill, and an element with two fill
  // attributes is not well-formed XML.
  out_ += "\" stroke-width=\"1\" stroke-linejoin=\"bevel\" vector-effect=\"non-scaling-stroke\"";
  out_ += " d=\"M";
  AppendPoint(out_, corners[0].x, corners[0].y);
  out_ += 'L';
  AppendPoint(out_, corners[1].x, corners[1].y);
  out_ += 'L';
  AppendPoint(out_, corners[2].x, corners[2].y);
  out_ += "Z\"/>\n";
}

// Sets two sizes that must stay in step: fontPixels_ is written to the picture and font_ does the
// measuring. 12 points give 16 pixels.
void SvgCanvas::SetFont(int size, bool inPixels) {
  // Points on screen and in pictures are laid out at 96 dots per inch.
  fontPixels_ = inPixels ? size : size * 96.0 / 72.0;
  if (inPixels) {
    font_.setPixelSize(size);
  } else {
    font_.setPointSize(size);
  }
}

MeasuredText SvgCanvas::Measured(const std::string& text) {
  const auto measure = [&] {
    const QFontMetrics metrics(font_, &metricsDevice_);
    return MeasuredText{metrics.horizontalAdvance(FromCp1252(text)), metrics.height(),
                        metrics.ascent()};
  };
  if (widths_ == nullptr) return measure();
  // The font's size in pixels at 96 dpi names it: the family is always the drawing font.
  char font[32];
  // A QFont sized in points reports a pixel size of -1, so the point size is used with a minus
  // sign. This keeps 12 pixels ("svg 12") apart from 12 points ("svg -12").
  std::snprintf(font, sizeof font, "svg %d", font_.pixelSize() > 0 ? font_.pixelSize()
                                                                    : -font_.pointSize());
  return widths_->Get(font, text, measure);
}

TextExtent SvgCanvas::MeasureText(const std::string& text) {
  const MeasuredText m = Measured(text);
  return TextExtent{m.width, m.height};
}

void SvgCanvas::Text(int left, int top, const std::string& text) {
  ClosePath();
  const MeasuredText metrics = Measured(text);
  out_ += "<text fill=\"";
  AppendColour(out_, pen_);
  out_ += "\" stroke=\"none\" xml:space=\"preserve\" x=\"";
  AppendInt(out_, left);
  out_ += "\" y=\"";
  // SVG places text by its baseline, so the ascent is added to the top edge: top 10 with an ascent
  // of 15 gives y = 25.
  AppendInt(out_, top + metrics.ascent);
  out_ += "\" font-size=\"";
  AppendSvgNumber(out_, fontPixels_);
  out_ += "\">";
  AppendXmlText(out_, text);
  out_ += "</text>\n";
}

}  // namespace pistra
