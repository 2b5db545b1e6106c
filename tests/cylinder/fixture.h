#pragma once
// A small catalogue written by each test: one nose-mount cylinder 1500D01 whose numbers are
// chosen so that every position comes out exact in binary (scale 64, text height 0.25, row
// gap 0.75) and its dimension values differ (thread 1.00, rod extension 1.25, nose .19, head
// face .75, front port .44, rear port .25), plus whatever records and shapes a test adds or
// changes before the drawing is built.
//
// Shapes are markers: a Line on pen 4 from the insertion point 0.25 along the shape's x axis
// and marker/16 up, so a test can tell where (and whether mirrored) each shape was placed.
// Names that the library does not hold are collected in lookups order by `missingShapes`.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cylinder/build.h"
#include "cylinder/rout.h"
#include "data/format.h"
#include "drawing/itemlist.h"
#include "support/tempdir.h"

namespace pistra::test {

// Positions in the data line of a main record.
enum Main {
  kTubeDiameter,
  kTubeInset,
  kThreadLength,
  kRodExtension,
  kWrenchFlats,
  kRodDiameter,
  kVentOffset,
  kVentDiameter,
  kPivotPin,
  kMain10,
  kPitchLength,
  kStrokePitch,
  kMain13,
  kOptionLength1,
  kOptionLength4,
  kOptionLength5,
  kMain17,
  kMain18,
  kBaseLength,
  kRodShapeLength
};
enum Head {
  kHeadHeight,
  kNoseDiameter,
  kNoseLength,
  kHeadFace,
  kHeadMountOffset,
  kHeadMountSize,
  kFrontTubeStart,
  kFrontPortX
};
enum Cap {
  kCapHeight,
  kRearPilotDiameter,
  kCapValue3,
  kCapLength,
  kClevisWidth,
  kCapPilotDiameter,
  kPivotToCapFace,
  kPivotHoleDiameter,
  kPivotBoss,
  kRearTubeEnd,
  kRearPortX,
  kRearExtent
};

struct MainRecord {
  std::string key = "1500D01";
  std::string words = "HD1 CD1 RE";  // front end, rear end, rod end codes
  std::vector<double> v{1.5, 0.125, 1.0, 1.25, 0,   0.5, 0.25, 0.125, 0,    0,
                        1,   1,     0,   0.25, 0.5, -1,  0,    0,     3.75, 0.5};
};
struct Record {
  std::string key;
  std::vector<double> v;
};

// Six decimals, as the catalogue writes; a value that they cannot show (a damaged file's
// 1e-320 or -1e308) in exponent form, as such a file would hold it.
inline std::string Numbers(const std::vector<double>& values) {
  std::string line;
  for (double v : values) {
    const double size = std::fabs(v);
    std::string text = FormatPicture(v, true, 0, 6);
    if (size >= 1e15 || (v != 0 && size < 5e-7)) {
      char exact[32];
      std::snprintf(exact, sizeof exact, "%.17g", v);
      text = exact;
    }
    line += (line.empty() ? "" : " ") + text;
  }
  return line;
}

class Catalogue {
 public:
  std::vector<MainRecord> mains{MainRecord{}};
  std::vector<Record> records{
      {"HHD1", {2, 1, 0.1875, 0.75, 0, 0, 0.75, 0.4375}},
      {"CCD1", {1.75, 0, 0, 0.5, 0, 0, 0, 0, 0, 0.5, 0.25, 0}},
  };
  std::vector<std::string> leaders;  // LEADERS1.DAT lines
  std::vector<std::string> shapes;   // FINAL.QZW lines
  std::vector<std::string> optionCodes{"01-1", "03-4", "05-8", "13-5", "20-16", "50-64"};
  std::vector<std::string> errors{"ERR1",  "1~Bore not found~",
                                  "ERR2",  "1~Mount not with bore~",
                                  "ERR3",  "1~Stroke is not a length code~",
                                  "ERR4",  "1~Option not allowed~",
                                  "ERR7",  "1~Option length missing~",
                                  "ERR9",  "1~Stroke too long~",
                                  "ERR14", "1~Mid position beyond stroke~"};
  std::vector<std::string> accessories{"M190008 N8", "0.1"};  // PACCESS.DAT: one nut
  std::vector<std::string> nuts{"N8 1/2-13 Hex Nut", "1 0.5 0.4 0.5"};
  std::vector<std::string> accessoryList;  // vacc.DAT
  std::optional<std::vector<std::string>> settings;

  MainRecord& main() { return mains.front(); }
  Record& record(const std::string& key) {
    for (Record& r : records) {
      if (r.key == key) return r;
    }
    records.push_back({key, {}});
    return records.back();
  }
  // A marker shape: a Line from the origin to (0.25, marker / 16) on pen 4.
  void Marker(const std::string& name, int marker) {
    shapes.insert(shapes.end(), {name, "1 0 0 0.25 " + Numbers({marker / 16.0}) + " 4", "0 0 0"});
  }

