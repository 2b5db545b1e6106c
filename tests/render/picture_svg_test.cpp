// SVG pictures are written by a canvas of their own: they must draw what the window draws,
// and stay well-formed XML whatever the catalogue's texts hold.

#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <map>
#include <string>

#include "render_support.h"
#include "render/canvas_svg.h"
#include "render/picture.h"

namespace pistra {
namespace {

TEST(SvgText, NumbersKeepTwoDecimalsAtMost) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"},           {-0.001, "0"},       {1, "1"},          {1.5, "1.5"},
      {-0.03, "-0.03"},   {123.456, "123.46"}, {2.999, "3"},      {-1600.25, "-1600.25"},
      {0.1 + 0.2, "0.3"}, {1e20, "1e+20"},     {-1e20, "-1e+20"},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendSvgNumber(out, c.value);
    EXPECT_EQ(out, c.text) << c.value;
  }
}

TEST(SvgText, CatalogueTextBecomesXmlCharacterData) {
  const struct {
    const char* cp1252;
    const char* xml;
  } cases[] = {
      {"1.000\xD8 Rod", "1.000\xC3\x98 Rod"},  // the diameter sign as UTF-8
      {"<a & b>", "&lt;a &amp; b&gt;"},        // markup characters
      {"x\x01y\x1Fz\x7F", "x?y?z?"},           // control bytes XML cannot carry
      {"\x80 \x81", "\xE2\x82\xAC ?"},         // the euro sign; an undefined byte
      {"\"quoted\" 'single'\t", "\"quoted\" 'single'\t"},
  };
  for (const auto& c : cases) {
    std::string out;
    AppendXmlText(out, c.cp1252);
    EXPECT_EQ(out, c.xml) << c.cp1252;
  }
}

// Every pen of the screen, with an arc, a dashed circle, an arrowhead and texts that hold
// markup characters and the diameter sign.
void EveryPen(itemlist& list) {
  list.textHeight = 0.125;
  AddLine(list, 0, 0, 0, 4, 0);
  AddLine(list, 0, 4, 0, 4, 1);
  AddLine(list, 0, 4, 1, 0, 1);
  AddLine(list, 0, 0, 1, 0, 0);
  AddArc(list, 0, 4, 0.5, 0.5, -90, 90);
  AddLine(list, 1, 0, 0.5, 4, 0.5);
  AddCircle(list, 1, 1, 0.5, 0.3);
  AddArrow(list, 0, 1.5, 2, 1.5, 0.2);
  AddText(list, "<1.000\xD8 & Rod>", 2, 2, 1.6, 33, 0.125);
  AddCircle(list, 4, 3, 0.5, 0.3);
}

// Where each screen colour is inked: antialiased edges are classed by their strongest channel.
std::map<std::string, QRect> ColourBoxes(const QImage& image) {
  std::map<std::string, QRect> boxes;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      const int r = qRed(p), g = qGreen(p), b = qBlue(p);
      const char* name = nullptr;
      if (r > 150 && g > 150 && b > 150) {
        name = "white";
      } else if (b > 120 && r < 90 && g < 90) {
        name = "blue";
      } else if (g > 120 && r < 90 && b < 90) {
        name = "green";
      } else if (r > 60 && g < 30 && b < 30) {
        name = "dark red";
      }
      if (name) boxes[name] |= QRect(x, y, 1, 1);
    }
  }
  return boxes;
}

