#include "drawing/dxf.h"

#include <cmath>
#include <sstream>

#include "data/errors.h"
#include "data/format.h"
#include "data/outfile.h"

namespace pistra {

namespace fs = std::filesystem;

namespace {

constexpr double kDegreesPerRadian = 57.29577951;

// Writes (group code, value) pairs, each on its own CR LF line.
class GroupWriter {
 public:
  explicit GroupWriter(std::ostream& out) : out_(out) {}

  void Text(int code, const std::string& value) { out_ << code << "\r\n" << value << "\r\n"; }
  void Number(int code, double value) { Text(code, FormatDxf(value)); }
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
  std::ostream& out_;
};

// The text of a TEXT entity: the first diameter sign becomes the "%%C" control code.
std::string DxfText(const std::string& text) {
  std::string out = text;
  const std::size_t sign = out.find(kDiameterSign[0]);
  if (sign != std::string::npos) out.replace(sign, 1, "%%C");
  return out;
}

// The alignment code is stored as a float; builders store whole numbers.
long AlignmentCode(double a1) {
  if (!std::isfinite(a1) || std::fabs(a1) > 1e6) return 0;
  return std::lround(a1);
}

void WriteText(GroupWriter& w, const itemlist& list, const pdwgitem& e, const std::string& layer) {
  const long k = AlignmentCode(e.a1);
  const long h = k % 16;
  const long v = k / 16;
  const double tw = static_cast<double>(e.text.size()) * list.textHeight * list.charWidth;
  w.Start("TEXT", layer);
  w.Point(10, e.x1 - static_cast<double>(h) * tw / 2,
          e.y1 - static_cast<double>(v) * (list.textHeight * list.charWidth) / 2);
  w.Point(11, e.x1, e.y1);
  w.Number(40, e.r);
  w.Text(1, DxfText(e.text));
  w.Number(72, static_cast<double>(h));
  w.Number(73, static_cast<double>(v + 1));
}

void WriteEntity(GroupWriter& w, const itemlist& list, const pdwgitem& e,
                 const std::string& layer) {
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
      WriteText(w, list, e, layer);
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

}  // namespace

std::string LayerFor(const itemlist& list, int basePen) {
  if (basePen >= 0 && basePen < static_cast<int>(list.layerName.size())) {
    return list.layerName[static_cast<std::size_t>(basePen)];
  }
  return "PEN" + std::to_string(basePen);
}

void WriteDxf(const itemlist& list, std::ostream& out) {
  GroupWriter w(out);
  w.Text(0, "SECTION");
  w.Text(2, "ENTITIES");
  for (const pdwgitem& e : list) {
    const int basePen = BasePen(e.pen);
    if (basePen == kDimensionPen && list.dxfDims != 1) continue;
    WriteEntity(w, list, e, LayerFor(list, basePen));
  }
  w.Text(0, "ENDSEC");
  w.Text(0, "EOF");
}

std::string DxfText(const itemlist& list) {
  std::ostringstream text;
  WriteDxf(list, text);
  return text.str();
}

void Export(const itemlist& list, const fs::path& file) {
  // Refused targets are refused before the drawing is turned into text.
  CheckOutputTarget(file);
  WriteOutputFile(file, DxfText(list));
}

}  // namespace pistra
