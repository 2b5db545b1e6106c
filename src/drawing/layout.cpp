#include "drawing/layout.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

#include "drawing/cadfont.h"
#include "drawing/geometry.h"
#include "drawing/notetext.h"
#include "drawing/view.h"

namespace pistra {

namespace {

// Liberation Sans, Arial's metric-compatible stand-in, in fractions of its em: the ascent and
// descent Qt lays a text's line out with, the capitals' height.
constexpr double kAscent = 1854.0 / 2048;
constexpr double kDescent = 434.0 / 2048;
constexpr double kCapHeight = 1409.0 / 2048;
// Notes stand in rows three text heights apart, as the builders place them.
constexpr double kRowsPerTextHeight = 3;
// How many rows further down a note may go to find a clear place.
constexpr int kMostRowsDown = 8;
constexpr double kFullTurn = 6.283185307179586;

struct Segment {
  double x1, y1, x2, y2;
};

// Whether the segment passes through the inside of the box (Liang-Barsky clipping).
bool Crosses(const Segment& s, const TextBox& b) {
  double t0 = 0, t1 = 1;
  const double dx = s.x2 - s.x1, dy = s.y2 - s.y1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {s.x1 - b.left, b.right - s.x1, s.y1 - b.bottom, b.top - s.y1};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] <= 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
    if (t0 >= t1) return false;
  }
  return true;
}

// Whether a circle's outline passes through the box.
bool Crosses(double cx, double cy, double r, const TextBox& b) {
  const double nx = std::clamp(cx, b.left, b.right) - cx;
  const double ny = std::clamp(cy, b.bottom, b.top) - cy;
  const double fx = std::max(std::abs(b.left - cx), std::abs(b.right - cx));
  const double fy = std::max(std::abs(b.bottom - cy), std::abs(b.top - cy));
  return std::hypot(nx, ny) < r && r < std::hypot(fx, fy);
}

// The lines an entity draws, arcs as short chords.
void AppendSegments(const pdwgitem& e, std::vector<Segment>& out) {
  switch (e.kind) {
    case kLine:
      out.push_back({e.x1, e.y1, e.x2, e.y2});
      break;
    case kArrowhead:
      out.push_back({e.x1, e.y1, e.x2, e.y2});
      out.push_back({e.x2, e.y2, e.a1, e.a2});
      out.push_back({e.a1, e.a2, e.x1, e.y1});
      break;
    case kArc: {
      double a = e.a1, b = e.a2;
      if (!(std::isfinite(a) && std::isfinite(b) && std::isfinite(e.r))) break;
      while (b < a) b += kFullTurn;
      constexpr int kChords = 24;
      for (int i = 0; i < kChords; ++i) {
        const double u = a + (b - a) * i / kChords, v = a + (b - a) * (i + 1) / kChords;
        out.push_back({e.x1 + e.r * std::cos(u), e.y1 + e.r * std::sin(u),
                       e.x1 + e.r * std::cos(v), e.y1 + e.r * std::sin(v)});
      }
      break;
    }
    default:
      break;
  }
}

// The four entities AddLeader makes, in chain order: the leader's line, its arrowhead, the
// shoulder under the text's end, the text.
struct Leader {
  pdwgitem* shaft;
  pdwgitem* head;
  pdwgitem* shoulder;
  pdwgitem* text;
};

std::vector<Leader> FindLeaders(const std::vector<pdwgitem*>& chain) {
  std::vector<Leader> leaders;
  for (std::size_t i = 3; i < chain.size(); ++i) {
    pdwgitem* t = chain[i];
    if (t->kind != kText || !t->leader.set) continue;
    if (chain[i - 1]->kind != kLine || chain[i - 2]->kind != kArrowhead ||
        chain[i - 3]->kind != kLine) {
      continue;
    }
    leaders.push_back({chain[i - 3], chain[i - 2], chain[i - 1], t});
  }
  return leaders;
}

// A leader's pieces with its knee at (kneeX, kneeY), aimed as AddLeader aims it, its text on
// the side `lean` says (+1 right of the knee, -1 left).
struct Placed {
  double tipX, tipY, kneeX, kneeY;
  double lean;
};

Placed PlaceAt(const Leader& l, double kneeX, double kneeY, double lean) {
  const pdwgitem::LeaderAim& aim = l.text->leader;
  const double theta = PolarAngle(kneeX - aim.x, kneeY - aim.y);
  return {aim.x + std::cos(theta) * aim.radius, aim.y + std::sin(theta) * aim.radius, kneeX,
          kneeY, lean};
}

// The shoulder and the text of a leader placed so, as AddLeader lays them out.
void Lay(pdwgitem& shoulder, pdwgitem& text, const Placed& p) {
  const double th = text.r;
  shoulder.x1 = p.kneeX;
  shoulder.y1 = p.kneeY;
  shoulder.x2 = p.kneeX + p.lean * th;
  shoulder.y2 = p.kneeY;
  text.x1 = p.kneeX + 2 * p.lean * th;
  text.y1 = p.kneeY;
  text.a1 = p.lean > 0 ? 16 : 18;
}

