#include "drawing/layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "drawing/cadfont.h"
#include "drawing/dims.h"

namespace pistra {
namespace {

// Inches, text 0.1 high, as the cylinder drawings use.
itemlist& Annotated(itemlist& list, double th = 0.1) {
  SetUnits(list, 0);
  list.textHeight = th;
  list.charWidth = 0.5;
  return list;
}

std::vector<const pdwgitem*> Texts(const itemlist& list) {
  std::vector<const pdwgitem*> texts;
  for (const pdwgitem& e : list)
    if (e.kind == kText) texts.push_back(&e);
  return texts;
}

// Every coordinate of every entity, to tell whether anything moved.
std::vector<double> Coordinates(const itemlist& list) {
  std::vector<double> all;
  for (const pdwgitem& e : list)
    all.insert(all.end(), {e.x1, e.y1, e.x2, e.y2, e.r, e.a1, e.a2});
  return all;
}

TEST(PrintedTextBox, PlacedByAlignmentInTheFontsWidths) {
  itemlist list;
  Annotated(list);
  const double width = CadTextWidth("#10-32 UNF", 0.1 * 1409 / 2048);
  struct Case {
    double alignment, left, baseline;
  };
  // Left, centre and right middle, centre bottom and centre top: the renderer's codes.
  const double line = 0.1 * (1854 + 434) / 2048.0, ascent = 0.1 * 1854 / 2048;
  const Case cases[] = {{16, 1, 2 + line / 2 - ascent},
                        {17, 1 - width / 2, 2 + line / 2 - ascent},
                        {18, 1 - width, 2 + line / 2 - ascent},
                        {33, 1 - width / 2, 2 + line - ascent},
                        {1, 1 - width / 2, 2 - ascent}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alignment);
    const pdwgitem* t = AddText(list, "#10-32 UNF", kDimensionPen, 1, 2, c.alignment, 0.1);
    const TextBox box = PrintedTextBox(list, *t);
    EXPECT_NEAR(box.left, c.left, 1e-12);
    EXPECT_NEAR(box.right - box.left, width, 1e-12);
    // From the descenders' foot to the capitals' top.
    EXPECT_NEAR(box.bottom, c.baseline - 0.1 * 434 / 2048, 1e-12);
    EXPECT_NEAR(box.top, c.baseline + 0.1 * 1409 / 2048, 1e-12);
  }
  // A catalogue note is measured as a millimetre drawing prints it.
  itemlist mm;
  Annotated(mm, 2.54);
  SetUnits(mm, 1);
  pdwgitem* note = AddText(mm, "1/4-28 UNF - .100 Thru Hole", kDimensionPen, 0, 0, 16, 2.54);
  note->catalogueNote = true;
  const TextBox box = PrintedTextBox(mm, *note);
  EXPECT_NEAR(box.right - box.left, CadTextWidth("1/4-28 UNF - 2.54 Thru Hole", 2.54 * 1409 / 2048),
              1e-9);
}

// Two ports side by side: the side port's note leans right in row 1 below the side view, the
// rear port's leans left from the end view at the same height, and at this text height they
// meet. A body outline above them, a thread's note in row 2 whose leader passes left of the
// side port's, and a title under the notes.
void TwoPortNotes(itemlist& list, double th) {
  Annotated(list, th);
  AddLine(list, kPrimaryPen, 0, 0.3, 3, 0.3);
  AddLine(list, kPrimaryPen, 0, -0.3, 3, -0.3);
  AddCircle(list, kPrimaryPen, 4, 0, 0.3);
  AddLeader(list, 1, "5/16-32 UNEF", 2.2, 0.3, 0, 3 * th / 8, -0.6 - 6 * th, true);
  AddLeader(list, 1, "#10-32 UNF", 2.5, 0, 0.19, 3 * th / 8, -0.3 - 3 * th, true);
  AddLeader(list, 1, "#10-32 UNF Rear Port", 4, 0, 0.19, -3 * th / 8, -0.3 - 3 * th, true);
  AddText(list, "0313D01-01A", kPrimaryPen, 2, -0.3 - 9 * th, 17, th);
}

TEST(ClearLeaderNotes, NotesThatMeetAreMovedApartTheirArrowsOnTheirFeature) {
  itemlist list;
  TwoPortNotes(list, 0.1);
  AddCircle(list, kPrimaryPen, 6.5, 0, 0.3);  // a view further right: room within the width
  ASSERT_FALSE(OverlappingTexts(list).empty());
  ClearLeaderNotes(list);
  EXPECT_TRUE(OverlappingTexts(list).empty());
  // Each leader's arrow still ends on its port's outline and points at its centre; the
  // shoulder and the text follow the knee.
  const struct {
    double x, y, r;
  } ports[] = {{2.2, 0.3, 0}, {2.5, 0, 0.095}, {4, 0, 0.095}};
  std::vector<const pdwgitem*> chain;
  for (const pdwgitem& e : list)
    chain.push_back(&e);
  int leader = 0;
  for (std::size_t i = 3; i < chain.size(); ++i) {
    const pdwgitem& text = *chain[i];
    if (text.kind != kText || !text.leader.set) continue;
    const pdwgitem& shaft = *chain[i - 3];
    const pdwgitem& head = *chain[i - 2];
    const pdwgitem& shoulder = *chain[i - 1];
    SCOPED_TRACE(text.text);
    const auto port = ports[leader++];
    EXPECT_NEAR(std::hypot(shaft.x1 - port.x, shaft.y1 - port.y), port.r, 1e-9);
    const double cross = (shaft.x1 - port.x) * (shaft.y2 - port.y) -
                         (shaft.y1 - port.y) * (shaft.x2 - port.x);
    EXPECT_NEAR(cross, 0, 1e-9);
    EXPECT_EQ(head.x1, shaft.x1);
    EXPECT_EQ(head.y1, shaft.y1);
    EXPECT_EQ(shoulder.x1, shaft.x2);
    EXPECT_EQ(shoulder.y1, shaft.y2);
    EXPECT_EQ(shoulder.y2, shaft.y2);
    EXPECT_NEAR(std::abs(text.x1 - shaft.x2), 2 * 0.1, 1e-12);
    EXPECT_EQ(text.y1, shaft.y2);
    EXPECT_EQ(text.a1, text.x1 > shaft.x2 ? 16 : 18);
  }
  EXPECT_EQ(leader, 3);
  // The rear port's note turned away from the side view's, into the free room right of it
  // (the side port's had the thread's leader on its left); the others stay.
  const std::vector<const pdwgitem*> texts = Texts(list);
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[2]->a1, 16);
  EXPECT_GT(texts[2]->x1, 4);
  EXPECT_EQ(texts[1]->a1, 16);
  EXPECT_EQ(texts[1]->y1, -0.3 - 3 * 0.1);
  // No text crosses the views.
  for (const pdwgitem* t : texts) {
    const TextBox box = PrintedTextBox(list, *t);
    EXPECT_TRUE(box.top < -0.3 || box.bottom > 0.3) << t->text;
  }
}

