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
constexpr double kColumnMm = 140;   // the column of texts at the right, legible lines whole
constexpr double kLinePitch = 1.45;  // text heights from one line to the next
constexpr double kHeadingShare = 1.15;  // a heading's size over a line's
// How much larger than its own proportion the drawing's texts may be made (as on PDF sheets).
constexpr double kMaxTextGrowth = 2.0;

// Sizes of the page's texts in millimetres: each prints with legible capitals.
struct TextSizes {
  double title = 0, body = 0, heading = 0;
};
TextSizes Sizes() {
  const double legible = LegibleFontMm();
  return {legible, legible, legible * kHeadingShare};
}

int Px(double v) {
  return static_cast<int>(std::lround(v));
}

// The column of texts: headings and lines, each cut to the column's width.
class Column {
 public:
  Column(Canvas& canvas, double left, double top, double width, double scale,
         double pitch = kLinePitch)
      : canvas_(canvas), left_(left), y_(top), width_(width), scale_(scale), pitch_(pitch) {}

  void Heading(const std::string& text) {
    if (!first_) y_ += sizes_.body * kPixelsPerMm * scale_ * 0.8;
    first_ = false;
    Line(text, sizes_.heading);
  }
  void Line(const std::string& text) { Line(text, sizes_.body); }
  void Line(const std::string& text, double heightMm) {
    const double pixels = heightMm * kPixelsPerMm * scale_;
    canvas_.SetFont(std::max(1, Px(pixels)), true);
    std::string shown = text;
    if (canvas_.MeasureText(shown).width > width_) {
      while (!shown.empty() && canvas_.MeasureText(shown + "...").width > width_)
        shown.pop_back();
      shown += "...";
    }
    if (draw_) canvas_.Text(Px(left_), Px(y_), shown);
    y_ += pixels * pitch_;
  }
  void Drawing(bool on) { draw_ = on; }
  double Bottom() const { return y_; }

 private:
  Canvas& canvas_;
  double left_, y_, width_, scale_, pitch_;
  TextSizes sizes_ = Sizes();
  bool first_ = true;
  bool draw_ = true;
};

// The closest lines may stand, in text heights from one to the next.
constexpr double kTightPitch = 1.05;

// The column's height in millimetres: it depends on the number of its lines alone.
double ColumnHeightMm(const Datasheet& sheet, double pitch = kLinePitch) {
  const TextSizes sizes = Sizes();
  const std::size_t words =
      !sheet.words.empty() ? sheet.words.size() : sheet.title.description.size();
  const std::size_t accessories = std::max<std::size_t>(1, sheet.accessories.size());
  const std::size_t lines =
      words + accessories + sheet.sizing.size() + sheet.ordering.size();
  const double headings = sheet.sizing.empty() ? 3 : 4;
  return headings * sizes.heading * pitch + (headings - 1) * sizes.body * 0.8 +
         static_cast<double>(lines) * sizes.body * pitch;
}

// The section of forces, air and buckling, after the accessories.
void WriteSizing(Column& column, const Datasheet& sheet) {
  if (sheet.sizing.empty()) return;
  column.Heading("FORCES, AIR AND BUCKLING");
  for (const std::string& line : sheet.sizing)
    column.Line(line);
}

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
  WriteSizing(column, sheet);
  column.Heading(WordIn(language, TitleWord::Ordering));
  for (const std::string& line : sheet.ordering)
    column.Line(line);
}

// The drawing with its texts `height` high, built again (its notes then laid out clear of
// each other) where it can be; null when building it again fails.
const itemlist* SizedDrawing(const itemlist& list, double height,
                             const std::function<const itemlist*(double height)>& rebuild) {
  if (!rebuild || !(height > 0)) return &list;
  return rebuild(height);
}

}  // namespace