void Apply(const Leader& l, const Placed& p) {
  const double size = l.text->r;
  l.shaft->x1 = p.tipX;
  l.shaft->y1 = p.tipY;
  l.shaft->x2 = p.kneeX;
  l.shaft->y2 = p.kneeY;
  // The arrowhead as AddArrow makes it: `size` long along the line, size/3 wide.
  double theta;
  if (p.kneeX - p.tipX == 0.0) {
    theta = (p.tipY >= p.kneeY) ? 4.712388980385 : 1.57079632;
  } else {
    theta = PolarAngle(p.kneeX - p.tipX, p.kneeY - p.tipY);
  }
  const double length = size / 0.986393923;
  const double alpha = 0.165148677;
  l.head->x1 = p.tipX;
  l.head->y1 = p.tipY;
  l.head->x2 = p.tipX + length * std::cos(theta + alpha);
  l.head->y2 = p.tipY + length * std::sin(theta + alpha);
  l.head->a1 = p.tipX + length * std::cos(theta - alpha);
  l.head->a2 = p.tipY + length * std::sin(theta - alpha);
  Lay(*l.shoulder, *l.text, p);
}

using Faults = std::tuple<int, int, int>;  // texts overlapped, texts run through, lines crossed
constexpr Faults kClear{0, 0, 0};

// A leader's faults placed so, against everything else of the drawing as it stands now.
Faults FaultsOf(const itemlist& list, const std::vector<pdwgitem*>& chain, const Leader& l,
                const Placed& p) {
  pdwgitem shoulder = *l.shoulder, text = *l.text;
  shoulder.next = text.next = nullptr;
  Lay(shoulder, text, p);
  const TextBox box = PrintedTextBox(list, text);
  const Segment shaft{p.tipX, p.tipY, p.kneeX, p.kneeY};
  const Segment shelf{shoulder.x1, shoulder.y1, shoulder.x2, shoulder.y2};
  int overlaps = 0, runThrough = 0, crossed = 0;
  std::vector<Segment> lines;
  for (const pdwgitem* e : chain) {
    if (e == l.shaft || e == l.head || e == l.shoulder || e == l.text) continue;
    if (e->kind == kText) {
      if (e->text.empty()) continue;
      const TextBox other = PrintedTextBox(list, *e);
      if (other.Overlaps(box)) ++overlaps;
      if (Crosses(shaft, other) || Crosses(shelf, other)) ++runThrough;
    } else if (e->kind == kCircle) {
      if (Crosses(e->x1, e->y1, e->r, box)) ++crossed;
    } else {
      lines.clear();
      AppendSegments(*e, lines);
      for (const Segment& s : lines)
        if (Crosses(s, box)) ++crossed;
    }
  }
  return {overlaps, runThrough, crossed};
}

// How many other texts of the chain the text `e` would overlap, set at (x, y).
int TextsUnder(const itemlist& list, const std::vector<pdwgitem*>& chain, const pdwgitem& e,
               double x, double y) {
  pdwgitem moved = e;
  moved.next = nullptr;
  moved.x1 = x;
  moved.y1 = y;
  const TextBox box = PrintedTextBox(list, moved);
  int n = 0;
  for (const pdwgitem* o : chain) {
    if (o != &e && o->kind == kText && !o->text.empty() && PrintedTextBox(list, *o).Overlaps(box)) {
      ++n;
    }
  }
  return n;
}

// A dimension's value that overlaps another text slides along its row, a text height at a
// time, away from its dimension: a value set beside its arrows (left or right aligned)
// outwards, a centred one either way, the nearer clear place first.
void ClearDimensionValues(const itemlist& list, const std::vector<pdwgitem*>& chain) {
  for (pdwgitem* e : chain) {
    if (e->kind != kText || e->leader.set || e->text.empty() || BasePen(e->pen) != kDimensionPen) {
      continue;
    }
    const double th = e->r;
    if (!(th > 0) || !std::isfinite(th)) continue;
    const auto overlaps = [&](double x) { return TextsUnder(list, chain, *e, x, e->y1); };
    int best = overlaps(e->x1);
    if (best == 0) continue;
    const long k = std::isfinite(e->a1) ? std::lround(e->a1) % 16 : 1;
    double chosen = e->x1;
    constexpr int kMostSteps = 12;
    for (int step = 1; step <= kMostSteps && best > 0; ++step) {
      for (const double sense : {1.0, -1.0}) {
        if ((k == 0 && sense < 0) || (k == 2 && sense > 0)) continue;
        const double x = e->x1 + sense * step * th;
        const int n = overlaps(x);
        if (n < best) {
          best = n;
          chosen = x;
          if (n == 0) break;
        }
      }
    }
    e->x1 = chosen;
  }
}

}  // namespace

TextBox PrintedTextBox(const itemlist& list, const pdwgitem& e) {
  const std::string text = DocumentText(list, e);
  const double em = std::isfinite(e.r) ? e.r : 0;
  const double width = CadTextWidth(text, em * kCapHeight) / kCadWidthFactor;
  const long k = std::isfinite(e.a1) ? std::lround(e.a1) : 0;
  const double left = e.x1 - width * static_cast<double>(k % 16) / 2;
  const double top = e.y1 + (kAscent + kDescent) * em * static_cast<double>(k / 16) / 2;
  const double baseline = top - kAscent * em;
  return {left, baseline - kDescent * em, left + width, baseline + kCapHeight * em};
}

