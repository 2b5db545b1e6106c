#pragma once
// Looking into a built drawing: entities by kind and pen, points within a small tolerance.

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "drawing/itemlist.h"

namespace pistra::test {

inline constexpr double kTolerance = 1e-9;

inline bool Near(double a, double b) {
  return std::fabs(a - b) <= kTolerance;
}

inline std::vector<const pdwgitem*> Entities(const itemlist& list, char kind, int pen = -1) {
  std::vector<const pdwgitem*> found;
  for (const pdwgitem& e : list) {
    if (e.kind == kind && (pen < 0 || e.pen == pen)) found.push_back(&e);
  }
  return found;
}

inline bool HasLine(const itemlist& list, int pen, double x1, double y1, double x2, double y2) {
  for (const pdwgitem* e : Entities(list, kLine, pen)) {
    if (Near(e->x1, x1) && Near(e->y1, y1) && Near(e->x2, x2) && Near(e->y2, y2)) return true;
  }
  return false;
}

inline bool HasArrowTip(const itemlist& list, double x, double y) {
  for (const pdwgitem* e : Entities(list, kArrowhead)) {
    if (Near(e->x1, x) && Near(e->y1, y)) return true;
  }
  return false;
}

inline const pdwgitem* FindText(const itemlist& list, const std::string& text) {
  for (const pdwgitem* e : Entities(list, kText)) {
    if (e->text == text) return e;
  }
  return nullptr;
}

// The texts of one pen in drawing order.
inline std::vector<std::string> Texts(const itemlist& list, int pen) {
  std::vector<std::string> texts;
  for (const pdwgitem* e : Entities(list, kText, pen))
    texts.push_back(e->text);
  return texts;
}

// A linear dimension as its two arrow tips and its value text show it: a vertical one
// measures y1..y2 on the line x = at, a horizontal one x1..x2 on the line y = at.
struct DimRow {
  const char* name;
  bool vertical;
  double first, second, at;
  const char* text;
};

inline void ExpectDimension(const itemlist& list, const DimRow& row) {
  SCOPED_TRACE(row.name);
  if (row.vertical) {
    EXPECT_TRUE(HasArrowTip(list, row.at, row.first));
    EXPECT_TRUE(HasArrowTip(list, row.at, row.second));
  } else {
    EXPECT_TRUE(HasArrowTip(list, row.first, row.at));
    EXPECT_TRUE(HasArrowTip(list, row.second, row.at));
  }
  EXPECT_NE(FindText(list, row.text), nullptr) << row.text;
}

// A leader note: its text, anchor and alignment (16 reads rightward, 18 leftward).
struct NoteRow {
  const char* text;
  double x, y;
  int alignment;
};

inline void ExpectNote(const itemlist& list, const NoteRow& row) {
  SCOPED_TRACE(row.text);
  const pdwgitem* t = FindText(list, row.text);
  ASSERT_NE(t, nullptr);
  EXPECT_NEAR(t->x1, row.x, kTolerance);
  EXPECT_NEAR(t->y1, row.y, kTolerance);
  EXPECT_EQ(t->a1, row.alignment);
  EXPECT_EQ(t->pen, kDimensionPen);
}

}  // namespace pistra::test
