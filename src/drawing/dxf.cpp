#include "drawing/dxf.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <set>
#include <sstream>
#include <vector>

#include "data/format.h"
#include "data/outfile.h"
#include "drawing/cadfont.h"
#include "drawing/geometry.h"
#include "drawing/notetext.h"

namespace pistra {

namespace fs = std::filesystem;

namespace {

constexpr double kDegreesPerRadian = 57.29577951;
constexpr const char* kTitleLayer = "TITLE";
// The title block's room for a text, over its width in the style's font.
constexpr double kStandInRoom = 1.25;
// The hidden pattern's dash and gap before any build has set a text height.
constexpr double kHiddenDashInches = 0.25;
// The hidden lines' linetype: the half-size hidden line's usual name. A reader that takes a
// linetype's look from its own table by name rather than from the file (LibreCAD does) dashes
// HIDDEN 12 mm long on paper, whatever the file's pattern and scales say: longer than most of
// a small part's hidden lines, which then print solid. HIDDEN2 it dashes 2 mm long with 1 mm
// gaps, so that a hidden line 3 mm long on paper shows a gap; every other reader takes the
// file's own pattern and dashes as on screen.
constexpr const char* kHiddenLinetype = "HIDDEN2";

// Writes (group code, value) pairs, each on its own CR LF line. The text is built in one
// string: a drawing's thousand groups cost no stream operations.
class GroupWriter {
 public:
  explicit GroupWriter(std::string& out) : out_(out) {}

  void Text(int code, std::string_view value) {
    Code(code);
    out_ += value;
    out_ += "\r\n";
  }
  // The number's digits go straight into the text, no string of its own.
  void Number(int code, double value) {
    Code(code);
    AppendDxf(out_, value);
    out_ += "\r\n";
  }
  // A point with its z coordinate, which is always the literal 0.
  void Point(int code, double x, double y) {
    Number(code, x);
    Number(code + 10, y);
    Text(code + 20, "0");
  }
  void Start(const char* type, const std::string& layer) {
    Text(0, type);
    Text(8, layer);
  }

 private:
  void Code(int code) {
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, code).ptr;
    out_.append(digits, end);
    out_ += "\r\n";
  }

