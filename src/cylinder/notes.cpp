// Leader notes below the side view and the part-number title under them. Row n of the notes
// is the line y = -halfH - n * DimRowGap; the rear notes (pivot and rear pilot) count their
// own rows.

#include <string>

#include "cylinder/context.h"
#include "cylinder/rout.h"
#include "data/readers.h"
#include "drawing/dims.h"
#include "drawing/itemlist.h"

namespace pistra {

// Matches exactly four characters, including the trailing space of "1/8 ", so a note starting "1/8
// " gives 0.44 inch. Shorter or unlisted text gives 0; callers scale the result by UnitFactor.
double PortSize(std::string_view noteText) {
  const std::string_view size = noteText.substr(0, 4);
  if (size == "#10-") return 0.19;
  if (size == "1/8 ") return 0.44;
  if (size == "1/4 ") return 0.57;
  if (size == "3/8 ") return 0.686;
  return 0;
}

void rout::DrawLeaderNotes() {
  const rlod& cyl = info();
  const double halfH = cyl.HeadHeight > cyl.CapHeight ? cyl.HeadHeight / 2 : cyl.CapHeight / 2;
  sv_.rowF = 1;
  sv_.rowR = 1;
  // The loop works on a copy because DimRearEnd still looks up note 7 in leaderList afterwards.
  std::string work = leaderList;
  std::string text;
  for (;;) {
    // Reset on each pass: a call that leaves 99 in place ends the loop.
    int number = 99;
    NextNote(work, number, text);
    if (number == 99) break;
    DrawNote(number, text, halfH);
  }
  // Leaves one row free above the title: after three notes rowF is 4, so the title stands in row
  // 5. The x midpoint needs leftX and rightX before PlaceEndViews moves them.
  ++sv_.rowF;
  AddText(out(), partNumber, kPrimaryPen, (leftX + rightX) / 2, -sv_.rowF * cyl.DimRowGap, 17,
          out().textHeight);
}

void rout::DrawNote(int number, const std::string& text, double halfH) {
  const rlod& cyl = info();
  const double u = cyl.UnitFactor;
  const std::string dia = kDiameterSign;
  struct Note {
    std::string text;
    double x0 = 0, y0 = 0, dia = 0;
    bool rear = false;  // takes its row from the rear counter
    bool catalogue = true;  // the catalogue's words; the program's own notes are in units
  };
  Note n;
  switch (number) {
    case 0:
      n = {text + ((optionFlags & kSidePorts) == kSidePorts ? " (Typ)" : ""), cyl.FrontPortX, 0,
           PortSize(text) * u};
      break;
    case 1:
      n = {text, sv_.rearX - cyl.RearPortX, 0, PortSize(text) * u};
      break;
    case 2:
      n = {text, cyl.HeadFace / 3, 0, cyl.NoseDiameter};
      break;
    case 3:
      n = {text, leftX + cyl.ThreadLength / 3, 0, cyl.RodDiameter};
      break;
    case 4: {
      const char* kind = cyl.PivotPin == -1 ? " Pivot Bushing"
                         : cyl.PivotPin > 0 ? " Pivot Pin"
                                            : " Hole";
      n = {FormatDecimals(3, cyl.PivotHoleDiameter) + dia + kind, sv_.rearX, 0,
           cyl.PivotHoleDiameter, true, false};
      break;
    }
    case 5:
      n = {text, sv_.rearX, 0, cyl.RearPilotDiameter, true};
      break;
    case 6:
      n = {FormatDecimals(3, cyl.WrenchFlats) + " Wrench Flats" +
               (PN(7) == '3' ? " (Both ends)" : ""),
           leftX + cyl.ThreadLength + (cyl.RodExtension - cyl.Extension1A) / 2, 0, cyl.WrenchFlats,
           false, false};
      break;
    case 7:  // the rear port note stands in the rear end view; keep its row free here
      ++sv_.rowF;
      return;
    case 8:
      n = {text, cyl.HeadMountOffset - cyl.NoseLength, -cyl.HeadMountSize, 0};
      break;
    case 9:
      n = {text + " Hex Rod", leftX + cyl.ThreadLength + cyl.RodExtension / 2, 0, cyl.RodDiameter};
      break;
    case 11:
      n = {text, cyl.FrontPortX, -halfH, 0};
      break;
    case 12:
      n = {FormatDecimals(3, cyl.VentDiameter) + dia + " Vent Hole",
           BodyLength() + cyl.CouplingX + cyl.CouplingLength + 0.021 * u + cyl.VentOffset, 0,
           cyl.VentDiameter, false, false};
      break;
    default:
      return;
  }
  const int row = n.rear ? sv_.rowR : sv_.rowF;
  const double dx = number == 4 ? cyl.DimRowGap / 2 : cyl.DimRowGap / 8;
  const double dy = -halfH - row * cyl.DimRowGap - n.y0;
  AddLeader(out(), 1, n.text, n.x0, n.y0, n.dia, dx, dy, n.catalogue);
  ++sv_.rowF;
  if (n.rear) ++sv_.rowR;
}

}  // namespace pistra
