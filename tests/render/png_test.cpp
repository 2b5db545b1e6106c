// PNG files of line drawings: indexed, smaller than a true-colour file of the same pixels, and
// the same picture: inks exact, text edges within one shade.

#include "render/png.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "render/canvas_painter.h"
#include "render/render.h"
#include "render_support.h"

namespace pistra {
namespace {

const std::vector<Rgb> kScreenInks = {kBlack, kWhite, kBlue, kGreen, kDarkRed};

// Outlines, hidden lines, dimensions with their texts and a fourth-pen circle: every pen, and
// antialiased text in two of them.
QImage DrawingPixels(int width, int height) {
  itemlist list;
  list.textHeight = 0.125;
  AddLine(list, 0, 0, 0, 4, 0);
  AddLine(list, 0, 4, 0, 4, 1);
  AddLine(list, 0, 4, 1, 0, 1);
  AddLine(list, 0, 0, 1, 0, 0);
  AddLine(list, 1, 0, 0.5, 4, 0.5);
  AddArrow(list, 0, 1.5, 2, 1.5, 0.2);
  AddText(list, "4.000", 2, 2, 1.6, 33, 0.125);
  AddText(list, "1/4 NPT", 2, 0.5, -0.6, 0, 0.125);
  AddText(list, "1500D01-01A", 0, 2, -1.2, 1, 0.2);
  AddCircle(list, 4, 2, 0.5, 0.3);
  return test::RenderImage(list, View{90, 60, 110}, width, height);
}

QImage Decode(const std::string& png) {
  return QImage::fromData(QByteArray(png.data(), static_cast<qsizetype>(png.size())), "PNG")
      .convertToFormat(QImage::Format_RGB32);
}

// The colour type of the file's header (3 indexed, 2 true colour) and its bits a sample.
std::pair<int, int> HeaderType(const std::string& png) {
  return {static_cast<unsigned char>(png.at(25)), static_cast<unsigned char>(png.at(24))};
}

int DistinctColours(const QImage& image) {
  std::vector<QRgb> seen;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      if (std::find(seen.begin(), seen.end(), p) == seen.end()) seen.push_back(p);
    }
  }
  return static_cast<int>(seen.size());
}

bool IsInk(const Rgb& c) {
  return std::find(kScreenInks.begin(), kScreenInks.end(), c) != kScreenInks.end();
}

TEST(Png, ADrawingKeepsItsInksExactAndItsTextEdgesWithinAShade) {
  const QImage original = DrawingPixels(600, 300);
  // The fixture has what makes the palette necessary: more colours than inks.
  ASSERT_GT(DistinctColours(original), static_cast<int>(kScreenInks.size()));

  const std::string png = EncodePng(original, kScreenInks);
  EXPECT_EQ(HeaderType(png), std::make_pair(3, 4));
  const QImage decoded = Decode(png);
  ASSERT_EQ(decoded.size(), original.size());
  EXPECT_EQ(decoded.dotsPerMeterX(), original.dotsPerMeterX());

  // Two shades between the background and an ink: a text edge moves by at most half a step.
  const int halfStep = 255 / 3 / 2 + 1;
  int inkPixels = 0;
  int shadePixels = 0;
  for (int y = 0; y < original.height(); ++y) {
    for (int x = 0; x < original.width(); ++x) {
      const Rgb was = test::PixelAt(original, x, y);
      const Rgb now = test::PixelAt(decoded, x, y);
      if (IsInk(was)) {
        ASSERT_EQ(now, was) << "ink pixel at " << x << "," << y;
        ++inkPixels;
      } else {
        ASSERT_LE(std::abs(now.r - was.r), halfStep) << x << "," << y;
        ASSERT_LE(std::abs(now.g - was.g), halfStep) << x << "," << y;
        ASSERT_LE(std::abs(now.b - was.b), halfStep) << x << "," << y;
        ++shadePixels;
      }
    }
  }
  EXPECT_GT(inkPixels, 0);
  EXPECT_GT(shadePixels, 0);
}

