#pragma once
// Notes in the drawing's units. The catalogue writes its notes in inches ("1/4-28 UNF - .100
// Thru Hole"); a millimetre drawing shown to people (pictures, PDF, datasheet, CAD DXF) gives
// each length of such a note in millimetres. The minimal DXF keeps the note as written.
//
// The rule that tells a length from a name: a word of a note (between spaces) that is a
// decimal number of inches, digits with a point (.100, 0.25, 1.500), perhaps in brackets or
// followed by a comma or a diameter sign, is a length. Fractions and thread
// designations (1/4-28 UNF, 1/4 NPT, #10-32 UNF, 7/16-20) carry no point and stay as they
// are: they are names, not lengths. Today's catalogue notes carry no other decimals, so
// inch drawings show every note exactly as before.

#include <string>
#include <string_view>

#include "drawing/itemlist.h"

namespace pistra {

// The note with each of its lengths in millimetres (two decimals, MillimetresText's rule).
std::string NoteInMillimetres(std::string_view note);

// A text entity as documents show it: a catalogue note in the drawing's units, any other
// text as built.
std::string DocumentText(const itemlist& list, const pdwgitem& e);

}  // namespace pistra