TEST(SvgPicture, DrawsWhatTheWindowDraws) {
  itemlist list;
  EveryPen(list);
  constexpr int kW = 500, kH = 300;
  const std::string svg = RenderPicture(list, PictureFormat::Svg, kW, kH, true);
  QSvgRenderer renderer(QByteArray::fromStdString(svg));
  ASSERT_TRUE(renderer.isValid()) << svg;
  QImage drawn(kW, kH, QImage::Format_RGB32);
  drawn.fill(Qt::red);
  {
    QPainter painter(&drawn);
    renderer.render(&painter);
  }
  EXPECT_EQ(test::PixelAt(drawn, 0, 0), kBlack);

  DrawingWindow box;
  ASSERT_TRUE(DrawingExtents(list, box));
  const View view = FitWindow(View{}, box, kW, kH, kExtentsFactor);
  const QImage window = test::RenderImage(list, view, kW, kH, RenderOptions{false, true});

  const auto expected = ColourBoxes(window);
  const auto actual = ColourBoxes(drawn);
  ASSERT_EQ(expected.size(), 4U);
  for (const auto& [colour, where] : expected) {
    SCOPED_TRACE(colour);
    ASSERT_TRUE(actual.contains(colour));
    const QRect got = actual.at(colour);
    // Texts are drawn by another rasteriser and may land a pixel or two apart.
    EXPECT_NEAR(got.left(), where.left(), 3);
    EXPECT_NEAR(got.right(), where.right(), 3);
    EXPECT_NEAR(got.top(), where.top(), 3);
    EXPECT_NEAR(got.bottom(), where.bottom(), 3);
  }
  // The text is there as text, escaped, with the diameter sign in UTF-8.
  EXPECT_NE(svg.find(">&lt;1.000\xC3\x98 &amp; Rod&gt;</text>"), std::string::npos);
}

TEST(SvgPicture, WithoutDimensionsHasNoDimensionPen) {
  itemlist list;
  EveryPen(list);
  const std::string svg = RenderPicture(list, PictureFormat::Svg, 400, 250, false);
  EXPECT_EQ(svg.find("#00ff00"), std::string::npos);
  EXPECT_EQ(svg.find("<text"), std::string::npos);
  EXPECT_NE(svg.find("#ffffff"), std::string::npos);
  EXPECT_NE(svg.find("stroke-dasharray"), std::string::npos);  // the hidden lines
}

}  // namespace
}  // namespace pistra

namespace pistra {
namespace {

// With the drawing context's cache of text extents a picture is the same, byte for byte, and
// the second picture of the same drawing measures no text again.
TEST(SvgPicture, TextWidthCacheChangesNothingAndMeasuresOnce) {
  itemlist list;
  EveryPen(list);
  AddText(list, "4.750", 2, 1, 2.5, 17, 0.125);
  TitleBlock block;
  block.partNumber = "1500D01-01A";
  block.units = kInchesNote;
  block.revision = "2026-12-15.0123abcd";
  for (PictureFormat format : {PictureFormat::Svg, PictureFormat::Png, PictureFormat::Pdf}) {
    SCOPED_TRACE(static_cast<int>(format));
    PictureStyle plain;
    plain.title = &block;
    TextWidths widths;
    PictureStyle cached = plain;
    cached.widths = &widths;
    const std::string without = RenderPicture(list, format, 500, 300, true, plain);
    const std::string first = RenderPicture(list, format, 500, 300, true, cached);
    const std::size_t misses = widths.misses();
    EXPECT_GT(misses, 0u);
    const std::string second = RenderPicture(list, format, 500, 300, true, cached);
    EXPECT_EQ(widths.misses(), misses);
    if (format != PictureFormat::Pdf) {  // a PDF carries the moment it was made
      EXPECT_EQ(first, without);
      EXPECT_EQ(second, without);
    }
  }
}

}  // namespace
}  // namespace pistra

#include "render/png.h"

namespace pistra {
namespace {

// PNG pictures painted into a thread's kept buffers are the pictures made afresh, whatever
// the buffers held before: another drawing, another size.
TEST(PngPicture, KeptBuffersChangeNothing) {
  itemlist one, two;
  EveryPen(one);
  AddLine(two, 0, 0, 0, 3, 1);
  AddText(two, "4.750", 2, 1, 0.5, 17, 0.125);
  PngBuffers buffers;
  PictureStyle kept;
  kept.pngBuffers = &buffers;
  struct Case {
    const itemlist* list;
    int width, height;
  };
  for (const Case& c : {Case{&one, 500, 300}, Case{&two, 500, 300}, Case{&one, 320, 200},
                        Case{&two, 640, 480}, Case{&one, 500, 300}}) {
    SCOPED_TRACE(c.width);
    EXPECT_EQ(RenderPicture(*c.list, PictureFormat::Png, c.width, c.height, true, kept),
              RenderPicture(*c.list, PictureFormat::Png, c.width, c.height, true, PictureStyle{}));
    EXPECT_EQ(buffers.image.width(), c.width);
  }
}

}  // namespace
}  // namespace pistra
