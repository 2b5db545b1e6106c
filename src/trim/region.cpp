// The trimming region: a loop of directed straight edges and the test whether a point lies
// inside it.

#include <cmath>

#include "drawing/geometry.h"
#include "trim/trmlist.h"

namespace pistra {

namespace {

double Distance(TrimPoint a, TrimPoint b) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  return std::sqrt(dx * dx + dy * dy);
}

TrimPoint StartOf(const ptrmitem& e) {
  return {e.x1, e.y1};
}
TrimPoint EndOf(const ptrmitem& e) {
  return {e.x2, e.y2};
}

// An end point of an edge found by a scan over the edges.
struct EdgeEnd {
  ptrmitem* edge;
  bool atStart;
  TrimPoint point() const { return atStart ? StartOf(*edge) : EndOf(*edge); }
};

// The rightmost vertex: among equal x the last one scanned, start before end of every edge.
EdgeEnd RightmostEnd(ptrmitem* head) {
  EdgeEnd chosen{head, true};
  for (ptrmitem* e = head; e != nullptr; e = e->next) {
    if (e->x1 >= chosen.point().x) chosen = {e, true};
    if (e->x2 >= chosen.point().x) chosen = {e, false};
  }
  return chosen;
}

// The end point nearest to q among the edges from..stop (exclusive); the first one scanned
// wins among equally near points.
EdgeEnd NearestEnd(ptrmitem* from, const ptrmitem* stop, TrimPoint q) {
  EdgeEnd chosen{from, true};
  double best = Distance(q, StartOf(*from));
  for (ptrmitem* e = from; e != stop; e = e->next) {
    const double toStart = Distance(q, StartOf(*e));
    if (toStart < best) {
      best = toStart;
      chosen = {e, true};
    }
    const double toEnd = Distance(q, EndOf(*e));
    if (toEnd < best) {
      best = toEnd;
      chosen = {e, false};
    }
  }
  return chosen;
}

}  // namespace

trmlist::~trmlist() {
  ClearTrimList();
}

void trmlist::ClearTrimList() {
  ptrmitem* e = head_;
  while (e != nullptr) {
    ptrmitem* following = e->next;
    delete e;
    e = following;
  }
  head_ = tail_ = nullptr;
}

int trmlist::edgeCount() const {
  int n = 0;
  for (const ptrmitem* e = head_; e != nullptr; e = e->next)
    ++n;
  return n;
}

ptrmitem* trmlist::NewEdge(double x1, double y1, double x2, double y2) {
  auto* e = new ptrmitem;
  e->x1 = x1;
  e->y1 = y1;
  e->x2 = x2;
  e->y2 = y2;
  if (x2 - x1 == 0.0) {  // exactly vertical
    e->vertical = 1;
    e->slope = 0;
    e->intercept = x1;
  } else {
    e->slope = (y2 - y1) / (x2 - x1);
    e->intercept = y1 - e->slope * x1;
  }
  if (head_ == nullptr) {
    head_ = e;
  } else {
    tail_->next = e;
  }
  tail_ = e;
  return e;
}

void trmlist::RemoveEdge(ptrmitem* edge) {
  ptrmitem* before = nullptr;
  for (ptrmitem* e = head_; e != edge; e = e->next)
    before = e;
  (before == nullptr ? head_ : before->next) = edge->next;
  if (tail_ == edge) tail_ = before;
  delete edge;
}

void trmlist::AddRegionEdge(double x1, double y1, double x2, double y2) {
  if (x1 == x2 && y1 == y2) return;  // a point is no edge
  NewEdge(x1, y1, x2, y2);
}

