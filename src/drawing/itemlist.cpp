/*
 * Builds and owns the chain of drawing entities. The Add functions fill the slots of a new entity
 * and hand it to the list's Append, which normally links it at the tail, so call order becomes
 * output order. AddArc3 and AddArrow first work out centre, angles or corners, then go through the
 * same path. Entities live on the heap until Unlink, ClearDrawing or the destructor frees them, so
 * pointers held by callers end there.
 */
#include "drawing/itemlist.h"

#include <cmath>

#include "drawing/geometry.h"

namespace pistra {

itemlist::~itemlist() {
  ClearDrawing();
}

// Any successor the entity had is dropped, so entities go in one at a time. The mark is used up by
// one call: with chain A, B and the mark on A, adding C then D gives A, C, B, D.
void itemlist::Append(pdwgitem* entity) {
  if (entity == nullptr) return;
  entity->next = nullptr;
  if (head_ == nullptr) {
    head_ = tail_ = entity;
    insertAfter = nullptr;
  } else if (insertAfter == nullptr) {
    tail_->next = entity;
    tail_ = entity;
  } else {
    entity->next = insertAfter->next;
    insertAfter->next = entity;
    if (insertAfter == tail_) tail_ = entity;
    insertAfter = nullptr;
  }
}

void itemlist::Unlink(pdwgitem* entity) {
  if (entity == nullptr || head_ == nullptr) return;
  if (entity == head_) {
    head_ = entity->next;
    if (head_ == nullptr) tail_ = nullptr;
  } else {
    pdwgitem* before = head_;
    // Stopping at the tail leaves before->next null for a stranger, which the test below then
    // rejects.
    while (before != tail_ && before->next != entity)
      before = before->next;
    // An entity that is not in this chain is left alone rather than freed twice.
    if (before->next != entity) return;
    before->next = entity->next;
    if (entity == tail_) tail_ = before;
  }
  // A mark left on the freed entity would make the next Append write through a dangling pointer.
  if (insertAfter == entity) insertAfter = nullptr;
  delete entity;
}

void itemlist::ClearDrawing() {
  pdwgitem* p = head_;
  while (p != nullptr) {
    // The successor has to be read before the delete takes the entity away.
    pdwgitem* next = p->next;
    delete p;
    p = next;
  }
  head_ = tail_ = nullptr;
  insertAfter = nullptr;
  prevScale = 0;
}

std::size_t itemlist::size() const {
  std::size_t n = 0;
  for (const pdwgitem* p = head_; p != nullptr; p = p->next)
    ++n;
  return n;
}

void Append(itemlist& list, pdwgitem* entity) {
  list.Append(entity);
}
void Unlink(itemlist& list, pdwgitem* entity) {
  list.Unlink(entity);
}
void ClearDrawing(itemlist& list) {
  list.ClearDrawing();
}

namespace {

pdwgitem* NewEntity(char kind, int pen) {
  auto* e = new pdwgitem;
  e->kind = kind;
  e->pen = static_cast<std::int8_t>(pen);
  return e;
}

// The angle rule of PolarAngle with the shorter constants the three-point arc was built with.
double ArcAngle(double x, double y) {
  // The exact zero test keeps the division defined; (0, 0) gives a quarter turn.
  const double a = (x == 0.0) ? 1.57079632 : std::atan(std::fabs(y / x));
  if (x >= 0 && y >= 0) return a;
  if (x < 0 && y >= 0) return 3.14159265 - a;
  if (y < 0 && x >= 0) return 6.283185307 - a;
  return 6.283185307 - (3.14159265 - a);
}

}  // namespace

void AddLine(itemlist& list, int pen, double x1, double y1, double x2, double y2) {
  pdwgitem* e = NewEntity(kLine, pen);
  e->x1 = x1;
  e->y1 = y1;
  e->x2 = x2;
  e->y2 = y2;
  list.Append(e);
}

void AddArc(itemlist& list, int pen, double cx, double cy, double r, double startAngle,
            double endAngle) {
  pdwgitem* e = NewEntity(kArc, pen);
  e->x1 = cx;
  e->y1 = cy;
  e->r = r;
  e->a1 = startAngle;
  e->a2 = endAngle;
  list.Append(e);
}

// The points must run counter-clockwise: the middle one only fixes the centre, and the sweep comes
// from the outer two. For (1,0), (0,1), (-1,0) the bisector slopes are 1 and -1, the centre (0,0),
// the radius 1 and the angles 0 to 3.14159265.
void AddArc3(itemlist& list, int pen, double x1, double y1, double x2, double y2, double x3,
             double y3) {
  // Centre from the perpendicular bisectors of the chords P1P2 and P2P3.
  double m1 = -1 / ((y1 - y2) / (x1 - x2));
  double m2 = -1 / ((y2 - y3) / (x2 - x3));
  double b1 = (y1 + y2) / 2 - (x1 + x2) * m1 / 2;
  double b2 = (y2 + y3) / 2 - (x2 + x3) * m2 / 2;
  double cx = (b2 - b1) / (m1 - m2);
  double cy = cx * m1 + b1;
  if (!std::isfinite(cx) || !std::isfinite(cy)) {
    // A chord parallel to an axis makes a bisector slope infinite; the general
    // circumcentre handles it. Three points on one line have no arc: draw the chord.
    double d = 2 * (x1 * (y2 - y3) + x2 * (y3 - y1) + x3 * (y1 - y2));
    if (d == 0.0 || !std::isfinite(d)) {
      AddLine(list, pen, x1, y1, x3, y3);
      return;
    }
    // For (0,0), (2,0), (2,2), d is 8 and the sums are 0, 4 and 8, giving centre (1,1).
    double s1 = x1 * x1 + y1 * y1, s2 = x2 * x2 + y2 * y2, s3 = x3 * x3 + y3 * y3;
    cx = (s1 * (y2 - y3) + s2 * (y3 - y1) + s3 * (y1 - y2)) / d;
    cy = (s1 * (x3 - x2) + s2 * (x1 - x3) + s3 * (x2 - x1)) / d;
  }
  double r = std::sqrt((x1 - cx) * (x1 - cx) + (y1 - cy) * (y1 - cy));
  AddArc(list, pen, cx, cy, r, ArcAngle(x1 - cx, y1 - cy), ArcAngle(x3 - cx, y3 - cy));
}

void AddCircle(itemlist& list, int pen, double cx, double cy, double r) {
  pdwgitem* e = NewEntity(kCircle, pen);
  e->x1 = cx;
  e->y1 = cy;
  e->r = r;
  list.Append(e);
}

// The returned pointer lets the caller set further fields; the list still owns the entity.
pdwgitem* AddText(itemlist& list, const std::string& text, int pen, double x, double y,
                  double alignment, double height) {
  pdwgitem* e = NewEntity(kText, pen);
  e->x1 = x;
  e->y1 = y;
  e->r = height;
  e->a1 = alignment;
  e->text = text;
  list.Append(e);
  return e;
}

void AddArrow(itemlist& list, double tipX, double tipY, double tailX, double tailY, double size) {
  AddLine(list, kDimensionPen, tipX, tipY, tailX, tailY);
  double theta;
  if (tailX - tipX == 0.0) {
    // Theta points from tip to tail, so a tip above its tail gets three quarters of a turn,
    // straight down.
    theta = (tipY >= tailY) ? 4.712388980385 : 1.57079632;
  } else {
    theta = PolarAngle(tailX - tipX, tailY - tipY);
  }
  // These make the head exactly `size` long along the line and size/3 wide (tan a = 1/6).
  const double length = size / 0.986393923;
  const double alpha = 0.165148677;
  pdwgitem* e = NewEntity(kArrowhead, kDimensionPen);
  e->x1 = tipX;
  e->y1 = tipY;
  // With size 3, tip (0,0) and tail (10,0), the back corners fall at about (3, 0.5) and (3, -0.5).
  e->x2 = tipX + length * std::cos(theta + alpha);
  e->y2 = tipY + length * std::sin(theta + alpha);
  e->a1 = tipX + length * std::cos(theta - alpha);
  e->a2 = tipY + length * std::sin(theta - alpha);
  list.Append(e);
}

// Entities already in the chain keep their coordinates; only the factor and decimals change.
void SetUnits(itemlist& list, int units) {
  list.units = static_cast<std::uint8_t>(units == 0 ? 0 : 1);
  if (units == 0) {
    list.unitFactor = 1.0;
    list.decimals = {0, 2, 3};
  } else {
    list.unitFactor = 25.4;
    list.decimals = {0, 0, 1};
  }
}

}  // namespace pistra
