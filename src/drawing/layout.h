#pragma once
// Texts as documents print them, and leader notes kept clear of each other and of the views.
//
// A drawing built for paper has its texts sized for the sheet, not for the drawing: on a
// sheet that holds the drawing at no standard scale the texts grow large beside the views, and
// notes placed for the screen's proportions run into each other (the side port's note into
// the rear port's, which leans towards it from the rear end view). Such a drawing has its
// leader notes moved down, row by row, until each is clear.

#include <utility>
#include <vector>

#include "drawing/itemlist.h"

namespace pistra {

// A box in drawing units.
struct TextBox {
  double left = 0, bottom = 0, right = 0, top = 0;
  bool Overlaps(const TextBox& o) const {
    return left < o.right && o.left < right && bottom < o.top && o.bottom < top;
  }
};

// The box a text's letters fill as documents print it: in Arial (or its metric-compatible
// stand-in) with the text's height as the font's size, placed by its alignment code as the
// renderer places it, from the descenders' foot to the capitals' top. A catalogue note is
// measured in the drawing's units, as printed.
TextBox PrintedTextBox(const itemlist& list, const pdwgitem& text);

// Every pair of texts whose printed boxes overlap, in chain order.
std::vector<std::pair<const pdwgitem*, const pdwgitem*>> OverlappingTexts(const itemlist& list);

// Lays a drawing's texts out clear of each other. A leader note whose text overlaps another
// text, crosses a line of the drawing or has its leader run through another text turns to
// the other side of its knee where that side is wholly clear and within the drawing's width,
// or else goes down by rows of three text heights (its arrow still on the feature it names)
// to the first clear row; one with no clear place within reach goes where it meets the
// fewest. The drawing's own texts under the notes (the part number) go down with them, or a
// row at a time while they meet a text; a dimension's value that overlaps another slides
// along its row away from its arrows. A drawing whose texts are clear is left as it is.
void ClearLeaderNotes(itemlist& list);

}  // namespace pistra
