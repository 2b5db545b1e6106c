#include "drawing/shapes.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "data/errors.h"
#include "data/format.h"
#include "drawing/geometry.h"
#include "drawing/plausible.h"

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

// The numbers of one shape's records. A length (a coordinate or a radius, in the shape's own
// inches) that no real part comes near once in drawing units is a fault of the line that
// holds it: the drawing check after the build could only name the record that placed the
// shape.
class Numbers {
 public:
  Numbers(TextFile& file, std::string_view shape, double unitFactor)
      : file_(file), shape_(shape), unitFactor_(unitFactor) {}

  TextFile& file() { return file_; }
  double Whole(const char* what) { return ReadWholeNumber(file_, what); }
  double Plain() { return file_.ReadNumber(); }
  double Length(const char* what) {
    const double v = file_.ReadNumber();
    Check(v, file_.Line(), what);
    return v;
  }
  // A value read before it was known to be a length (the first point of a record).
  void Check(double v, int line, const char* what) const {
    if (std::isfinite(v) && std::fabs(v * unitFactor_) <= kDrawingBound) return;
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", v);
    throw DataError(file_.name(), line,
                    std::string("the ") + what + " " + text + " of shape " + Excerpt(shape_) +
                        " is beyond what any real part reaches (the bound is " +
                        std::to_string(static_cast<int>(kDrawingBound)) + " drawing units)");
  }

 private:
  TextFile& file_;
  std::string_view shape_;
  double unitFactor_;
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

void ReadLineRecord(Numbers& in, itemlist& list, const Placement& place, Point p1) {
  const double x2 = in.Length("end point x");
  const double y2 = in.Length("end point y");
  double pen = in.Whole("pen");
  in.file().SkipLine();
  const Point p2 = place.Apply(x2, y2);
  if (ReduceOutlinePen(pen)) AddLine(list, PenOf(pen), p1.x, p1.y, p2.x, p2.y);
}

void ReadArcRecord(Numbers& in, itemlist& list, const Placement& place, Point centre) {
  const double r = in.Length("radius");
  const double a1 = in.Plain();
  const double a2 = in.Plain();
  double pen = in.Whole("pen");
  in.file().SkipLine();
  double start = place.Angle(a1);
  double end = place.Angle(a2);
  // A mirrored arc still runs counter-clockwise: over the mirrored outline that means from
  // the mirror of its end to the mirror of its start.
  if (place.mirrored()) std::swap(start, end);
  if (ReduceOutlinePen(pen)) {
    AddArc(list, PenOf(pen), centre.x, centre.y, place.Length(r), start, end);
  }
}

void ReadCircleRecord(Numbers& in, itemlist& list, const Placement& place, Point centre) {
  const double r = in.Length("radius");
  const double pen = in.Whole("pen");  // circles keep the pen of the file
  in.file().SkipLine();
  AddCircle(list, PenOf(pen), centre.x, centre.y, place.Length(r));
}

}  // namespace

void InsertShape(const DataFolder& data, itemlist& list, std::string_view name, double x, double y,
                 double angleDeg, bool mirrored, double stretchFrom, double stretchBy) {
  // The reader goes to the line after the shape's name line. Every line counts, record
  // lines included: the first equal line wins.
  const auto index = data.File(kShapeFile);
  TextFile file = index->Reader();
  if (!index->FindLine(name, file)) {
    // A drawing without a part of its outline is a wrong drawing: it is refused at the file
    // and the shape's name, never handed out with fewer lines.
    if (!data.Observed()) {
      throw DataError(kShapeFile, 0, "the shape library has no shape " + Excerpt(name));
    }
    data.ReportMissing(kShapeFile, std::string(name));
    return;
  }
  // The whole shape goes to the tail of the chain.
  list.insertAfter = nullptr;
  const Placement place(list, x, y, angleDeg, mirrored, stretchFrom, stretchBy);
  Numbers in(file, name, list.unitFactor);

  for (;;) {
    // Every record starts with its kind and first point; the end of the file reads as 0.
    const double kind = ReadWholeNumber(file, "record kind");
    const double px = file.ReadNumber();
    const int pxLine = file.Line();
    const double py = file.ReadNumber();
    if (kind == kEndRecord) return;
    // Any other kind: the next number is read as the next record's kind.
    if (kind != kLineRecord && kind != kArcRecord && kind != kCircleRecord) continue;
    in.Check(px, pxLine, kind == kLineRecord ? "start point x" : "centre x");
    in.Check(py, file.Line(), kind == kLineRecord ? "start point y" : "centre y");
    const Point p1 = place.Apply(px, py);
    if (kind == kLineRecord) {
      ReadLineRecord(in, list, place, p1);
    } else if (kind == kArcRecord) {
      ReadArcRecord(in, list, place, p1);
    } else {
      ReadCircleRecord(in, list, place, p1);
    }
  }
}

}  // namespace pistra