std::string RenderDatasheet(const itemlist& list, const Datasheet& sheet, Paper paper,
                            bool showDimensions,
                            const std::function<const itemlist*(double height)>& rebuild) {
  PreparePictures();
  const TextSizes sizes = Sizes();
  TitleBlock block = sheet.title;
  block.scale = "SCALE 100:100";  // the longest the row can be
  // The automatic paper grows to the larger sheet when the column would not fit the usual one
  // above the title block (whose height depends on its rows alone).
  if (paper == Paper::Auto) {
    const double titleMm =
        LayOutTitleBlock(block, EstimatedWidth(0.6), 1e9).height * sizes.title;
    const double usualHeightMm = SheetOf(Paper::Auto, list.units).height;
    if (ColumnHeightMm(sheet) > usualHeightMm - 2.5 * kMarginMm - titleMm) {
      paper = list.units == 0 ? Paper::Tabloid : Paper::A3;
    }
  }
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
  // only when even the sheet's room cannot hold them.
  PlacedTitle title = PlaceTitle(canvas, block, sizes.title * kPixelsPerMm, columnWidth, margin);
  const double columnBottom = title.bottom - title.Height() - margin / 2;
  // Too long for the room: the lines closer together first, the texts smaller only when even
  // the closest lines do not fit.
  double scale = 1, pitch = kLinePitch;
  {
    const double room = columnBottom - margin;
    const double needed = ColumnHeightMm(sheet) * kPixelsPerMm;
    if (needed > room) {
      pitch = std::max(kTightPitch, kLinePitch * room / needed);
      const double tight = ColumnHeightMm(sheet, pitch) * kPixelsPerMm;
      if (tight > room) scale = std::max(0.4, room / tight);
    }
  }

  // The drawing to scale at the left of the column, across the page's height: the largest
  // standard scale at which it fits with legible texts (built again with texts up to
  // kMaxTextGrowth times its own), else fitted with legible texts and not to scale.
  const TargetArea area{margin, margin, columnLeft - 2 * margin, pageHeight - 2.0 * margin};
  const double mmPerUnit = 25.4 / (list.unitFactor > 0 ? list.unitFactor : 1);
  const itemlist* drawing = &list;
  const auto fits = [&](const itemlist& l) -> std::optional<DrawingScale> {
    DrawingWindow box;
    if (!DrawingExtents(l, box)) return std::nullopt;
    return ChooseScale(std::abs(box.xb - box.xa) * mmPerUnit / kExtentsFactor,
                       std::abs(box.yb - box.ya) * mmPerUnit / kExtentsFactor,
                       area.width / kPixelsPerMm, area.height / kPixelsPerMm);
  };
  const double legibleUnits = LegibleFontMm();  // a text's printed size, millimetres
  const auto legibleAt = [&](double printedMmPerUnit) {
    return legibleUnits / printedMmPerUnit;
  };
  std::optional<DrawingScale> chosen;
  if (rebuild) {
    const double own = list.textHeight > 0 ? list.textHeight : 0.1 * list.unitFactor;
    for (const DrawingScale& s : StandardScales()) {
      const double legible = legibleAt(s.factor() * mmPerUnit);
      if (legible > kMaxTextGrowth * own) break;
      const itemlist* built = SizedDrawing(list, legible, rebuild);
      if (built == nullptr) break;
      const std::optional<DrawingScale> tried = fits(*built);
      if (tried && tried->factor() >= s.factor()) {
        drawing = built;
        chosen = tried;
        break;
      }
    }
  } else {
    chosen = fits(list);
  }
  View view = CurrentView(*drawing);
  if (chosen) {
    view = PlaceInArea(*drawing, area, pageHeight, chosen->factor() * mmPerUnit * kPixelsPerMm);
  } else {
    drawing = SizedDrawing(list, list.textHeight, rebuild);
    if (drawing == nullptr) drawing = &list;
    view = FitInArea(*drawing, area, pageHeight);
    double height = list.textHeight;
    for (int round = 0; rebuild && round < 10; ++round) {
      const double printedMmPerUnit = view.scale / kPixelsPerMm;
      if (drawing->textHeight * printedMmPerUnit >= legibleUnits) break;
      height = std::max(height * 1.05, legibleAt(printedMmPerUnit) * 1.05);
      const itemlist* built = rebuild(height);
      if (built == nullptr) break;
      drawing = built;
      view = FitInArea(*drawing, area, pageHeight);
    }
  }
  block.scale = chosen ? chosen->text() : kNotToScale;
  title.layout = PlaceTitle(canvas, block, sizes.title * kPixelsPerMm, columnWidth, margin).layout;

  Render(*drawing, view, canvas, RenderOptions{true, showDimensions, Palette::Default, true});
  DrawTitle(canvas, title, kBlack);
  Column column(canvas, columnLeft, margin, columnWidth, scale, pitch);
  WriteColumn(column, sheet);
  // A rule between the drawing and the column.
  canvas.SetPen(kBlack);
  canvas.Line(Px(columnLeft - margin / 2), Px(margin), Px(columnLeft - margin / 2),
              Px(pageHeight - margin));
  painter.end();
  return bytes.toStdString();
}

}  // namespace pistra