TEST(ClearLeaderNotes, ANoteWithNoRoomInTheDrawingsWidthGoesDownTheTitleUnderTheNotes) {
  itemlist list;
  TwoPortNotes(list, 0.1);
  // The drawing ends at the end view: turned, the rear port's note would run out past the
  // drawing's width into what a page sets beside it.
  ClearLeaderNotes(list);
  EXPECT_TRUE(OverlappingTexts(list).empty());
  const std::vector<const pdwgitem*> texts = Texts(list);
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[2]->a1, 18);
  const double lowestNote = std::min({texts[0]->y1, texts[1]->y1, texts[2]->y1});
  EXPECT_LT(std::min(texts[1]->y1, texts[2]->y1), -0.3 - 3 * 0.1);  // a port's note went down
  EXPECT_LT(texts[3]->y1, lowestNote);  // and the part number with it, under the notes
}

TEST(ClearLeaderNotes, ADrawingWhoseTextsAreClearStaysAsItIs) {
  for (const double th : {0.02, 0.05}) {
    SCOPED_TRACE(th);
    itemlist list;
    TwoPortNotes(list, th);
    AddHDim(list, 1, "", 0, 0.3, 3, 0.3, 0.3 + 3 * th);
    ASSERT_TRUE(OverlappingTexts(list).empty());
    const std::vector<double> before = Coordinates(list);
    ClearLeaderNotes(list);
    EXPECT_EQ(Coordinates(list), before);
  }
}

TEST(ClearLeaderNotes, AValueBesideItsArrowsSlidesOutwardsClearOfAnother) {
  itemlist list;
  Annotated(list, 0.1);
  // Two narrow dimensions in one row, each value set right of its arrows: the first one's
  // value runs over the second's.
  AddHDim(list, 1, " SQ", 0, 0, 0.1, 0, 0.5);
  AddHDim(list, 1, "", 0.2, 0, 0.3, 0, 0.5);
  ASSERT_EQ(OverlappingTexts(list).size(), 1u);
  const std::vector<const pdwgitem*> before = Texts(list);
  const double x0 = before[0]->x1, x1 = before[1]->x1;
  ClearLeaderNotes(list);
  EXPECT_TRUE(OverlappingTexts(list).empty());
  const std::vector<const pdwgitem*> texts = Texts(list);
  EXPECT_GT(texts[0]->x1, x0);  // outwards, away from its arrows, past the other
  EXPECT_EQ(texts[0]->y1, 0.5);
  EXPECT_EQ(texts[1]->x1, x1);
}

}  // namespace
}  // namespace pistra
