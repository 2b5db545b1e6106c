#pragma once
// Trimming: deleting from the drawing whatever lies inside a quadrilateral and cutting the
// Lines, Arcs and Circles that cross its border into the pieces outside it.

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "data/notify.h"
#include "drawing/itemlist.h"

namespace pistra {

struct TrimPoint {
  double x = 0, y = 0;
  bool operator==(const TrimPoint&) const = default;
};

// One directed region edge.
struct ptrmitem {
  char kind = '1';
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double slope = 0;      // 0 for a vertical edge
  double intercept = 0;  // x1 for a vertical edge
  std::uint8_t vertical = 0;
  std::int8_t sideSign = 1;  // makes the outside of the region the non-negative side
  ptrmitem* next = nullptr;
};

// The region and the cut buffer.
class trmlist {
 public:
  static constexpr int kMaxCuts = 50;
  trmlist() = default;
  ~trmlist();
  trmlist(const trmlist&) = delete;
  trmlist& operator=(const trmlist&) = delete;

  // Where "Exceeded allowed intersections." goes; may stay null (then nobody is told).
  Notifier* notifier = nullptr;

  // Region. ChainRegion replaces every edge by a directed copy: hold no edge across it.
  void ClearTrimList();
  void AddRegionEdge(double x1, double y1, double x2, double y2);
  void ChainRegion();
  // True strictly inside; a point on the border is outside. A region of fewer than three
  // edges encloses nothing.
  bool PointInRegion(double x, double y) const;
  bool EdgeVisible(const ptrmitem& edge, double x, double y) const;

  // Trimming the entities first..last of the list (none: head, tail).
  void TrimQuad(itemlist& list, pdwgitem* first, pdwgitem* last, double x1, double y1, double x2,
                double y2, double x3, double y3, double x4, double y4);
  void TrimRange(itemlist& list, pdwgitem* first, pdwgitem* last);
  void AddCut(double x, double y);
  void SortCuts(const pdwgitem& entity);

  ptrmitem* head() const { return head_; }
  int edgeCount() const;
  int count = 0;                            // cut points 1..count
  std::array<double, kMaxCuts + 1> cutX{};  // index 0 unused
  std::array<double, kMaxCuts + 1> cutY{};

 private:
  ptrmitem* NewEdge(double x1, double y1, double x2, double y2);
  void RemoveEdge(ptrmitem* edge);

  ptrmitem* head_ = nullptr;
  ptrmitem* tail_ = nullptr;
};

TrimPoint SegmentCrossing(TrimPoint p1, TrimPoint p2, TrimPoint b1, TrimPoint b2);
bool Between(double a, double b, double v);
bool BetweenAngle(double a, double b, double v);
// Brings an angle into [0, 2 pi] the way the cut buffer and the angular Between do.
double NormalizeAngle(double angle);
struct AngleRange {
  double start, end;
};
std::pair<std::optional<double>, std::optional<double>> LineCircleCrossing(
    const ptrmitem& edge, double cx, double cy, double r, std::optional<AngleRange> range);
double LineDistance(TrimPoint p1, TrimPoint p2, TrimPoint c);

// Convenience for builders: trims the whole list (first and last none).
inline void TrimQuad(trmlist& trim, itemlist& list, double x1, double y1, double x2, double y2,
                     double x3, double y3, double x4, double y4) {
  trim.TrimQuad(list, nullptr, nullptr, x1, y1, x2, y2, x3, y3, x4, y4);
}

}  // namespace pistra
