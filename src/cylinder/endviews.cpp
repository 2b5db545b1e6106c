// Dimensions of the two end views. A horizontal dimension of an end view stands in row n
// above it: y = yc + viewHeight / 2 + n * DimRowGap.

#include <string>

#include "cylinder/context.h"
#include "cylinder/rout.h"
#include "data/readers.h"
#include "drawing/dims.h"

namespace pistra {

namespace {

const std::string kNone;
const std::string kDia = kDiameterSign;

}  // namespace

// Only a head with a recessed nose (a mounting face in front) is dimensioned from the front.
void rout::DimFrontEnd(double xc, double yc) {
  const rlod& cyl = info();
  if (!(cyl.NoseLength < 0)) return;
  const double u = cyl.UnitFactor;
  const double gap = cyl.DimRowGap;
  const auto row = [&](int n) { return yc + viewHeight / 2 + n * gap; };
  const double nd = cyl.NoseDiameter / 2;
  const double hh = cyl.HeadHeight / 2;
  AddHDim(out(), 1, kDia, xc - nd, yc, xc + nd, yc, row(1));
  AddHDim(out(), 1, " SQ", xc - hh, yc + hh, xc + hh, yc + hh, row(2));
  if (PN(7) != '6') return;
  // Trunnion: the span between the pins beside the view, the pin (always 1/2") below it.
  const double hm = cyl.HeadMountSize / 2;
  AddVDim(out(), 1, kNone, xc + 0.25 * u, yc + hm, xc + 0.25 * u, yc - hm, xc + hh + gap);
  const double below = yc - viewHeight / 2;
  AddHDim(out(), 2, kDia, xc - 0.25 * u, below, xc + 0.25 * u, below, below - gap);
}

// A cushioned cylinder (second mount letter 'G') has its pivot turned a quarter turn: its
// dimensions become vertical ones left of the view.
void rout::DimRearEnd(double xc, double yc) {
  const rlod& cyl = info();
  const double gap = cyl.DimRowGap;
  const auto rowY = [&](int n) { return yc + viewHeight / 2 + n * gap; };
  int row = 1;
  const bool turned = PN(6) == 'G';
  const double sideX = xc - viewHeight / 2;
  if (cyl.ClevisWidth > 0) {
    const double cw = cyl.ClevisWidth / 2;
    if (!turned) {
      AddHDim(out(), 1, kNone, xc - cw, yc + cyl.PivotBoss, xc + cw, yc + cyl.PivotBoss, rowY(1));
      row = 2;
    } else {
      AddVDim(out(), 1, kNone, xc - cyl.PivotBoss, yc + cw, xc - cyl.PivotBoss, yc - cw,
              sideX - gap);
    }
  }
  if (cyl.PivotPin > 0) {
    Shape("pin" + boreLetter, xc, yc, turned ? 90 : 0);
    const double pin = cyl.PivotPin / 2;
    const double hole = cyl.PivotHoleDiameter / 2;
    if (!turned) {
      AddHDim(out(), 1, kNone, xc - pin, yc + hole, xc + pin, yc + hole, rowY(row));
      ++row;
    } else {
      AddVDim(out(), 1, kNone, xc - hole, yc - pin, xc - hole, yc + pin, sideX - 2 * gap);
    }
  }
  const double ch = cyl.CapHeight / 2;
  if (cyl.NoseLength > 0 || cyl.HeadMountSize > 0 || PN(5) == 'V') {
    AddHDim(out(), 1, kDia, xc - ch, yc, xc + ch, yc, rowY(row));
  }
  // The front block and trunnion mounts show their head's size in the front view.
  const std::string mount = Chars(partNumber, 5, 3);
  const bool blockOrTrunnion =
      !mount.empty() && std::string("D05~D06").find(mount) != std::string::npos;
  if (cyl.HeadHeight > cyl.CapHeight && !blockOrTrunnion) {
    ++row;
    const double hh = cyl.HeadHeight / 2;
    AddHDim(out(), 1, kDia, xc - hh, yc, xc + hh, yc, rowY(row));
  }
  if ((optionFlags & kSidePorts) == kSidePorts) return;
  const std::string port = NoteByNumber(7, leaderList);
  if (port.empty()) return;
  AddLeader(out(), 1, port, xc, yc, PortSize(port) * cyl.UnitFactor, -gap / 8, -ch - gap, true);
}

}  // namespace pistra