void trmlist::ChainRegion() {
  if (head_ == nullptr) return;

  // The loop starts at the rightmost vertex, on the steeper of the two edges that meet there.
  const EdgeEnd rightmost = RightmostEnd(head_);
  ptrmitem* a = rightmost.edge;
  ptrmitem* b = NearestEnd(head_, nullptr, rightmost.point()).edge;
  const bool takeB = (!a->vertical && b->slope >= a->slope) || (a->vertical && b->vertical);
  ptrmitem* f = takeB ? b : a;

  // Horizontal edges run toward smaller x, all others upward.
  const bool reverse = (f->y1 == f->y2) ? f->x2 > f->x1 : f->y2 < f->y1;
  ptrmitem* chained =
      reverse ? NewEdge(f->x2, f->y2, f->x1, f->y1) : NewEdge(f->x1, f->y1, f->x2, f->y2);
  RemoveEdge(f);

  // Everything in front of the first chained edge is still unchained: follow the loop by
  // taking the edge whose end lies nearest to where the chain stops.
  while (head_ != chained) {
    const EdgeEnd next = NearestEnd(head_, chained, EndOf(*tail_));
    const ptrmitem& e = *next.edge;
    if (next.atStart) {
      NewEdge(e.x1, e.y1, e.x2, e.y2);
    } else {
      NewEdge(e.x2, e.y2, e.x1, e.y1);
    }
    RemoveEdge(next.edge);
  }

  for (ptrmitem* e = head_; e != nullptr; e = e->next) {
    if (e->vertical) {
      e->sideSign = e->y2 > e->y1 ? 1 : -1;
    } else {
      e->sideSign = e->x2 < e->x1 ? 1 : -1;
    }
  }
}

bool trmlist::PointInRegion(double x, double y) const {
  if (edgeCount() < 3) return false;  // no area, nothing inside
  for (const ptrmitem* e = head_; e != nullptr; e = e->next) {
    const double v = e->vertical ? x : y - e->slope * x;
    const double s = Round6((v - e->intercept) * e->sideSign);
    // On the outer side of the edge's line (or on it), and facing that edge.
    if (s >= 0 && EdgeVisible(*e, x, y)) return false;
  }
  return true;
}

bool trmlist::EdgeVisible(const ptrmitem& edge, double x, double y) const {
  const TrimPoint mid{(edge.x1 + edge.x2) / 2, (edge.y1 + edge.y2) / 2};
  for (const ptrmitem* g = head_; g != nullptr; g = g->next) {
    if (g == &edge) continue;
    if (SegmentCrossing(mid, {x, y}, StartOf(*g), EndOf(*g)) != mid) return false;
  }
  return true;
}

TrimPoint SegmentCrossing(TrimPoint p1, TrimPoint p2, TrimPoint b1, TrimPoint b2) {
  constexpr double kVerticalTolerance = 1e-5;
  const bool pVertical = std::fabs(p1.x - p2.x) <= kVerticalTolerance;
  const bool bVertical = std::fabs(b1.x - b2.x) <= kVerticalTolerance;
  double m1 = 0, k1 = 0, m2 = 0, k2 = 0;
  if (!pVertical) {
    m1 = (p1.y - p2.y) / (p1.x - p2.x);
    k1 = p2.y - m1 * p2.x;
  }
  if (!bVertical) {
    m2 = (b2.y - b1.y) / (b2.x - b1.x);
    k2 = b2.y - m2 * b2.x;
  }
  if (pVertical && bVertical) return p1;
  if (!pVertical && !bVertical && m1 == m2) return p1;  // exactly parallel

  double x;
  if (pVertical) {
    x = p2.x;
  } else if (bVertical) {
    x = b1.x;
  } else {
    x = (k2 - k1) / (m1 - m2);
  }
  if (!Between(p2.x, p1.x, x) || !Between(b1.x, b2.x, x)) return p1;
  const double y = pVertical ? m2 * x + k2 : m1 * x + k1;
  if (!Between(p2.y, p1.y, y) || !Between(b1.y, b2.y, y)) return p1;
  if (x == p2.x && y == p2.y) return p1;  // meeting exactly at the far end is no crossing
  return {x, y};
}

bool Between(double a, double b, double v) {
  const double ra = Round6(a), rb = Round6(b), rv = Round6(v);
  return ra <= rb ? (ra <= rv && rv <= rb) : (rb <= rv && rv <= ra);
}

double NormalizeAngle(double angle) {
  // A huge or infinite angle would never come into range by steps of 2 pi; fold it first.
  // Angles of a drawing are within a few turns and take the stepwise path.
  constexpr double kFoldAbove = 64 * kTwoPi;
  if (!(std::fabs(angle) <= kFoldAbove)) angle = std::fmod(angle, kTwoPi);
  while (angle > kTwoPi)
    angle -= kTwoPi;
  while (angle < 0)
    angle += kTwoPi;
  return angle;
}

bool BetweenAngle(double a, double b, double v) {
  const double start = NormalizeAngle(a), end = NormalizeAngle(b);
  const bool inside = Between(start, end, NormalizeAngle(v));
  // A range through angle 0 is the complement of the plain interval.
  return Round6(end) < Round6(start) ? !inside : inside;
}

}  // namespace pistra
