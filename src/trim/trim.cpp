// Trimming the drawing: every Line, Arc and Circle of a range is cut where it crosses the
// region's border, and the pieces inside the region are dropped. Pieces keep the pen of the
// entity they come from and stand in the chain where it stood.

#include <array>
#include <cmath>
#include <optional>
#include <utility>

#include "drawing/geometry.h"
#include "trim/trmlist.h"

namespace pistra {

namespace {

constexpr char kBufferFull[] = "Exceeded allowed intersections.";
constexpr double kDuplicateCut = 0.001;  // cut points nearer than this are one point

using PieceFlags = std::array<bool, trmlist::kMaxCuts + 1>;

TrimPoint Cut(const trmlist& trim, int i) {
  return {trim.cutX[i], trim.cutY[i]};
}

// Lines: the pieces run between neighbouring cut points along the line.
bool TrimLine(trmlist& trim, itemlist& list, pdwgitem& t) {
  const TrimPoint start{t.x1, t.y1}, end{t.x2, t.y2};
  for (const ptrmitem* b = trim.head(); b != nullptr; b = b->next) {
    const TrimPoint bStart{b->x1, b->y1}, bEnd{b->x2, b->y2};
    // A line that is exactly a side of the region goes with the region.
    if ((start == bStart && end == bEnd) || (start == bEnd && end == bStart)) return true;
    const TrimPoint c = SegmentCrossing(start, end, bStart, bEnd);
    if (c != start && c != end) trim.AddCut(c.x, c.y);
  }
  trim.AddCut(start.x, start.y);
  trim.AddCut(end.x, end.y);
  trim.SortCuts(t);

  PieceFlags inside{};
  bool anyInside = false;
  for (int i = 1; i < trim.count; ++i) {
    const TrimPoint p = Cut(trim, i), q = Cut(trim, i + 1);
    inside[i] = trim.PointInRegion((p.x + q.x) / 2, (p.y + q.y) / 2);
    anyInside = anyInside || inside[i];
  }
  // A line with nothing inside stays whole rather than being doubled by its pieces.
  if (!anyInside) return false;
  // Each piece goes right behind the line, so the pieces end up in reverse order.
  for (int i = 1; i < trim.count; ++i) {
    if (inside[i]) continue;
    const TrimPoint p = Cut(trim, i), q = Cut(trim, i + 1);
    list.insertAfter = &t;
    AddLine(list, t.pen, p.x, p.y, q.x, q.y);
  }
  return true;
}

// The same point of a circle, also when one of the two angles went once round.
bool SameAngle(double t, double a) {
  return Round6(t) == Round6(a) || Round6(t - kTwoPi) == Round6(a);
}

// A crossing at an end of an arc is no cut: the ends are cut points of their own.
void RecordCrossing(trmlist& trim, std::optional<double> t, std::optional<AngleRange> arc) {
  if (!t) return;
  if (arc && (SameAngle(*t, arc->start) || SameAngle(*t, arc->end))) return;
  trim.AddCut(*t, 0);
}

void RecordCrossings(trmlist& trim, const pdwgitem& t, std::optional<AngleRange> arc) {
  for (const ptrmitem* b = trim.head(); b != nullptr; b = b->next) {
    const auto [t1, t2] = LineCircleCrossing(*b, t.x1, t.y1, t.r, arc);
    RecordCrossing(trim, t1, arc);
    RecordCrossing(trim, t2, arc);
  }
}

// Piece i of a curve runs counter-clockwise from cut angle i to the next one; the last piece
// runs on through angle 0 to the first cut.
struct CurvePiece {
  double from, to, middle;
};

CurvePiece PieceOf(const trmlist& trim, int i) {
  const double a = trim.cutX[i];
  if (i < trim.count) return {a, trim.cutX[i + 1], (a + trim.cutX[i + 1]) / 2};
  const double b = trim.cutX[1];
  return {a, b, (a + kTwoPi + b) / 2};
}

// Replaces the curve by its pieces outside the region when any piece lies inside; the piece
// numbered `skip` (0 for none) lies off an arc and is ignored. True when the curve must go.
bool CutCurve(trmlist& trim, itemlist& list, pdwgitem& t, int skip) {
  PieceFlags inside{};
  bool anyInside = false;
  for (int i = 1; i <= trim.count; ++i) {
    if (i == skip) continue;
    const double m = PieceOf(trim, i).middle;
    inside[i] = trim.PointInRegion(t.x1 + t.r * std::cos(m), t.y1 + t.r * std::sin(m));
    anyInside = anyInside || inside[i];
  }
  if (!anyInside) return false;
  for (int i = 1; i <= trim.count; ++i) {
    if (i == skip || inside[i]) continue;
    const CurvePiece piece = PieceOf(trim, i);
    list.insertAfter = &t;
    AddArc(list, t.pen, t.x1, t.y1, t.r, piece.from, piece.to);
  }
  return true;
}

// The cut where the arc ends. The piece starting there lies off the arc. When a crossing a
// hair past the end replaced the end among near duplicates, it is that crossing.
int EndCut(const trmlist& trim, double end) {
  const double e = NormalizeAngle(end);
  for (int i = 1; i <= trim.count; ++i) {
    if (trim.cutX[i] >= e) return i;
  }
  return trim.count;
}

bool TrimArc(trmlist& trim, itemlist& list, pdwgitem& t) {
  RecordCrossings(trim, t, AngleRange{t.a1, t.a2});
  trim.AddCut(t.a1, 0);
  trim.AddCut(t.a2, 0);
  trim.SortCuts(t);
  return CutCurve(trim, list, t, EndCut(trim, t.a2));
}

bool TrimCircle(trmlist& trim, itemlist& list, pdwgitem& t) {
  RecordCrossings(trim, t, std::nullopt);
  if (trim.count > 1) {
    trim.SortCuts(t);
    // The same crossing found once just above 0 and once just below 2 pi.
    if (trim.count > 1 && trim.cutX[1] + kTwoPi - trim.cutX[trim.count] < kDuplicateCut) {
      --trim.count;
    }
  }
  if (trim.count > 1) return CutCurve(trim, list, t, 0);
  // Touching the border at most once, the circle is wholly inside or wholly outside: judge it
  // by the point farthest from the touch.
  const double far = trim.count == 1 ? NormalizeAngle(trim.cutX[1]) + kPi : 0.0;
  return trim.PointInRegion(t.x1 + t.r * std::cos(far), t.y1 + t.r * std::sin(far));
}

// True when the entity must leave the chain.
bool TrimEntity(trmlist& trim, itemlist& list, pdwgitem& t) {
  switch (t.kind) {
    case kLine:
      return TrimLine(trim, list, t);
    case kArc:
      return TrimArc(trim, list, t);
    case kCircle:
      return TrimCircle(trim, list, t);
    default:  // texts and arrowheads are never trimmed
      return false;
  }
}

}  // namespace

void trmlist::TrimQuad(itemlist& list, pdwgitem* first, pdwgitem* last, double x1, double y1,
                       double x2, double y2, double x3, double y3, double x4, double y4) {
  if (last == nullptr) last = list.tail();
  ClearTrimList();
  AddRegionEdge(x1, y1, x2, y2);
  AddRegionEdge(x2, y2, x3, y3);
  AddRegionEdge(x3, y3, x4, y4);
  AddRegionEdge(x4, y4, x1, y1);
  if (first == nullptr) first = list.head();
  ChainRegion();
  TrimRange(list, first, last);
}

void trmlist::TrimRange(itemlist& list, pdwgitem* first, pdwgitem* last) {
  if (edgeCount() < 3) return;  // a region without area has nothing inside
  pdwgitem* t = first;
  while (t != nullptr) {
    count = 0;
    const bool doomed = TrimEntity(*this, list, *t);
    // Pieces stand right behind t, so they are visited next like any other entity.
    pdwgitem* following = t->next;
    const bool wasLast = t == last;
    if (doomed) list.Unlink(t);
    if (wasLast) break;
    t = following;
  }
}

void trmlist::AddCut(double x, double y) {
  if (count >= kMaxCuts) {
    if (notifier != nullptr) notifier->Message(kBufferFull);
    return;
  }
  ++count;
  cutX[count] = x;
  cutY[count] = y;
}

void trmlist::SortCuts(const pdwgitem& entity) {
  const bool angles = entity.kind == kArc || entity.kind == kCircle;
  if (angles) {
    for (int i = 1; i <= count; ++i)
      cutX[i] = NormalizeAngle(cutX[i]);
  }
  const bool byX = angles || std::fabs(entity.x2 - entity.x1) > std::fabs(entity.y2 - entity.y1);
  const auto& key = byX ? cutX : cutY;
  // Exchanging neighbours only when strictly out of order keeps equal points in their order.
  for (int pass = 1; pass < count; ++pass) {
    for (int i = 1; i < count; ++i) {
      if (key[i] > key[i + 1]) {
        std::swap(cutX[i], cutX[i + 1]);
        std::swap(cutY[i], cutY[i + 1]);
      }
    }
  }
  // Of two near duplicates the later one stays.
  int i = 1;
  while (i < count) {
    if (std::fabs(cutX[i] - cutX[i + 1]) < kDuplicateCut &&
        std::fabs(cutY[i] - cutY[i + 1]) < kDuplicateCut) {
      for (int j = i; j < count; ++j) {
        cutX[j] = cutX[j + 1];
        cutY[j] = cutY[j + 1];
      }
      --count;
    } else {
      ++i;
    }
  }
}

std::pair<std::optional<double>, std::optional<double>> LineCircleCrossing(
    const ptrmitem& edge, double cx, double cy, double r, std::optional<AngleRange> range) {
  double k, kc, rot;
  if (edge.x2 != edge.x1) {
    const double m = (edge.y2 - edge.y1) / (edge.x2 - edge.x1);
    k = edge.y1 - m * edge.x1;
    kc = cy - m * cx;
    rot = std::atan(m);
  } else {
    k = edge.x1;
    kc = cx;
    rot = -1.57079632;
  }
  double d = LineDistance({edge.x1, edge.y1}, {edge.x2, edge.y2}, {cx, cy});
  if (d > r) return {};
  const double h = std::sqrt(r * r - d * d);
  if (k < kc) d = -d;

  std::optional<double> found[2];
  int n = 0;
  for (double t : {PolarAngle(h, d) + rot, PolarAngle(-h, d) + rot}) {
    if (range && !BetweenAngle(range->start, range->end, t)) continue;
    const double px = cx + r * std::cos(t), py = cy + r * std::sin(t);
    if (!Between(edge.x1, edge.x2, px) || !Between(edge.y1, edge.y2, py)) continue;
    found[n++] = t < 0 ? t + kTwoPi : t;
  }
  return {found[0], found[1]};
}

double LineDistance(TrimPoint p1, TrimPoint p2, TrimPoint c) {
  if (p2.x == p1.x) return std::fabs(p1.x - c.x);
  const double m = (p2.y - p1.y) / (p2.x - p1.x);
  const double k = p1.y - m * p1.x;
  return std::fabs(m * c.x - c.y + k) / std::sqrt(m * m + 1);
}

}  // namespace pistra
