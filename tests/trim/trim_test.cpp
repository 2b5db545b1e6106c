// Trimming drawing entities against a quadrilateral: what is deleted, what is cut and where
// the pieces go in the chain.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "drawing/geometry.h"
#include "trim/trmlist.h"

namespace pistra {
namespace {

// Numbers to four decimals, enough to tell pieces apart and to absorb the decimal pi.
std::string N(double v) {
  v = std::round(v * 1e4) / 1e4;
  if (v == 0) v = 0;  // no "-0"
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

std::string P(double x, double y) {
  return "(" + N(x) + "," + N(y) + ")";
}

std::string Describe(const pdwgitem& e) {
  const std::string pen = e.pen == 0 ? "" : " pen " + std::to_string(e.pen);
  switch (e.kind) {
    case kLine:
      return "line " + P(e.x1, e.y1) + "-" + P(e.x2, e.y2) + pen;
    case kArc:
      return "arc " + P(e.x1, e.y1) + " r" + N(e.r) + " " + N(e.a1) + ".." + N(e.a2) + pen;
    case kCircle:
      return "circle " + P(e.x1, e.y1) + " r" + N(e.r) + pen;
    case kText:
      return "text " + P(e.x1, e.y1) + " " + e.text;
    default:
      return "arrowhead " + P(e.x1, e.y1);
  }
}

std::vector<std::string> Describe(const itemlist& list) {
  std::vector<std::string> out;
  for (const pdwgitem& e : list)
    out.push_back(Describe(e));
  return out;
}

// The region of most cases: x 0..1, y -1..1.
void TrimUnitRectangle(trmlist& trim, itemlist& list) {
  TrimQuad(trim, list, 0, 1, 0, -1, 1, -1, 1, 1);
}

using Strings = std::vector<std::string>;

struct Case {
  const char* name;
  void (*build)(itemlist&);
  Strings expected;
};

// clang-format off
const Case kLineCases[] = {
    {"line across: its outside pieces stand where it stood, the later piece first",
     [](itemlist& l) { AddText(l, "before", 2, 5, 5, 0, 1); AddLine(l, 1, -1, 0, 2, 0); AddText(l, "after", 2, 5, 5, 0, 1); },
     {"text (5,5) before", "line (1,0)-(2,0) pen 1", "line (-1,0)-(0,0) pen 1", "text (5,5) after"}},
    {"line inside is deleted",
     [](itemlist& l) { AddLine(l, 0, 0.2, 0.5, 0.8, 0.5); }, {}},
    {"line outside is unchanged",
     [](itemlist& l) { AddLine(l, 0, 2, 0, 3, 0); }, {"line (2,0)-(3,0)"}},
    {"line that is a side of the region is deleted",
     [](itemlist& l) { AddLine(l, 0, 0, 1, 0, -1); }, {}},
    {"the same side drawn the other way round is deleted",
     [](itemlist& l) { AddLine(l, 0, 0, -1, 0, 1); }, {}},
    {"line touching a corner is unchanged",
     [](itemlist& l) { AddLine(l, 0, 1, -2, 1, -1); }, {"line (1,-2)-(1,-1)"}},
    {"line from inside to outside keeps its outside part",
     [](itemlist& l) { AddLine(l, 0, 0.5, 0, 2, 0); }, {"line (1,0)-(2,0)"}},
    {"steep line through top and bottom, pieces ordered by y",
     [](itemlist& l) { AddLine(l, 0, 0.5, 2, 0.5, -2); }, {"line (0.5,1)-(0.5,2)", "line (0.5,-2)-(0.5,-1)"}},
    {"diagonal through left and right sides",
     [](itemlist& l) { AddLine(l, 0, -1, -1.5, 2, 1.5); }, {"line (1,0.5)-(2,1.5)", "line (-1,-1.5)-(0,-0.5)"}},
    // Every piece of these lies outside or on the border: the line stays as it was instead
    // of being kept and drawn a second time by its pieces.
    {"line along a side, longer than it, stays whole",
     [](itemlist& l) { AddLine(l, 0, 0, 2, 0, -2); }, {"line (0,2)-(0,-2)"}},
    {"line grazing a corner stays whole",
     [](itemlist& l) { AddLine(l, 0, 0.5, -1.5, 1.5, -0.5); }, {"line (0.5,-1.5)-(1.5,-0.5)"}},
    {"texts and arrowheads inside remain, the arrow's line goes",
     [](itemlist& l) { AddText(l, "A", 2, 0.5, 0, 17, 0.1); AddArrow(l, 0.2, 0, 0.8, 0, 0.1); },
     {"text (0.5,0) A", "arrowhead (0.2,0)"}},
};

const Case kCurveCases[] = {
    {"circle inside is deleted",
     [](itemlist& l) { AddCircle(l, 0, 0.5, 0, 0.25); }, {}},
    {"circle across the right side leaves its outer half",
     [](itemlist& l) { AddCircle(l, 1, 1, 0, 0.5); }, {"arc (1,0) r0.5 4.7124..1.5708 pen 1"}},
    {"circle outside is unchanged",
     [](itemlist& l) { AddCircle(l, 0, 3, 0, 0.5); }, {"circle (3,0) r0.5"}},
    {"circle around the whole region is unchanged",
     [](itemlist& l) { AddCircle(l, 0, 0.5, 0, 5); }, {"circle (0.5,0) r5"}},
    {"circle touching the right side from outside is unchanged",
     [](itemlist& l) { AddCircle(l, 0, 1.25, 0, 0.25); }, {"circle (1.25,0) r0.25"}},
    // The touch is at angle 0, the very point a circle without cuts used to be judged by.
    {"circle touching the right side from inside is deleted",
     [](itemlist& l) { AddCircle(l, 0, 0.75, 0, 0.25); }, {}},
    // Crossings at exactly 0 and pi, where the top side runs through the centre.
    {"circle centred on the top side leaves its upper half",
     [](itemlist& l) { AddCircle(l, 11, 0.5, 1, 0.3); }, {"arc (0.5,1) r0.3 0..3.1416 pen 11"}},
    {"arc across the right side keeps its outer part",
     [](itemlist& l) { AddArc(l, 0, 1, 0, 0.5, 0, kPi); }, {"arc (1,0) r0.5 0..1.5708"}},
    {"arc inside is deleted",
     [](itemlist& l) { AddArc(l, 0, 0.5, 0, 0.25, 0, kPi); }, {}},
    {"arc outside is unchanged",
     [](itemlist& l) { AddArc(l, 0, 3, 0, 0.5, 0, kPi); }, {"arc (3,0) r0.5 0..3.1416"}},
    {"arc running through angle 0 keeps the part through 0",
     [](itemlist& l) { AddArc(l, 0, 1, 0, 0.5, 5.5, 2.5); }, {"arc (1,0) r0.5 5.5..1.5708"}},
    {"arc round a corner keeps both outer parts, the later first",
     [](itemlist& l) { AddArc(l, 0, 1, 1, 0.5, kHalfPi, kTwoPi); },
     {"arc (1,1) r0.5 4.7124..6.2832", "arc (1,1) r0.5 1.5708..3.1416"}},
    // The end angle given one turn on still marks where the arc stops.
    {"arc with its end angle a turn on keeps only its outer part",
     [](itemlist& l) { AddArc(l, 0, 1, 0, 0.5, 0, kPi + kTwoPi); }, {"arc (1,0) r0.5 0..1.5708"}},
};
// clang-format on

void RunCases(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->name);
    itemlist list;
    trmlist trim;
    c->build(list);
    TrimUnitRectangle(trim, list);
    EXPECT_EQ(Describe(list), c->expected);
    EXPECT_EQ(list.insertAfter, nullptr);
    if (!list.empty()) {  // the tail is still the last entity
      const pdwgitem* last = list.head();
      while (last->next != nullptr)
        last = last->next;
      EXPECT_EQ(last, list.tail());
    }
  }
}

TEST(TrimQuad, LinesAreDeletedCutOrLeftAlone) {
  RunCases(std::begin(kLineCases), std::end(kLineCases));
}

TEST(TrimQuad, CirclesAndArcsAreDeletedCutOrLeftAlone) {
  RunCases(std::begin(kCurveCases), std::end(kCurveCases));
}

TEST(TrimQuad, TheOrderOfTheCornersDoesNotMatter) {
  const double corners[][8] = {
      {0, 1, 0, -1, 1, -1, 1, 1}, {1, 1, 1, -1, 0, -1, 0, 1}, {0, -1, 1, -1, 1, 1, 0, 1}};
  for (const auto& c : corners) {
    itemlist list;
    trmlist trim;
    AddLine(list, 0, -1, 0, 2, 0);
    AddCircle(list, 0, 1, 0, 0.5);
    trim.TrimQuad(list, nullptr, nullptr, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
    EXPECT_EQ(Describe(list),
              (Strings{"line (1,0)-(2,0)", "line (-1,0)-(0,0)", "arc (1,0) r0.5 4.7124..1.5708"}))
        << c[0] << "," << c[1];
    EXPECT_EQ(trim.edgeCount(), 4);  // the region stays until the next trim
  }
}

class TrimRangeTest : public ::testing::Test {
 protected:
  // inside, across, inside, inside
  void SetUp() override {
    AddLine(list, 0, 0.2, 0, 0.4, 0);
    a = list.tail();
    AddLine(list, 0, -1, 0.5, 2, 0.5);
    b = list.tail();
    AddLine(list, 0, 0.2, -0.5, 0.8, -0.5);
    c = list.tail();
    AddCircle(list, 0, 0.5, 0, 0.1);
  }
  itemlist list;
  trmlist trim;
  pdwgitem *a = nullptr, *b = nullptr, *c = nullptr;
};

TEST_F(TrimRangeTest, EntitiesBeforeFirstAndAfterLastAreNeverChanged) {
  trim.TrimQuad(list, b, c, 0, 1, 0, -1, 1, -1, 1, 1);
  EXPECT_EQ(Describe(list), (Strings{"line (0.2,0)-(0.4,0)", "line (1,0.5)-(2,0.5)",
                                     "line (-1,0.5)-(0,0.5)", "circle (0.5,0) r0.1"}));
}

TEST_F(TrimRangeTest, TheWalkStopsAtLastEvenWhenItsPiecesFollowIt) {
  trim.TrimQuad(list, a, b, 0, 1, 0, -1, 1, -1, 1, 1);
  EXPECT_EQ(Describe(list), (Strings{"line (1,0.5)-(2,0.5)", "line (-1,0.5)-(0,0.5)",
                                     "line (0.2,-0.5)-(0.8,-0.5)", "circle (0.5,0) r0.1"}));
  // The insertion mark is spent: a new entity goes to the tail.
  AddLine(list, 0, 7, 7, 8, 8);
  EXPECT_EQ(Describe(*list.tail()), "line (7,7)-(8,8)");
}

TEST_F(TrimRangeTest, NoneForFirstAndLastTrimsTheWholeDrawing) {
  TrimQuad(trim, list, 0, 1, 0, -1, 1, -1, 1, 1);
  EXPECT_EQ(Describe(list), (Strings{"line (1,0.5)-(2,0.5)", "line (-1,0.5)-(0,0.5)"}));
}

TEST_F(TrimRangeTest, ARegionWithoutAreaTrimsNothing) {
  const Strings before = Describe(list);
  TrimQuad(trim, list, 3, 3, 3, 3, 3, 3, 3, 3);  // all corners equal: no edge at all
  EXPECT_EQ(trim.edgeCount(), 0);
  EXPECT_EQ(Describe(list), before);
  // Two corners twice: a slit along the line at y 0.5. Not even a line lying exactly on
  // it, nor one crossing it, is touched.
  AddLine(list, 0, -1, 0.5, 2, 0.5);
  AddLine(list, 0, 0.5, 0, 0.5, 1);
  const Strings withSlitLines = Describe(list);
  TrimQuad(trim, list, -1, 0.5, -1, 0.5, 2, 0.5, 2, 0.5);
  EXPECT_EQ(Describe(list), withSlitLines);
}

TEST(TrimQuad, TrimmingAnEmptyDrawingDoesNothing) {
  itemlist list;
  trmlist trim;
  TrimUnitRectangle(trim, list);
  EXPECT_TRUE(list.empty());
}

class RecordingNotifier : public Notifier {
 public:
  void Message(std::string_view text) override { messages.emplace_back(text); }
  std::vector<std::string> messages;
};

TEST(TrimRange, ALineCrossingMoreThanTheBufferHoldsIsReportedOncePerDroppedPoint) {
  // A saw-toothed region: 60 teeth edges between y 0 and 1 over x 0..6, closed below at
  // y -1. The line at y 0.5 crosses all 60 teeth and both upright sides: with its two ends
  // that is 64 cut points, 14 more than the buffer holds.
  trmlist trim;
  RecordingNotifier notifier;
  trim.notifier = &notifier;
  for (int i = 0; i < 60; ++i) {
    trim.AddRegionEdge(i * 0.1, i % 2 == 0 ? 1 : 0, (i + 1) * 0.1, i % 2 == 0 ? 0 : 1);
  }
  trim.AddRegionEdge(6, 1, 6, -1);
  trim.AddRegionEdge(6, -1, 0, -1);
  trim.AddRegionEdge(0, -1, 0, 1);
  trim.ChainRegion();
  itemlist list;
  AddLine(list, 3, -1, 0.5, 7, 0.5);
  trim.TrimRange(list, list.head(), list.tail());
  EXPECT_EQ(notifier.messages.size(), 14u);
  for (const std::string& m : notifier.messages)
    EXPECT_EQ(m, "Exceeded allowed intersections.");
  // Cut with the points it kept: whatever is left still lies on the line, with its pen.
  for (const pdwgitem& e : list) {
    EXPECT_EQ(e.kind, kLine);
    EXPECT_EQ(e.pen, 3);
    EXPECT_EQ(e.y1, 0.5);
    EXPECT_EQ(e.y2, 0.5);
  }
}

// The part of segment a->b inside the box, as parameters 0..1 along it, by clipping the
// segment against each side in turn.
std::optional<std::pair<double, double>> InsideInterval(double ax, double ay, double bx, double by,
                                                        double left, double right, double bottom,
                                                        double top) {
  double t0 = 0, t1 = 1;
  const double dx = bx - ax, dy = by - ay;
  const double p[] = {-dx, dx, -dy, dy};
  const double q[] = {ax - left, right - ax, ay - bottom, top - ay};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return std::nullopt;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0) {
      t0 = std::max(t0, t);
    } else {
      t1 = std::min(t1, t);
    }
  }
  if (t0 >= t1) return std::nullopt;
  return std::make_pair(t0, t1);
}