TEST(Png, ADrawingIsNoLargerThanTheTrueColourFileOfItsPixels) {
  const QImage original = DrawingPixels(1600, 1000);
  QByteArray trueColour;
  QBuffer buffer(&trueColour);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(original.save(&buffer, "PNG"));
  const std::string png = EncodePng(original, kScreenInks);
  ASSERT_FALSE(png.empty());
  EXPECT_LE(png.size(), static_cast<std::size_t>(trueColour.size()));
}

// Without inks a picture keeps its own colours exactly: indexed while they fit a palette (four
// bits a pixel up to sixteen, odd widths included), true colour beyond.
TEST(Png, WithoutInksEveryPixelIsKept) {
  struct Case {
    int width, height, colours, type, bits;
  };
  for (const Case c : {Case{7, 3, 5, 3, 4}, Case{40, 20, 200, 3, 8}, Case{40, 20, 700, 2, 8}}) {
    QImage image(c.width, c.height, QImage::Format_RGB32);
    for (int i = 0; i < c.width * c.height; ++i) {
      const int colour = i % c.colours;
      image.setPixel(i % c.width, i / c.width, qRgb(colour % 256, colour / 256 * 60, 17));
    }
    const std::string png = EncodePng(image, {});
    SCOPED_TRACE(c.colours);
    EXPECT_EQ(HeaderType(png), std::make_pair(c.type, c.bits));
    EXPECT_EQ(Decode(png), image);
  }
}

// Runs of one colour of every length from one pixel up, starting at odd and even places of
// rows of odd and even widths, come back pixel for pixel at four and at eight bits a pixel.
TEST(Png, RunsOfEveryLengthAndPlaceComeBackExactly) {
  struct Case {
    int width, colours, bits;
  };
  for (const Case c : {Case{37, 5, 4}, Case{38, 5, 4}, Case{37, 150, 8}, Case{1, 3, 4}}) {
    SCOPED_TRACE(std::to_string(c.width) + " wide, " + std::to_string(c.colours) + " colours");
    QImage image(c.width, 12, QImage::Format_RGB32);
    int colour = 0, left = 0, length = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) {
        if (left == 0) {
          colour = (colour + 1) % c.colours;
          length = length % 11 + 1;
          left = length;
        }
        image.setPixel(x, y, qRgb(colour, 255 - colour, 40));
        --left;
      }
    }
    const std::string png = EncodePng(image, {});
    EXPECT_EQ(HeaderType(png), std::make_pair(3, c.bits));
    EXPECT_EQ(Decode(png), image);
  }
}

// A picture painted into the image the renderer makes for it, large (in whole large pages) or
// small, is the picture painted into Qt's own image: the same pixels, the same PNG, and a
// copy that is painted on leaves the original as it was.
TEST(Png, APaintableImageHoldsThePictureAsQtsOwnImageDoes) {
  itemlist list;
  list.textHeight = 0.125;
  AddLine(list, 0, 0, 0, 4, 0);
  AddLine(list, 1, 0, 0.5, 4, 0.5);
  AddText(list, "4.000", 2, 2, 1.6, 33, 0.125);
  AddCircle(list, 4, 2, 0.5, 0.3);
  struct Case {
    int width, height;
  };
  // Under a large page, just over one (an odd width), exactly two, and a tall narrow one.
  for (const Case c : {Case{300, 200}, Case{725, 724}, Case{1024, 1024}, Case{99, 20000}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    QImage image = PaintableImage(c.width, c.height);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(c.width, c.height));
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    image.fill(Qt::black);
    {
      QPainter painter(&image);
      PainterCanvas canvas(painter, c.width, c.height, false);
      Render(list, View{90, 60, 110}, canvas, RenderOptions{});
    }
    const QImage plain = test::RenderImage(list, View{90, 60, 110}, c.width, c.height);
    EXPECT_TRUE(image == plain);
    EXPECT_EQ(EncodePng(image, kScreenInks), EncodePng(plain, kScreenInks));
    QImage copy = image;
    copy.fill(Qt::white);
    EXPECT_TRUE(image == plain);
    EXPECT_EQ(copy.pixel(c.width - 1, c.height - 1), qRgb(255, 255, 255));
  }
  EXPECT_TRUE(PaintableImage(0, 10).isNull());
}

}  // namespace
}  // namespace pistra