  std::string& out_;
};

// The text of a TEXT entity: the first diameter sign becomes the "%%C" control code; the
// minimal file has always left any further sign as the byte itself.
std::string DxfText(const std::string& text, DxfFormat format) {
  std::string out;
  bool replaced = false;
  for (char c : text) {
    if (c == kDiameterSign[0] && (format == DxfFormat::Cad || !replaced)) {
      out += "%%C";
      replaced = true;
    } else {
      out += c;
    }
  }
  return out;
}

// The alignment code is stored as a float; builders store whole numbers.
long AlignmentCode(double a1) {
  if (!std::isfinite(a1) || std::fabs(a1) > 1e6) return 0;
  return std::lround(a1);
}

// Where a TEXT entity starts: the anchor moved back by half the estimated width per step of
// horizontal placement and by half a character width per step of vertical placement.
struct TextPlacement {
  long h = 0, v = 0;    // groups 72 and 73 - 1
  double x = 0, y = 0;  // first point
  double width = 0;     // estimated width of the text
};

TextPlacement PlaceText(const itemlist& list, const pdwgitem& e) {
  const long k = AlignmentCode(e.a1);
  TextPlacement p;
  p.h = k % 16;
  p.v = k / 16;
  p.width = static_cast<double>(e.text.size()) * list.textHeight * list.charWidth;
  p.x = e.x1 - static_cast<double>(p.h) * p.width / 2;
  p.y = e.y1 - static_cast<double>(p.v) * (list.textHeight * list.charWidth) / 2;
  return p;
}

// The renderer places a text by the low bits of its alignment code horizontally (start,
// centre, end at the anchor) and by the higher bits vertically: 0 hangs the text below the
// anchor, 1 centres it, 2 stands it on the anchor. The CAD format writes the same placement
// in DXF's own codes, 73 = 3 top, 2 middle, 1 bottom, with the first point where that puts
// the text's baseline.
struct CadPlacement {
  long h = 0, valign = 3;
  double x = 0, y = 0, width = 0;
};

CadPlacement PlaceCadText(const itemlist& list, const pdwgitem& e) {
  const TextPlacement p = PlaceText(list, e);
  CadPlacement c;
  c.h = p.h;
  c.width = p.width;
  c.x = p.x;
  const long v = std::clamp(p.v, 0L, 2L);
  c.valign = 3 - v;
  c.y = e.y1 - e.r * static_cast<double>(2 - v) / 2;
  return c;
}

void WriteText(GroupWriter& w, const itemlist& list, const pdwgitem& e, const std::string& layer,
               DxfFormat format) {
  if (format == DxfFormat::Cad) {
    const CadPlacement c = PlaceCadText(list, e);
    w.Start("TEXT", layer);
    w.Point(10, c.x, c.y);
    w.Point(11, e.x1, e.y1);
    w.Number(40, e.r);
    w.Text(1, DxfText(DocumentText(list, e), format));
    w.Number(72, static_cast<double>(c.h));
    w.Number(73, static_cast<double>(c.valign));
    return;
  }
  const TextPlacement p = PlaceText(list, e);
  w.Start("TEXT", layer);
  w.Point(10, p.x, p.y);
  w.Point(11, e.x1, e.y1);
  w.Number(40, e.r);
  w.Text(1, DxfText(e.text, format));
  w.Number(72, static_cast<double>(p.h));
  w.Number(73, static_cast<double>(p.v + 1));
}

void WriteEntity(GroupWriter& w, const itemlist& list, const pdwgitem& e, const std::string& layer,
                 DxfFormat format) {
  switch (e.kind) {
    case kLine:
      w.Start("LINE", layer);
      w.Point(10, e.x1, e.y1);
      w.Point(11, e.x2, e.y2);
      break;
    case kArc:
      w.Start("ARC", layer);
      w.Point(10, e.x1, e.y1);
      w.Number(40, e.r);
      w.Number(50, e.a1 * kDegreesPerRadian);
      w.Number(51, e.a2 * kDegreesPerRadian);
      break;
    case kCircle:
      w.Start("CIRCLE", layer);
      w.Point(10, e.x1, e.y1);
      w.Number(40, e.r);
      break;
    case kText:
      WriteText(w, list, e, layer, format);
      break;
    case kArrowhead:
      // A triangle: the third corner is repeated as the fourth.
      w.Start("SOLID", layer);
      w.Point(10, e.x1, e.y1);
      w.Point(11, e.x2, e.y2);
      w.Point(12, e.a1, e.a2);
      w.Point(13, e.a1, e.a2);
      break;
    default:
      break;  // no other kind is ever built
  }
}

// ---- the CAD format's header and tables ----

// The entities a file holds: every one but those of the dimension pen when dimensions are
// left out of DXF files.
bool Written(const itemlist& list, const pdwgitem& e) {
  return BasePen(e.pen) != kDimensionPen || list.dxfDims == 1;
}

// The standard names the settings dialog refills an empty layer name with. A CAD program
// refuses a layer without a name, so the CAD format writes these for an empty setting.
constexpr const char* kStandardLayerName[] = {"PRIMARY", "HIDDEN", "DIMS"};

std::string CadLayerFor(const itemlist& list, int basePen) {
  std::string name = LayerFor(list, basePen);
  if (name.empty() && basePen >= 0 && basePen < 3) name = kStandardLayerName[basePen];
  return name;
}

// CAD programs compare layer names without regard to letter case.
std::string LayerKey(const std::string& name) {
  std::string key = name;
  for (char& c : key)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

struct LayerEntry {
  std::string name;
  int basePen;  // whose colour and linetype the layer takes
};

// Layer "0", which every CAD drawing has, then the three pens' layers, then a layer for
// every other pen an entity of the file carries, in the order they first appear. A name that
// two pens share (settings may give the same name twice) is listed once, with the colour of
// the first pen that named it.
std::vector<LayerEntry> CadLayers(const itemlist& list) {
  std::vector<LayerEntry> layers;
  std::set<std::string> seen;
  const auto add = [&](const std::string& name, int basePen) {
    if (seen.insert(LayerKey(name)).second) layers.push_back({name, basePen});
  };
  add("0", kPrimaryPen);
  for (int pen : {kPrimaryPen, kHiddenPen, kDimensionPen})
    add(CadLayerFor(list, pen), pen);
  for (const pdwgitem& e : list) {
    if (Written(list, e)) add(CadLayerFor(list, BasePen(e.pen)), BasePen(e.pen));
  }
  return layers;
}

// The box around the written entities; a text counts with its estimated width and height.
class Extents {
 public:
  void Add(double x, double y) {
    if (empty_) {
      minX_ = maxX_ = x;
      minY_ = maxY_ = y;
      empty_ = false;
    }
    minX_ = std::min(minX_, x);
    minY_ = std::min(minY_, y);
    maxX_ = std::max(maxX_, x);
    maxY_ = std::max(maxY_, y);
  }
  void AddArc(const pdwgitem& e) {
    double end = e.a2;
    if (end < e.a1) end += kTwoPi;
    AddPolar(e, e.a1);
    AddPolar(e, end);
    // The quadrant points the arc passes on its way from start to end.
    for (int q = 0; q < 8; ++q) {
      const double angle = q * kHalfPi;
      if (angle > e.a1 && angle < end) AddPolar(e, angle);
    }
  }
  void AddEntity(const itemlist& list, const pdwgitem& e) {
    switch (e.kind) {
      case kLine:
        Add(e.x1, e.y1);
        Add(e.x2, e.y2);
        break;
      case kArc:
        AddArc(e);
        break;
      case kCircle:
        Add(e.x1 - e.r, e.y1 - e.r);
        Add(e.x1 + e.r, e.y1 + e.r);
        break;
      case kText: {
        // The box a CAD program sets the text in: from its descenders to its capitals' top,
        // as wide as the style's font makes it, placed by the alignment point.
        const CadPlacement c = PlaceCadText(list, e);
        const double width = CadTextWidth(DxfText(DocumentText(list, e), DxfFormat::Cad), e.r);
        const double left = e.x1 - static_cast<double>(std::clamp(c.h, 0L, 2L)) * width / 2;
        Add(left, c.y - CadTextDescent(e.r));
        Add(left + width, c.y + e.r);
        break;
      }
      case kArrowhead:
        Add(e.x1, e.y1);
        Add(e.x2, e.y2);
        Add(e.a1, e.a2);
        break;
      default:
        break;
    }
  }
  // An empty drawing has its extents at the origin.
  double MinX() const { return empty_ ? 0 : minX_; }
  double MinY() const { return empty_ ? 0 : minY_; }
  double MaxX() const { return empty_ ? 0 : maxX_; }
  double MaxY() const { return empty_ ? 0 : maxY_; }

 private:
  void AddPolar(const pdwgitem& e, double angle) {
    Add(e.x1 + e.r * std::cos(angle), e.y1 + e.r * std::sin(angle));
  }
  bool empty_ = true;
  double minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;
};

void HeaderVariable(GroupWriter& w, const char* name) {
  w.Text(9, name);
}

// Where the drawing lies on the sheet it is printed on, in drawing units: model space's
// limits, the sheet at the drawing's scale around the extents, and paper space's, the sheet
// itself, so a program that prints "the limits" or sets its paper from them prints on that
// sheet. Without a sheet (paper "fit") the limits are the extents and the paper their size.
struct SheetLimits {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  double paperWidth = 0, paperHeight = 0;
};

// A sheet's margin, in millimetres, that the drawing is kept clear of.
constexpr double kSheetMarginMm = 10;

SheetLimits LimitsOnSheet(const itemlist& list, const Extents& extents, Paper paper) {
  SheetLimits l;
  const double width = extents.MaxX() - extents.MinX();
  const double height = extents.MaxY() - extents.MinY();
  const SheetSize sheet = SheetOf(paper, list.units != 0 ? 1 : 0);
  const double unitsPerMm = list.unitFactor / 25.4;
  if (paper == Paper::Fit || sheet.width <= 0 || !(unitsPerMm > 0)) {
    l = {extents.MinX(), extents.MinY(), extents.MaxX(), extents.MaxY(), width, height};
    return l;
  }
  const double areaWidth = sheet.width - 2 * kSheetMarginMm;
  const double areaHeight = sheet.height - 2 * kSheetMarginMm;
  const double widthMm = width / unitsPerMm, heightMm = height / unitsPerMm;
  double factor = 1;
  if (const std::optional<DrawingScale> scale =
          ChooseScale(widthMm, heightMm, areaWidth, areaHeight)) {
    factor = scale->factor();
  } else {
    factor = std::min(areaWidth / widthMm, areaHeight / heightMm);
  }
  const double halfWidth = sheet.width / factor * unitsPerMm / 2;
  const double halfHeight = sheet.height / factor * unitsPerMm / 2;
  const double centreX = (extents.MinX() + extents.MaxX()) / 2;
  const double centreY = (extents.MinY() + extents.MaxY()) / 2;
  l = {centreX - halfWidth, centreY - halfHeight, centreX + halfWidth, centreY + halfHeight,
       sheet.width * unitsPerMm, sheet.height * unitsPerMm};
  return l;
}

void WriteHeader(GroupWriter& w, const itemlist& list, const std::vector<pdwgitem>& title,
                 const std::string& comment, Paper paper) {
  Extents extents;
  for (const pdwgitem& e : list) {
    if (Written(list, e)) extents.AddEntity(list, e);
  }
  for (const pdwgitem& e : title)
    extents.AddEntity(list, e);
  const SheetLimits limits = LimitsOnSheet(list, extents, paper);
  const bool metric = list.units != 0;
  w.Text(0, "SECTION");
  w.Text(2, "HEADER");
  // Readers that look for a file's first section find it where they expect it; the comment
  // that names the drawing and its catalogue comes first inside it.
  if (!comment.empty()) w.Text(999, comment);
  HeaderVariable(w, "$ACADVER");
  w.Text(1, "AC1009");
  HeaderVariable(w, "$DWGCODEPAGE");
  w.Text(3, "ANSI_1252");
  HeaderVariable(w, "$INSUNITS");
  w.Number(70, metric ? 4 : 1);  // millimetres : inches
  HeaderVariable(w, "$MEASUREMENT");
  w.Number(70, metric ? 1 : 0);
  HeaderVariable(w, "$EXTMIN");
  w.Point(10, extents.MinX(), extents.MinY());
  HeaderVariable(w, "$EXTMAX");
  w.Point(10, extents.MaxX(), extents.MaxY());
  HeaderVariable(w, "$LIMMIN");
  w.Number(10, limits.minX);
  w.Number(20, limits.minY);
  HeaderVariable(w, "$LIMMAX");
  w.Number(10, limits.maxX);
  w.Number(20, limits.maxY);
  HeaderVariable(w, "$PLIMMIN");
  w.Number(10, 0);
  w.Number(20, 0);
  HeaderVariable(w, "$PLIMMAX");
  w.Number(10, limits.paperWidth);
  w.Number(20, limits.paperHeight);
  // The hidden pattern is written in drawing units: every reader dashes alike, whether it
  // honours a linetype scale or not.
  HeaderVariable(w, "$LTSCALE");
  w.Number(40, 1);
  HeaderVariable(w, "$TEXTSTYLE");
  w.Text(7, "STANDARD");
  w.Text(0, "ENDSEC");
}

void StartTable(GroupWriter& w, const char* name, std::size_t entries) {
  w.Text(0, "TABLE");
  w.Text(2, name);
  w.Number(70, static_cast<double>(entries));
}

void WriteLinetype(GroupWriter& w, const char* name, const char* description,
                   const std::vector<double>& pattern) {
  double total = 0;
  for (double element : pattern)
    total += std::fabs(element);
  w.Text(0, "LTYPE");
  w.Text(2, name);
  w.Number(70, 0);
  w.Text(3, description);
  w.Number(72, 65);  // 'A', the only alignment there is
  w.Number(73, static_cast<double>(pattern.size()));
  w.Number(40, total);
  for (double element : pattern)
    w.Number(49, element);
}

void WriteLinetypes(GroupWriter& w, const itemlist& list) {
  const double dash = CadHiddenDash(list);
  StartTable(w, "LTYPE", 2);
  WriteLinetype(w, "CONTINUOUS", "Solid line", {});
  WriteLinetype(w, kHiddenLinetype, "Hidden (.5x) _ _ _ _ _ _ _ _ _ _ _", {dash, -dash});
  w.Text(0, "ENDTAB");
}

void WriteLayers(GroupWriter& w, const itemlist& list, bool titled) {
  std::vector<LayerEntry> layers = CadLayers(list);
  if (titled &&
      std::none_of(layers.begin(), layers.end(),
                   [](const LayerEntry& l) { return LayerKey(l.name) == kTitleLayer; })) {
    layers.push_back({kTitleLayer, kPrimaryPen});
  }
  StartTable(w, "LAYER", layers.size());
  for (const LayerEntry& layer : layers) {
    w.Text(0, "LAYER");
    w.Text(2, layer.name);
    w.Number(70, 0);
    w.Number(62, CadLayerColour(layer.basePen));
    w.Text(6, CadLayerLinetype(layer.basePen));
  }
  w.Text(0, "ENDTAB");
}

// The screen writes its texts in Arial; a CAD program finds the same font, or its
// metric-compatible stand-in, under this file name.
void WriteTextStyle(GroupWriter& w, const itemlist& list) {
  StartTable(w, "STYLE", 1);
  w.Text(0, "STYLE");
  w.Text(2, "STANDARD");
  w.Number(70, 0);
  w.Number(40, 0);  // no fixed height: every text carries its own
  w.Number(41, kCadWidthFactor);
  w.Number(50, 0);
  w.Number(71, 0);
  w.Number(42, list.textHeight > 0 ? list.textHeight : 0.2 * list.unitFactor);
  w.Text(3, kCadFontFile);
  w.Text(0, "ENDTAB");
}

void WriteTables(GroupWriter& w, const itemlist& list, bool titled) {
  w.Text(0, "SECTION");
  w.Text(2, "TABLES");
  WriteLinetypes(w, list);
  WriteLayers(w, list, titled);
  WriteTextStyle(w, list);
  w.Text(0, "ENDSEC");
}

}  // namespace

std::string LayerFor(const itemlist& list, int basePen) {
  if (basePen >= 0 && basePen < static_cast<int>(list.layerName.size())) {
    return list.layerName[static_cast<std::size_t>(basePen)];
  }
  return "PEN" + std::to_string(basePen);
}

std::optional<DxfFormat> DxfFormatByName(std::string_view name) {
  if (name == "minimal") return DxfFormat::Minimal;
  if (name == "cad") return DxfFormat::Cad;
  return std::nullopt;
}

const char* DxfFormatName(DxfFormat format) {
  return format == DxfFormat::Cad ? "cad" : "minimal";
}

int CadLayerColour(int basePen) {
  switch (basePen) {
    case kHiddenPen:
      return 5;  // blue
    case kDimensionPen:
      return 3;  // green
    case kFourthPen:
      return 16;  // dark red, RGB (127, 0, 0)
    default:
      return 7;  // white on a dark background, black on paper
  }
}

const char* CadLayerLinetype(int basePen) {
  return basePen == kHiddenPen ? kHiddenLinetype : "CONTINUOUS";
}

// The screen dashes its hidden lines with dashes and gaps of round(scale * th / 14) + 1
// pixels: a seventh of the text height where texts stand 14 to 20 pixels high, as they do
// with the drawing zoomed to fit the window.
double CadHiddenDash(const itemlist& list) {
  // Rounded to the file's six decimals, so that the pattern's length is the sum of its
  // dash and gap as written.
  const double dash = std::round(list.textHeight / 7 * 1e6) / 1e6;
  if (!std::isfinite(dash) || dash <= 0) return kHiddenDashInches * list.unitFactor;
  return dash;
}

namespace {

// The title block as lines and top-left anchored texts, its lower right corner under the
// drawing's lower right corner, a text height's width of paper between them. Sizes are in
// the drawing's text heights, so the block reads like the drawing's own notes.
std::vector<pdwgitem> TitleEntities(const itemlist& list, const TitleBlock& block) {
  Extents drawing;
  for (const pdwgitem& e : list) {
    if (Written(list, e)) drawing.AddEntity(list, e);
  }
  const double unit = list.textHeight > 0 ? list.textHeight : 0.125 * list.unitFactor;
  // Measured as the CAD program will set the texts, so that none crosses the frame there,
  // with a quarter more room for a program that lacks the font and sets a wider stand-in of
  // its own (LibreCAD's stroke font runs about a fifth wider).
  const TextWidth cadWidth = [](const std::string& text, double height) {
    return kStandInRoom * CadTextWidth(DxfText(text, DxfFormat::Cad), height);
  };
  const TitleLayout layout = LayOutTitleBlock(block, cadWidth, 1e9);
  const double left = drawing.MaxX() - layout.width * unit;
  const double bottom = drawing.MinY() - (layout.height + 2) * unit;
  std::vector<pdwgitem> items;
  for (const TitleLine& l : layout.lines) {
    pdwgitem e;
    e.kind = kLine;
    e.x1 = left + l.x1 * unit;
    e.y1 = bottom + l.y1 * unit;
    e.x2 = left + l.x2 * unit;
    e.y2 = bottom + l.y2 * unit;
    items.push_back(e);
  }
  for (const TitleText& t : layout.texts) {
    pdwgitem e;
    e.kind = kText;
    e.x1 = left + t.x * unit;
    e.y1 = bottom + t.top * unit;
    e.r = t.height * unit;
    e.a1 = 0;  // hanging from its top left corner
    e.text = t.text;
    items.push_back(e);
  }
  return items;
}

void WriteGroups(const itemlist& list, std::string& out, DxfFormat format,
                 const TitleBlock* title, Paper paper) {
  GroupWriter w(out);
  const bool cad = format == DxfFormat::Cad;
  std::vector<pdwgitem> titleItems;
  if (cad) {
    std::string comment;
    if (title != nullptr) {
      titleItems = TitleEntities(list, *title);
      comment = "Pistra drawing " + title->partNumber + ", catalogue revision " + title->revision;
    }
    WriteHeader(w, list, titleItems, comment, paper);
    WriteTables(w, list, title != nullptr);
  }
  w.Text(0, "SECTION");
  w.Text(2, "ENTITIES");
  for (const pdwgitem& e : list) {
    if (!Written(list, e)) continue;
    const int basePen = BasePen(e.pen);
    WriteEntity(w, list, e, cad ? CadLayerFor(list, basePen) : LayerFor(list, basePen), format);
  }
  for (const pdwgitem& e : titleItems)
    WriteEntity(w, list, e, kTitleLayer, format);
  w.Text(0, "ENDSEC");
  w.Text(0, "EOF");
}

}  // namespace

void WriteDxf(const itemlist& list, std::ostream& out, DxfFormat format, const TitleBlock* title,
              Paper paper) {
  out << DxfFile(list, format, title, paper);
}

std::string DxfFile(const itemlist& list, DxfFormat format, const TitleBlock* title,
                    Paper paper) {
  std::string text;
  text.reserve(16384);
  WriteGroups(list, text, format, title, paper);
  return text;
}

void Export(const itemlist& list, const fs::path& file, DxfFormat format, const TitleBlock* title,
            Paper paper) {
  // Refused targets are refused before the drawing is turned into text.
  CheckOutputTarget(file);
  WriteOutputFile(file, DxfFile(list, format, title, paper));
}

}  // namespace pistra
