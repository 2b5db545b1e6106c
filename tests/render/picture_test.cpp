// Pictures of a drawing: PNG and SVG look like the window, PDF like a printed page; all are
// written whole or not at all.

#include "render/picture.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

#include "data/errors.h"
#include "render_support.h"
#include "support/tempdir.h"

namespace pistra {
namespace {

using test::CountColour;
using test::InkBox;
using test::PixelAt;

// A small drawing with every pen: an outline, a hidden line, a dimension with its arrow and
// text, and a fourth-pen circle.
void SmallDrawing(itemlist& list) {
  list.textHeight = 0.125;
  // The closed outline of 4 by 1 units is the widest item and its base at y 0 the lowest; arrow,
  // text and circle stay within x 0 to 4, so the tests can predict the ink's left, right and
  // bottom from the outline alone.
  AddLine(list, 0, 0, 0, 4, 0);
  AddLine(list, 0, 4, 0, 4, 1);
  AddLine(list, 0, 4, 1, 0, 1);
  AddLine(list, 0, 0, 1, 0, 0);
  AddLine(list, 1, 0, 0.5, 4, 0.5);
  AddArrow(list, 0, 1.5, 2, 1.5, 0.2);
  AddText(list, "4.000", 2, 2, 1.6, 33, 0.125);
  AddCircle(list, 4, 2, 0.5, 0.3);
}

TEST(Picture, PngShowsTheWholeDrawingOnBlack) {
  itemlist list;
  SmallDrawing(list);
  // At this view the outline would be only 28 pixels wide, so ink that spans 360 proves the
  // picture was fitted afresh and did not take the list's own view.
  SetView(list, View{7, 3, 2});
  test::TempDir dir;
  WritePicture(list, dir / "d.png", PictureFormat::Png, 400, 250, true);
  const QImage image = QImage(QString::fromStdString((dir / "d.png").string()))
                           .convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(image.size(), QSize(400, 250));
  EXPECT_EQ(PixelAt(image, 0, 0), kBlack);
  EXPECT_GT(CountColour(image, kWhite), 400);
  EXPECT_GT(CountColour(image, kBlue), 50);
  EXPECT_GT(CountColour(image, kGreen), 50);
  EXPECT_GT(CountColour(image, kDarkRed), 20);
  // At the extents: the 4-unit outline spans 90 % of the width, centred.
  const QRect ink = InkBox(image, kBlack);
  // 90 % of 400 is 360 pixels for 4 units, a scale of about 90, which leaves 20 pixels free on
  // either side.
  EXPECT_NEAR(ink.left(), 20, 2);
  EXPECT_NEAR(ink.right(), 380, 2);
  // The list's own view is not touched.
  EXPECT_DOUBLE_EQ(list.scale, 7);
  EXPECT_EQ(list.xOff, 3);
}

TEST(Picture, PngWithoutDimensionsHasNoDimensionPen) {
  itemlist list;
  SmallDrawing(list);
  test::TempDir dir;
  WritePicture(list, dir / "d.png", PictureFormat::Png, 400, 250, false);
  const QImage image(QString::fromStdString((dir / "d.png").string()));
  EXPECT_EQ(CountColour(image.convertToFormat(QImage::Format_RGB32), kGreen), 0);
}

TEST(Picture, SvgDrawsTheSameDrawingAsVectors) {
  itemlist list;
  SmallDrawing(list);
  test::TempDir dir;
  WritePicture(list, dir / "d.svg", PictureFormat::Svg, 400, 250, true);
  const std::string svg = dir.Read("d.svg");
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  EXPECT_NE(svg.find("4.000"), std::string::npos);
  QSvgRenderer renderer(QString::fromStdString((dir / "d.svg").string()));
  ASSERT_TRUE(renderer.isValid());
  QImage image(400, 250, QImage::Format_RGB32);
  // Red is none of the drawing's inks, so a black corner below shows that the SVG paints its own
  // background instead of leaving the image as it was.
  image.fill(Qt::red);
  QPainter painter(&image);
  renderer.render(&painter);
  painter.end();
  EXPECT_EQ(PixelAt(image, 0, 0), kBlack);
  const QRect ink = InkBox(image, kBlack);
  EXPECT_NEAR(ink.left(), 20, 3);
  EXPECT_NEAR(ink.right(), 380, 3);
}

// A page reads the drawing's coordinates under the pointer from the view the SVG describes.
TEST(Picture, SvgDescribesItsViewOfTheDrawing) {
  struct Case {
    int units, width, height;
    bool dims;
    const char* unitName;
    const char* dimsName;
  };
  for (const Case c :
       {Case{0, 400, 250, true, "in", "on"}, Case{1, 300, 600, false, "mm", "off"}}) {
    SCOPED_TRACE(c.unitName);
    itemlist list;
    SetUnits(list, c.units);
    SmallDrawing(list);
    const std::string svg = RenderPicture(list, PictureFormat::Svg, c.width, c.height, c.dims);
    const auto at = svg.find("pistra-view ");
    ASSERT_NE(at, std::string::npos);
    double scale = 0;
    int xoff = 0, yoff = 0, height = 0;
    char units[3] = {}, dims[4] = {};
    // The field widths leave room for the terminating zero in units[3] and dims[4], and the letter
    // set stops at the first character that is not a lower-case letter, so text after the field is
    // not swallowed. A result of 6 means that each value was read.
    ASSERT_EQ(std::sscanf(svg.c_str() + at,
                          "pistra-view scale=%lf xoff=%d yoff=%d height=%d units=%2s dims=%3[a-z]",
                          &scale, &xoff, &yoff, &height, units, dims),
              6);
    EXPECT_EQ(height, c.height);
    EXPECT_STREQ(units, c.unitName);
    EXPECT_STREQ(dims, c.dimsName);
    // The outline's corners (0,0) and (4,1) land where the view of the extents puts them.
    DrawingWindow box;
    ASSERT_TRUE(DrawingExtents(list, box));
    // The expected view comes from the extents of the whole list in both cases, so turning the
    // dimensions off must not shift or rescale the picture.
    const View fitted = FitWindow(View{}, box, c.width, c.height, kExtentsFactor);
    EXPECT_DOUBLE_EQ(scale, fitted.scale);
    EXPECT_EQ(xoff, fitted.xOff);
    EXPECT_EQ(yoff, fitted.yOff);
    // And the picture agrees: the outline from x 0 to 4 is inked where the view puts it.
    QSvgRenderer renderer(QByteArray::fromStdString(svg));
    ASSERT_TRUE(renderer.isValid());
    QImage image(c.width, c.height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    const QRect ink = InkBox(image, kBlack);
    EXPECT_NEAR(ink.left(), xoff, 2);
    EXPECT_NEAR(ink.right(), 4 * scale + xoff, 2);
    // Drawing y grows upwards and image y downwards, so the outline's base at y 0 lies yoff pixels
    // above the bottom edge.
    EXPECT_NEAR(ink.bottom(), height - yoff, 2);
  }
}

TEST(Picture, PdfIsAPrintedPage) {
  itemlist list;
  SmallDrawing(list);
  test::TempDir dir;
  WritePicture(list, dir / "d.pdf", PictureFormat::Pdf, 400, 250, true);
  const std::string pdf = dir.Read("d.pdf");
  ASSERT_EQ(pdf.substr(0, 5), "%PDF-");
  // The signature is checked first, so a machine without the tool still tests that much; the rest
  // needs the page as pixels.
  if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0) GTEST_SKIP() << "no pdftoppm";
  // The option -singlefile makes the tool write page.png without a page number, the name loaded
  // below, and the quotes keep a path with spaces in one argument.
  const std::string command = "pdftoppm -r 96 -png -singlefile '" + (dir / "d.pdf").string() +
                              "' '" + (dir / "page").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const QImage page = QImage(QString::fromStdString((dir / "page.png").string()))
                          .convertToFormat(QImage::Format_RGB32);
  // Rasterised at 96 dots an inch the page is again as wide as the 400 pixels asked for, so one
  // pixel of the request is 1/96 inch on paper.
  EXPECT_NEAR(page.width(), 400, 2);
  EXPECT_EQ(PixelAt(page, 0, 0), kWhite);
  // Black pens, blue dashes and green arrow fill: no white outline, no green line.
  int dark = 0, blue = 0;
  for (int y = 0; y < page.height(); ++y) {
    for (int x = 0; x < page.width(); ++x) {
      const QRgb p = page.pixel(x, y);
      // Pure blue has a grey value of only 39, so the grey test alone would count the blue dashes
      // as black; the limit on the blue channel keeps them out.
      dark += qGray(p) < 80 && qBlue(p) < 80;
      blue += qBlue(p) > 180 && qRed(p) < 100 && qGreen(p) < 100;
    }
  }
  EXPECT_GT(dark, 300);
  EXPECT_GT(blue, 20);
}

TEST(Picture, FailuresRaiseOutputErrorAndLeaveTheOldFile) {
  itemlist list;
  SmallDrawing(list);
  test::TempDir dir;
  // Two of the cases aim at this file, so finding its old content at the end shows that a refused
  // size did not truncate it.
  dir.WriteRaw("keep.png", "old");
  // clang-format off
  struct { const char* name; std::filesystem::path file; int width, height; } const cases[] = {
    {"missing folder", dir / "no" / "d.png",  100, 100},
    {"zero size",      dir / "keep.png",      0,   100},
    {"absurd size",    dir / "keep.png",      100, 1000000},
    {"folder as file", dir.path(),            100, 100},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      WritePicture(list, c.file, PictureFormat::Png, c.width, c.height, true);
      ADD_FAILURE() << "no error";
    } catch (const OutputError& e) {
      EXPECT_EQ(e.path(), c.file.string());
      EXPECT_FALSE(e.reason().empty());
    }
  }
  EXPECT_EQ(dir.Read("keep.png"), "old");
  EXPECT_FALSE(std::filesystem::exists(dir / "no"));
}

TEST(Picture, EmptyDrawingGivesABlackPicture) {
  itemlist list;
  test::TempDir dir;
  WritePicture(list, dir / "e.png", PictureFormat::Png, 64, 48, true);
  const QImage image(QString::fromStdString((dir / "e.png").string()));
  // The full count of 64 * 48 = 3072 also fails for an image that did not load, since that has no
  // pixels.
  EXPECT_EQ(CountColour(image.convertToFormat(QImage::Format_RGB32), kBlack), 64 * 48);
}

}  // namespace
}  // namespace pistra
