// The catalogue's notes in a millimetre drawing's units: lengths converted, names kept.

#include "drawing/notetext.h"

#include <gtest/gtest.h>

namespace pistra {
namespace {

TEST(NoteText, LengthsBecomeMillimetresAndThreadsStay) {
  struct Case {
    const char* note;
    const char* mm;
  };
  const Case cases[] = {
      // The hollow rods' notes of the shipped catalogue.
      {"1/4-28 UNF - .100 Thru Hole", "1/4-28 UNF - 2.54 Thru Hole"},
      {"3/8-24 UNF - .150 Thru Hole", "3/8-24 UNF - 3.81 Thru Hole"},
      {"7/16-20 UNF - .175 Thru Hole", "7/16-20 UNF - 4.45 Thru Hole"},
      // Names: fractions, thread designations, counts, a metric thread's pitch.
      {"1/4 NPT (2)", "1/4 NPT (2)"},
      {"#10-32 UNF Rear Port", "#10-32 UNF Rear Port"},
      {"1-14 UNS", "1-14 UNS"},
      {"M5x0.8", "M5x0.8"},
      // Lengths in brackets, before a comma or a diameter sign; spaces kept as written.
      {"(.375) Bore, .5\xD8  Pin", "(9.53) Bore, 12.70\xD8  Pin"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.note);
    EXPECT_EQ(NoteInMillimetres(c.note), c.mm);
  }
}

// Only a catalogue note of a millimetre drawing changes; the program's own texts (dimension
// values, already in the drawing's units) and every text of an inch drawing stay.
TEST(NoteText, DocumentTextConvertsOnlyCatalogueNotesInMillimetres) {
  for (int units : {0, 1}) {
    SCOPED_TRACE(units);
    itemlist list;
    SetUnits(list, units);
    pdwgitem* note = AddText(list, "1/4-28 UNF - .100 Thru Hole", kDimensionPen, 0, 0, 16, 1);
    note->catalogueNote = true;
    pdwgitem* value = AddText(list, "25.4", kDimensionPen, 0, 0, 16, 1);
    EXPECT_EQ(DocumentText(list, *note),
              units == 0 ? "1/4-28 UNF - .100 Thru Hole" : "1/4-28 UNF - 2.54 Thru Hole");
    EXPECT_EQ(DocumentText(list, *value), "25.4");
    // The built text itself, which the minimal DXF writes, is never changed.
    EXPECT_EQ(note->text, "1/4-28 UNF - .100 Thru Hole");
  }
}

}  // namespace
}  // namespace pistra