TEST(TrimProperty, KeptPiecesLieOutsideAndWithTheRemovedPartCoverTheLine) {
  constexpr double left = -1.5, right = 1.5, bottom = -1, top = 1.2;
  constexpr double kTolerance = 1e-9;
  std::mt19937 random(20240611u);  // fixed start value: the same lines on every run
  std::uniform_real_distribution<double> coordinate(-2.5, 2.5);
  int cut = 0, deleted = 0, untouched = 0;
  for (int n = 0; n < 400; ++n) {
    const double ax = coordinate(random), ay = coordinate(random);
    const double bx = coordinate(random), by = coordinate(random);
    const auto inside = InsideInterval(ax, ay, bx, by, left, right, bottom, top);
    const double length = std::hypot(bx - ax, by - ay);
    // Near duplicate cut points (closer than a thousandth) count as one: a line that only
    // clips a corner by less than that is out of this property's reach.
    if (inside && (inside->second - inside->first) * length < 0.01) continue;
    SCOPED_TRACE(P(ax, ay) + "-" + P(bx, by));

    itemlist list;
    trmlist trim;
    AddLine(list, n % 3, ax, ay, bx, by);
    TrimQuad(trim, list, left, top, left, bottom, right, bottom, right, top);

    std::vector<std::pair<double, double>> covered;
    if (inside) covered.push_back(*inside);
    const double dx = bx - ax, dy = by - ay;
    auto along = [&](double x, double y) {
      return ((x - ax) * dx + (y - ay) * dy) / (length * length);
    };
    for (const pdwgitem& e : list) {
      ASSERT_EQ(e.kind, kLine);
      EXPECT_EQ(e.pen, n % 3);
      // On the original line...
      EXPECT_NEAR(((e.x1 - ax) * dy - (e.y1 - ay) * dx) / length, 0, kTolerance);
      EXPECT_NEAR(((e.x2 - ax) * dy - (e.y2 - ay) * dx) / length, 0, kTolerance);
      // ...and not inside the box.
      const double mx = (e.x1 + e.x2) / 2, my = (e.y1 + e.y2) / 2;
      EXPECT_FALSE(mx > left + kTolerance && mx < right - kTolerance && my > bottom + kTolerance &&
                   my < top - kTolerance);
      const double s = along(e.x1, e.y1), u = along(e.x2, e.y2);
      covered.emplace_back(std::min(s, u), std::max(s, u));
    }
    // Kept and removed parts tile 0..1 without gap or overlap.
    std::sort(covered.begin(), covered.end());
    ASSERT_FALSE(covered.empty());
    EXPECT_NEAR(covered.front().first, 0, kTolerance);
    for (std::size_t i = 1; i < covered.size(); ++i) {
      EXPECT_NEAR(covered[i].first, covered[i - 1].second, kTolerance);
    }
    EXPECT_NEAR(covered.back().second, 1, kTolerance);

    if (!inside) {
      ++untouched;
    } else if (list.empty()) {
      ++deleted;
    } else {
      ++cut;
    }
  }
  // The random lines exercise all three outcomes.
  EXPECT_GT(cut, 50);
  EXPECT_GT(deleted, 5);
  EXPECT_GT(untouched, 50);
}

}  // namespace
}  // namespace pistra