std::vector<std::pair<const pdwgitem*, const pdwgitem*>> OverlappingTexts(const itemlist& list) {
  std::vector<std::pair<const pdwgitem*, TextBox>> texts;
  for (const pdwgitem& e : list) {
    if (e.kind == kText && !e.text.empty()) texts.emplace_back(&e, PrintedTextBox(list, e));
  }
  std::vector<std::pair<const pdwgitem*, const pdwgitem*>> pairs;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    for (std::size_t j = i + 1; j < texts.size(); ++j) {
      if (texts[i].second.Overlaps(texts[j].second)) {
        pairs.emplace_back(texts[i].first, texts[j].first);
      }
    }
  }
  return pairs;
}

void ClearLeaderNotes(itemlist& list) {
  std::vector<pdwgitem*> chain;
  for (pdwgitem* e = list.head(); e != nullptr; e = e->next)
    chain.push_back(e);
  std::vector<Leader> leaders;
  for (const Leader& l : FindLeaders(chain)) {
    if (l.text->r > 0 && std::isfinite(l.text->r)) leaders.push_back(l);
  }
  // The lowest knee of the notes as built: a drawing's own texts under it (the part number
  // under the notes) stay under the notes wherever these go.
  const auto lowestKnee = [&leaders] {
    double lowest = HUGE_VAL;
    for (const Leader& l : leaders)
      lowest = std::min(lowest, l.shaft->y2);
    return lowest;
  };
  const double lowestBuilt = lowestKnee();
  const auto placedNow = [](const Leader& l) {
    return Placed{l.shaft->x1, l.shaft->y1, l.shaft->x2, l.shaft->y2,
                  l.text->x1 >= l.shaft->x2 ? 1.0 : -1.0};
  };
  // First a note turned to the other side of its knee where that side is wholly clear (the
  // rear port's note, turned away from the side view's notes); then, for any still in the
  // way, the rows further down.
  // A note turns only within the drawing's width: a page places the drawing by the extents
  // of its lines and of its texts' anchors, and a note turned out past them would run into
  // whatever the page sets beside the drawing.
  DrawingWindow extents;
  const bool bounded = DrawingExtents(list, extents);
  for (const Leader& l : leaders) {
    const Placed now = placedNow(l);
    if (!bounded || FaultsOf(list, chain, l, now) == kClear) continue;
    const Placed turned = PlaceAt(l, now.kneeX, now.kneeY, -now.lean);
    pdwgitem shoulder = *l.shoulder, text = *l.text;
    shoulder.next = text.next = nullptr;
    Lay(shoulder, text, turned);
    const TextBox box = PrintedTextBox(list, text);
    if (box.left < std::min(extents.xa, extents.xb) || box.right > std::max(extents.xa, extents.xb)) {
      continue;
    }
    if (FaultsOf(list, chain, l, turned) == kClear) Apply(l, turned);
  }
  for (const Leader& l : leaders) {
    const Placed now = placedNow(l);
    Faults best = FaultsOf(list, chain, l, now);
    if (best == kClear) continue;
    Placed chosen = now;
    for (int row = 1; row <= kMostRowsDown && best != kClear; ++row) {
      const double th = l.text->r;
      const Placed p = PlaceAt(l, now.kneeX, now.kneeY - row * kRowsPerTextHeight * th, now.lean);
      const Faults f = FaultsOf(list, chain, l, p);
      if (f < best) {
        best = f;
        chosen = p;
      }
    }
    if (chosen.kneeY != now.kneeY) Apply(l, chosen);
  }
  const double drop = lowestBuilt - lowestKnee();
  if (!leaders.empty() && drop > 0) {
    for (pdwgitem* e : chain) {
      if (e->kind == kText && !e->leader.set && BasePen(e->pen) == kPrimaryPen &&
          e->y1 < lowestBuilt) {
        e->y1 -= drop;
      }
    }
  }
  // A drawing's own text still in the way (the part number, which a drawing with texts small
  // beside a tall head sets in the notes' last row) goes down a row at a time.
  for (pdwgitem* e : chain) {
    if (e->kind != kText || e->leader.set || e->text.empty() || BasePen(e->pen) != kPrimaryPen ||
        !(e->r > 0)) {
      continue;
    }
    const auto overlaps = [&](double y) { return TextsUnder(list, chain, *e, e->x1, y); };
    int best = overlaps(e->y1);
    double chosen = e->y1;
    for (int row = 1; row <= kMostRowsDown && best > 0; ++row) {
      const double y = e->y1 - row * kRowsPerTextHeight * e->r;
      const int n = overlaps(y);
      if (n < best) {
        best = n;
        chosen = y;
      }
    }
    e->y1 = chosen;
  }
  ClearDimensionValues(list, chain);
}

}  // namespace pistra
