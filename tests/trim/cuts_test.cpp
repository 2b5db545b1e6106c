// The cut buffer and the crossing helpers the trimming of Lines, Arcs and Circles uses.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drawing/geometry.h"
#include "trim/trmlist.h"

namespace pistra {

// Readable failure messages for cut points.
[[maybe_unused]] static std::ostream& operator<<(std::ostream& os, const TrimPoint& p) {
  return os << "(" << p.x << "," << p.y << ")";
}

namespace {

// Stands in for the real message output and keeps each text in call order, so a test can check how
// many messages came as well as their wording.
class RecordingNotifier : public Notifier {
 public:
  // The string_view is copied into an owned string, so the recorded text stays valid after the
  // caller's buffer is gone.
  void Message(std::string_view text) override { messages.emplace_back(text); }
  std::vector<std::string> messages;
};

// Reads the buffer back in stored order. The cut arrays count from 1: slots 1 to count hold the
// points, and an empty buffer gives an empty list.
std::vector<TrimPoint> Cuts(const trmlist& trim) {
  std::vector<TrimPoint> out;
  for (int i = 1; i <= trim.count; ++i)
    out.push_back({trim.cutX[i], trim.cutY[i]});
  return out;
}

TEST(AddCut, AFullBufferDropsEveryFurtherPointAndSaysSoEachTime) {
  RecordingNotifier notifier;
  trmlist trim;
  // trim keeps only a pointer, so the notifier is declared first and outlives it.
  trim.notifier = &notifier;
  for (int i = 1; i <= trmlist::kMaxCuts; ++i)
    trim.AddCut(i, -i);
  // Filling the last slot is still within the limit; only the next point raises a message.
  EXPECT_TRUE(notifier.messages.empty());
  trim.AddCut(100, 100);
  trim.AddCut(101, 101);
  EXPECT_EQ(trim.count, trmlist::kMaxCuts);
  // Point i went to slot i, so the last slot still holds (50, -50) and neither 100 nor 101
  // overwrote it. The literals tie this test to a kMaxCuts of 50.
  EXPECT_EQ(trim.cutX[trmlist::kMaxCuts], 50);
  EXPECT_EQ(trim.cutY[trmlist::kMaxCuts], -50);
  EXPECT_EQ(notifier.messages, (std::vector<std::string>{"Exceeded allowed intersections.",
                                                         "Exceeded allowed intersections."}));
}

TEST(AddCut, WithoutANotifierAFullBufferStillDropsQuietly) {
  trmlist trim;
  for (int i = 0; i < trmlist::kMaxCuts + 5; ++i)
    trim.AddCut(i, 0);
  EXPECT_EQ(trim.count, trmlist::kMaxCuts);
  // Values start at 0 but slots at 1, so slot n holds n - 1 and the five surplus points leave no
  // trace.
  EXPECT_EQ(trim.cutX[trmlist::kMaxCuts], trmlist::kMaxCuts - 1);
}

pdwgitem Line(double x1, double y1, double x2, double y2) {
  pdwgitem e;
  e.kind = kLine;
  e.x1 = x1;
  e.y1 = y1;
  e.x2 = x2;
  e.y2 = y2;
  return e;
}

pdwgitem Curve(char kind) {
  pdwgitem e;
  e.kind = kind;
  e.r = 1;
  return e;
}

TEST(SortCuts, OrdersAlongTheEntityAndMergesNearDuplicates) {
  struct Case {
    const char* name;
    pdwgitem entity;
    std::vector<TrimPoint> in, out;
  };
  // clang-format off
  const Case cases[] = {
      {"flat line sorts by x",       Line(0, 0, 4, 1),  {{3, 9}, {1, 7}, {2, 8}}, {{1, 7}, {2, 8}, {3, 9}}},
      {"steep line sorts by y",      Line(0, 0, 1, 4),  {{9, 3}, {7, 1}, {8, 2}}, {{7, 1}, {8, 2}, {9, 3}}},
      {"45 degrees sorts by y",      Line(0, 0, 1, 1),  {{1, 3}, {2, 1}},         {{2, 1}, {1, 3}}},
      {"equal keys keep their order", Line(0, 0, 4, 0), {{2, 5}, {1, 0}, {2, 6}}, {{1, 0}, {2, 5}, {2, 6}}},
      {"the later duplicate stays",  Line(0, 0, 4, 0),  {{1, 0}, {1.0009, 0.0009}, {3, 0}}, {{1.0009, 0.0009}, {3, 0}}},
      {"a run of duplicates",        Line(0, 0, 4, 0),  {{1, 0}, {1.0005, 0}, {1.001, 0}, {2, 0}}, {{1.001, 0}, {2, 0}}},
      {"far enough in y is no duplicate", Line(0, 0, 4, 0), {{1, 0}, {1, 0.001}}, {{1, 0}, {1, 0.001}}},
      {"arc angles come into one turn", Curve(kArc),    {{7, 0}, {-1, 0}, {2, 0}}, {{7 - kTwoPi, 0}, {2, 0}, {kTwoPi - 1, 0}}},
      {"circle angles a turn apart merge", Curve(kCircle), {{1, 0}, {1 + kTwoPi, 0}}, {{1 + kTwoPi - kTwoPi, 0}}},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    trmlist trim;
    // Insertion order matters here, since it decides the order of equal keys.
    for (const TrimPoint& p : c.in)
      trim.AddCut(p.x, p.y);
    trim.SortCuts(c.entity);
    // EXPECT_EQ adds no tolerance, so the expected angles repeat the arithmetic, as in 1 + kTwoPi
    // - kTwoPi, which rounding may leave slightly off 1.
    EXPECT_EQ(Cuts(trim), c.out);
  }
}

TEST(LineDistance, MeasuresFromTheWholeLineNotJustTheSegment) {
  struct Case {
    TrimPoint p1, p2, c;
    double distance;
  };
  // clang-format off
  const Case cases[] = {
      {{1, -1}, {1, 1},  {4, 7},  3},
      {{0, 2},  {5, 2},  {9, -1}, 3},
      {{0, 0},  {1, 1},  {1, 0},  std::sqrt(0.5)},
      {{0, 0},  {1, 1},  {5, 5},  0},
  };
  // clang-format on
  for (const Case& c : cases) {
    // In the first case (4, 7) lies past the segment's end at y = 1, yet the distance is 3,
    // measured square to x = 1.
    EXPECT_NEAR(LineDistance(c.p1, c.p2, c.c), c.distance, 1e-12);
  }
}

// Builds the edge through AddRegionEdge, as a region would, and copies it out before the local
// trim is destroyed.
ptrmitem EdgeOf(double x1, double y1, double x2, double y2) {
  trmlist trim;
  trim.AddRegionEdge(x1, y1, x2, y2);
  return *trim.head();
}

// Angles are in radians. When one crossing is dropped, by the range or by the edge's end, the
// remaining one moves into t1: the upper arc turns (3/2 pi, 1/2 pi) into (1/2 pi, none). For the
// edge at x = 0.6 the offset is 0.4 on radius 0.5, so the cosine is 0.8 and the angles are pi plus
// and minus acos(0.8).
TEST(LineCircleCrossing, GivesTheAnglesWhereTheEdgeMeetsTheCircle) {
  struct Case {
    const char* name;
    ptrmitem edge;
    double cx, cy, r;
    std::optional<AngleRange> range;
    std::optional<double> t1, t2;
  };
  constexpr double kQuarter = kHalfPi, kThreeQuarters = 3 * kHalfPi;
  // clang-format off
  const Case cases[] = {
      {"vertical edge through the centre", EdgeOf(1, -1, 1, 1), 1, 0, 0.5, std::nullopt, kThreeQuarters, kQuarter},
      {"the same within an upper arc",     EdgeOf(1, -1, 1, 1), 1, 0, 0.5, AngleRange{0, kPi}, kQuarter, std::nullopt},
      {"vertical edge left of centre",     EdgeOf(0.6, -1, 0.6, 1), 1, 0, 0.5, std::nullopt, kPi + std::acos(0.8), kPi - std::acos(0.8)},
      {"horizontal edge through the centre", EdgeOf(2, 1, 0, 1), 1, 1, 0.5, std::nullopt, 0, kPi},
      {"horizontal edge below the centre", EdgeOf(2, 0.6, 0, 0.6), 1, 1, 0.5, std::nullopt, kTwoPi - std::asin(0.8), kPi + std::asin(0.8)},
      {"sloped edge through the centre",   EdgeOf(0, 0, 2, 2), 1, 1, 1, std::nullopt, kPi / 4, 5 * kPi / 4},
      {"edge ends before the circle",      EdgeOf(1, 1, 1, 3), 1, 0, 0.5, std::nullopt, std::nullopt, std::nullopt},
      {"edge reaches one side only",       EdgeOf(1, 0, 1, 3), 1, 0, 0.5, std::nullopt, kQuarter, std::nullopt},
      {"circle beyond the edge's line",    EdgeOf(3, -1, 3, 1), 1, 0, 0.5, std::nullopt, std::nullopt, std::nullopt},
      {"tangent edge meets once, twice told", EdgeOf(1.5, -1, 1.5, 1), 1, 0, 0.5, std::nullopt, 0, 0},
      {"range through 0 excludes its ends", EdgeOf(1, -1, 1, 1), 1, 0, 0.5, AngleRange{kThreeQuarters, kQuarter}, std::nullopt, std::nullopt},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto [t1, t2] = LineCircleCrossing(c.edge, c.cx, c.cy, c.r, c.range);
    // ASSERT rather than EXPECT, because the expected optionals are dereferenced below whenever
    // the results hold a value.
    ASSERT_EQ(t1.has_value(), c.t1.has_value());
    ASSERT_EQ(t2.has_value(), c.t2.has_value());
    if (t1) {
      EXPECT_NEAR(*t1, *c.t1, 1e-7);
    }
    if (t2) {
      EXPECT_NEAR(*t2, *c.t2, 1e-7);
    }
    // Checks the result apart from the table: the point on the circle at each returned angle must
    // lie on the edge's line.
    for (const std::optional<double>& t : {t1, t2}) {
      if (!t) continue;
      EXPECT_GE(*t, 0);  // never below 0
      EXPECT_NEAR(LineDistance({c.edge.x1, c.edge.y1}, {c.edge.x2, c.edge.y2},
                               {c.cx + c.r * std::cos(*t), c.cy + c.r * std::sin(*t)}),
                  0, 1e-7);
    }
  }
}

}  // namespace
}  // namespace pistra
