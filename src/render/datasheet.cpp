#include "render/datasheet.h"

#include <QBuffer>
#include <QByteArray>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <cmath>
#include <optional>

#include "drawing/titlewords.h"
#include "drawing/view.h"
#include "render/canvas_painter.h"
#include "render/picture.h"
#include "render/render.h"
#include "render/sheet.h"

namespace pistra {

namespace {

constexpr int kDpi = 600;
constexpr double kPixelsPerMm = kDpi / 25.4;
constexpr double kMarginMm = 10;
constexpr double kColumnMm = 100;   // the column of texts at the right
constexpr double kTitleTextMm = 2.5;
constexpr double kBodyTextMm = 2.2;
constexpr double kHeadingTextMm = 2.8;
constexpr double kLinePitch = 1.45;  // text heights from one line to the next

int Px(double v) {
  return static_cast<int>(std::lround(v));
}

// The column of texts: headings and lines, each cut to the column's width.
class Column {
 public:
  Column(Canvas& canvas, double left, double top, double width, double scale)
      : canvas_(canvas), left_(left), y_(top), width_(width), scale_(scale) {}

  void Heading(const std::string& text) {
    if (!first_) y_ += kBodyTextMm * kPixelsPerMm * scale_ * 0.8;
    first_ = false;
    Line(text, kHeadingTextMm);
  }
  void Line(const std::string& text, double heightMm = kBodyTextMm) {
    const double pixels = heightMm * kPixelsPerMm * scale_;
    canvas_.SetFont(std::max(1, Px(pixels)), true);
    std::string shown = text;
    if (canvas_.MeasureText(shown).width > width_) {
      while (!shown.empty() && canvas_.MeasureText(shown + "...").width > width_)
        shown.pop_back();
      shown += "...";
    }
    if (draw_) canvas_.Text(Px(left_), Px(y_), shown);
    y_ += pixels * kLinePitch;
  }
  void Drawing(bool on) { draw_ = on; }
  double Bottom() const { return y_; }

 private:
  Canvas& canvas_;
  double left_, y_, width_, scale_;
  bool first_ = true;
  bool draw_ = true;
};

void WriteColumn(Column& column, const Datasheet& sheet) {
  const std::string& language = sheet.title.language;
  column.Heading(WordIn(language, TitleWord::PartInWords));
  for (const std::string& line : sheet.words)
    column.Line(line);
  if (sheet.words.empty() && !sheet.title.description.empty()) {
    for (const std::string& line : sheet.title.description)
      column.Line(line);
  }
  column.Heading(WordIn(language, TitleWord::AccessoriesThatFit));
  if (sheet.accessories.empty()) column.Line("none");
  for (const std::string& entry : sheet.accessories)
    column.Line(entry);
  column.Heading(WordIn(language, TitleWord::Ordering));
  for (const std::string& line : sheet.ordering)
    column.Line(line);
}

}  // namespace

std::string RenderDatasheet(const itemlist& list, const Datasheet& sheet, Paper paper,
                            bool showDimensions) {
  PreparePictures();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter pdf(&buffer);
  pdf.setTitle(QStringLiteral("Pistra datasheet ") + QString::fromLatin1(sheet.title.partNumber) +
               QStringLiteral(", catalogue revision ") +
               QString::fromLatin1(sheet.title.revision));
  pdf.setCreator(QStringLiteral("Pistra"));
  pdf.setResolution(kDpi);
  pdf.setPageLayout(
      QPageLayout(PageSizeOf(paper, list.units), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0)));
  QPainter painter(&pdf);
  if (!painter.isActive()) return {};
  const int pageWidth = pdf.width();
  const int pageHeight = pdf.height();
  PainterCanvas canvas(painter, pageWidth, pageHeight, true);
  const double margin = kMarginMm * kPixelsPerMm;
  const double columnWidth = kColumnMm * kPixelsPerMm;
  const double columnLeft = pageWidth - margin - columnWidth;

  // The title block at the lower right; the column of texts above it, its texts made smaller
  // when the catalogue's texts would not fit otherwise.
  TitleBlock block = sheet.title;
  block.scale = "SCALE 100:100";  // the longest the row can be
  PlacedTitle title = PlaceTitle(canvas, block, kTitleTextMm * kPixelsPerMm, columnWidth, margin);
  const double columnBottom = title.bottom - title.Height() - margin / 2;
  double scale = 1;
  {
    Column trial(canvas, columnLeft, margin, columnWidth, 1);
    trial.Drawing(false);
    WriteColumn(trial, sheet);
    const double room = columnBottom - margin;
    if (trial.Bottom() - margin > room) scale = std::max(0.4, room / (trial.Bottom() - margin));
  }

  // The drawing to scale at the left of the column, across the page's height.
  const TargetArea area{margin, margin, columnLeft - 2 * margin, pageHeight - 2.0 * margin};
  const double mmPerUnit = 25.4 / (list.unitFactor > 0 ? list.unitFactor : 1);
  View view = CurrentView(list);
  DrawingWindow box;
  std::optional<DrawingScale> chosen;
  if (DrawingExtents(list, box)) {
    chosen = ChooseScale(std::abs(box.xb - box.xa) * mmPerUnit / kExtentsFactor,
                         std::abs(box.yb - box.ya) * mmPerUnit / kExtentsFactor,
                         area.width / kPixelsPerMm, area.height / kPixelsPerMm);
    view = chosen ? PlaceInArea(list, area, pageHeight, chosen->factor() * mmPerUnit * kPixelsPerMm)
                  : FitInArea(list, area, pageHeight);
  }
  block.scale = chosen ? chosen->text() : kNotToScale;
  title.layout = PlaceTitle(canvas, block, kTitleTextMm * kPixelsPerMm, columnWidth, margin).layout;

  Render(list, view, canvas, RenderOptions{true, showDimensions, Palette::Default, true});
  DrawTitle(canvas, title, kBlack);
  Column column(canvas, columnLeft, margin, columnWidth, scale);
  WriteColumn(column, sheet);
  // A rule between the drawing and the column.
  canvas.SetPen(kBlack);
  canvas.Line(Px(columnLeft - margin / 2), Px(margin), Px(columnLeft - margin / 2),
              Px(pageHeight - margin));
  painter.end();
  return bytes.toStdString();
}

}  // namespace pistra
