#include "drawing/shapes.h"

#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "data/errors.h"
#include "data/format.h"
#include "drawing/geometry.h"

namespace pistra {

namespace {

constexpr const char* kShapeFile = "FINAL.QZW";

// Record kinds of the shape library.
constexpr double kEndRecord = 0;
constexpr double kLineRecord = 1;
constexpr double kArcRecord = 2;
constexpr double kCircleRecord = 4;

// Kind codes and pens are whole numbers. Files written by drafting tools sometimes carry
// them as reals ("1.0"), which mean the same; a fraction ("1.5") is a broken record.
double ReadWholeNumber(TextFile& file, const char* what) {
  const double v = file.ReadNumber();
  if (std::trunc(v) != v) {
    throw DataError(file.name(), file.Line(),
                    std::string("expected a whole-number ") + what + ", found '" +
                        FormatPicture(v, true, 0, 6) + "'");
  }
  return v;
}

// Line and Arc records: 10 to 19 draw like the pen ten lower, 20 and up draw nothing.
bool ReduceOutlinePen(double& pen) {
  if (pen >= 20) return false;
  if (pen >= 10) pen -= 10;
  return true;
}

// Pens from the file go into a signed byte; anything far out of range is kept inside it
// rather than converted with an undefined result.
int PenOf(double pen) {
  if (pen < -128) return -128;
  if (pen > 127) return 127;
  return static_cast<int>(pen);
}

struct Point {
  double x, y;
};

// Everything that places one shape: stretch, scale, rotation, mirror and insertion point.
class Placement {
 public:
  Placement(const itemlist& list, double x, double y, double angleDeg, bool mirrored,
            double stretchFrom, double stretchBy)
      : x_(x),
        y_(y),
        rot_(angleDeg / 180 * kPi),
        sign_(mirrored ? -1.0 : 1.0),
        mirrored_(mirrored),
        stretchFrom_(stretchFrom),
        stretchBy_(stretchBy),
        unitFactor_(list.unitFactor) {}

  Point Apply(double px, double py) const {
    if (stretchBy_ > 0 && px < -stretchFrom_) px -= stretchBy_;
    const double theta = PolarAngle(px, py) + rot_;
    const double rho = std::sqrt(px * px + py * py) * unitFactor_;
    // Rounded to six decimals before the insertion point is added.
    return {x_ + Round6(sign_ * rho * std::cos(theta)), y_ + Round6(rho * std::sin(theta))};
  }

  double Length(double r) const { return r * unitFactor_; }
  double Angle(double a) const {
    const double turned = a + rot_;
    return PolarAngle(sign_ * std::cos(turned), std::sin(turned));
  }
  bool mirrored() const { return mirrored_; }

 private:
  double x_, y_, rot_, sign_;
  bool mirrored_;
  double stretchFrom_, stretchBy_, unitFactor_;
};

void ReadLineRecord(TextFile& file, itemlist& list, const Placement& place, Point p1) {
  const double x2 = file.ReadNumber();
  const double y2 = file.ReadNumber();
  double pen = ReadWholeNumber(file, "pen");
  file.SkipLine();
  const Point p2 = place.Apply(x2, y2);
  if (ReduceOutlinePen(pen)) AddLine(list, PenOf(pen), p1.x, p1.y, p2.x, p2.y);
}

void ReadArcRecord(TextFile& file, itemlist& list, const Placement& place, Point centre) {
  const double r = file.ReadNumber();
  const double a1 = file.ReadNumber();
  const double a2 = file.ReadNumber();
  double pen = ReadWholeNumber(file, "pen");
  file.SkipLine();
  double start = place.Angle(a1);
  double end = place.Angle(a2);
  // A mirrored arc still runs counter-clockwise: over the mirrored outline that means from
  // the mirror of its end to the mirror of its start.
  if (place.mirrored()) std::swap(start, end);
  if (ReduceOutlinePen(pen)) {
    AddArc(list, PenOf(pen), centre.x, centre.y, place.Length(r), start, end);
  }
}

void ReadCircleRecord(TextFile& file, itemlist& list, const Placement& place, Point centre) {
  const double r = file.ReadNumber();
  const double pen = ReadWholeNumber(file, "pen");  // circles keep the pen of the file
  file.SkipLine();
  AddCircle(list, PenOf(pen), centre.x, centre.y, place.Length(r));
}

}  // namespace

void InsertShape(const DataFolder& data, itemlist& list, std::string_view name, double x, double y,
                 double angleDeg, bool mirrored, double stretchFrom, double stretchBy) {
  // The reader goes to the line after the shape's name line. Every line counts, record
  // lines included: the first equal line wins.
  const auto index = data.File(kShapeFile);
  TextFile file = index->Open();
  if (!index->FindLine(name, file)) {
    data.ReportMissing(kShapeFile, std::string(name));
    return;
  }
  // The whole shape goes to the tail of the chain.
  list.insertAfter = nullptr;
  const Placement place(list, x, y, angleDeg, mirrored, stretchFrom, stretchBy);

  for (;;) {
    // Every record starts with its kind and first point; the end of the file reads as 0.
    const double kind = ReadWholeNumber(file, "record kind");
    const double px = file.ReadNumber();
    const double py = file.ReadNumber();
    if (kind == kEndRecord) return;
    const Point p1 = place.Apply(px, py);
    if (kind == kLineRecord) {
      ReadLineRecord(file, list, place, p1);
    } else if (kind == kArcRecord) {
      ReadArcRecord(file, list, place, p1);
    } else if (kind == kCircleRecord) {
      ReadCircleRecord(file, list, place, p1);
    }
    // Any other kind: the next number is read as the next record's kind.
  }
}

}  // namespace pistra