  void Write(const TempDir& dir) const {
    std::string cyl;
    for (const MainRecord& m : mains)
      cyl += m.key + " " + m.words + "\r\n" + Numbers(m.v) + "\r\n";
    for (const Record& r : records)
      cyl += r.key + "\r\n" + Numbers(r.v) + "\r\n";
    dir.WriteRaw("CYLINFO1.DAT", cyl);
    WriteAll(dir, "LEADERS1.DAT", leaders);
    WriteAll(dir, "FINAL.QZW", shapes);
    WriteAll(dir, "optcdes.dat", optionCodes);
    WriteAll(dir, "erLEADER.DAT", errors);
    WriteAll(dir, "PACCESS.DAT", accessories);
    WriteAll(dir, "vacc.DAT", accessoryList);
    WriteAll(dir, "NUT.DAT", nuts);
    if (settings) WriteAll(dir, "SETTINGS.DAT", *settings);
  }

 private:
  static void WriteAll(const TempDir& dir, const std::string& name,
                       const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines)
      text += l + "\r\n";
    dir.WriteRaw(name, text);
  }
};

struct Placed {
  double x = 0, y = 0;
  bool mirrored = false;
};

struct TextAt {
  std::string text;
  double x = 0, y = 0;
};

// One build of a part number into a fresh context over the written catalogue.
class Drawing {
 public:
  Drawing(const Catalogue& catalogue, const std::string& partNumber, std::uint8_t strokePos = 0,
          std::uint8_t midStroke = 0, int units = 0) {
    catalogue.Write(dir_);
    ctx_ = std::make_unique<Context>(dir_.path());
    ctx_->data.SetMissingObserver([this](const std::string& file, const std::string& key) {
      if (file == "FINAL.QZW") missingShapes.push_back(key);
    });
    SetUnits(ctx_->ItemList, units);
    request.partNumber = partNumber;
    request.strokePos = strokePos;
    request.midStroke = midStroke;
  }

  Drawing& Build() {
    ClearDrawing(ctx_->ItemList);
    pistra::Build(*ctx_, request);
    return *this;
  }

  Context& ctx() { return *ctx_; }
  itemlist& list() { return ctx_->ItemList; }
  rout& cyl() { return *ctx_->CylRout; }
  double gap() const { return ctx_->CylInfo.DimRowGap; }

  // Every place the marker shape `marker` went, in drawing order.
  std::vector<Placed> Shapes(int marker) const {
    const double rise = marker / 16.0 * ctx_->ItemList.unitFactor;
    std::vector<Placed> found;
    for (const pdwgitem& e : ctx_->ItemList) {
      if (e.kind == kLine && e.pen == 4 && std::fabs(e.y2 - e.y1 - rise) < 1e-6) {
        found.push_back({e.x1, e.y1, e.x2 < e.x1});
      }
    }
    return found;
  }

  // Lines of one pen, as (x1, y1, x2, y2).
  std::vector<std::array<double, 4>> Lines(int pen) const {
    std::vector<std::array<double, 4>> lines;
    for (const pdwgitem& e : ctx_->ItemList) {
      if (e.kind == kLine && e.pen == pen) lines.push_back({e.x1, e.y1, e.x2, e.y2});
    }
    return lines;
  }

  // Texts on the dimension pen (dimension values and leader notes) and the title.
  std::vector<TextAt> Texts() const {
    std::vector<TextAt> texts;
    for (const pdwgitem& e : ctx_->ItemList) {
      if (e.kind == kText) texts.push_back({e.text, e.x1, e.y1});
    }
    return texts;
  }
  // The one text `text` whose anchor lies between xMin and xMax.
  std::optional<TextAt> Text(const std::string& text, double xMin = -1e9, double xMax = 1e9) const {
    std::optional<TextAt> found;
    int count = 0;
    for (const TextAt& t : Texts()) {
      if (t.text == text && t.x >= xMin && t.x <= xMax) {
        found = t;
        ++count;
      }
    }
    if (count > 1) ADD_FAILURE() << count << " texts " << text;
    return found;
  }
  // The row of a dimension text above a view whose row 0 is `baseY` (NaN when it is absent).
  double Row(const std::string& text, double baseY, double xMin = -1e9, double xMax = 1e9) const {
    const auto t = Text(text, xMin, xMax);
    if (!t) return std::nan("");
    return (t->y - baseY) / ctx_->CylInfo.DimRowGap;
  }

  tcyl request;
  std::vector<std::string> missingShapes;

 private:
  TempDir dir_;
  std::unique_ptr<Context> ctx_;
};

}  // namespace pistra::test
