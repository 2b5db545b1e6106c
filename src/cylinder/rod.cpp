// The piston rod of the side view at the chosen stroke position, and the second rod of a
// through-rod cylinder.

#include "cylinder/context.h"
#include "cylinder/rout.h"
#include "drawing/dims.h"
#include "drawing/itemlist.h"
#include "trim/trmlist.h"

namespace pistra {

void rout::FrontRod() {
  const rlod& cyl = info();
  const double u = cyl.UnitFactor;
  const double rd = cyl.RodDiameter;
  // The thread grows by the thread extension where the shape's thread begins; the shoulder
  // stays where it is.
  Shape(cyl.RodEndCode + boreLetter + "rthd", sv_.rodX, 0, 0, false,
        (cyl.ThreadLength - cyl.Extension2A) * 0.75 / u, cyl.Extension2A / u);
  leftX = sv_.rodX - cyl.RodExtension - cyl.ThreadLength + cyl.Extension1A;
  sv_.vcol = 3;
  if (PN(5) != 'N') {
    AddVDim(out(), 2, std::string(kDiameterSign) + " Rod", leftX, rd / 2, leftX, -rd / 2,
            leftX - 1.5 * cyl.DimRowGap);
  } else {
    sv_.vcol = 2;
  }
  const double shaftEnd = sv_.rodX + cyl.RodShapeLength;
  sv_.p1x = -cyl.RodExtension - strokePos * sv_.s;
  sv_.p1y = rd / 2;
  if (shaftEnd > 0) {
    // The shape's own plain rod reaches into the head: clear the first inch behind its face.
    TrimQuad(ctx.TrimList, out(), 0, rd, 0, -rd, 1 * u, -rd, 1 * u, rd);
    return;
  }
  AddShaft(out(), kPrimaryPen, 0, shaftEnd, 0, rd, -1, -1);
  if (PN(5) == 'N') {
    AddShaft(out(), kPrimaryPen, 0, shaftEnd, 0, rd / 2, -1, -1);
  } else if (cyl.WrenchFlats == 0) {
    AddLine(out(), kPrimaryPen, sv_.p1x, rd / 2, sv_.p1x, -rd / 2);
  }
}

// The rear rod is out when the front rod is in.
void rout::RearRod() {
  const rlod& cyl = info();
  const double u = cyl.UnitFactor;
  const double rd = cyl.RodDiameter;
  const double rearX = sv_.rearX;
  const double rRodX = rearX - (strokePos - 1) * stroke;
  Shape(cyl.RodEndCode + boreLetter + "rthd", rRodX, 0, 0, true);
  const double rShaftEnd = rRodX - cyl.RodShapeLength;
  rightX = rRodX + cyl.ThreadLength + cyl.RodExtension;
  if (rShaftEnd < rearX) {
    TrimQuad(ctx.TrimList, out(), rearX, 1 * u, rearX, -1 * u, rearX - 0.125 * u, -1 * u,
             rearX - 0.125 * u, 1 * u);
    return;
  }
  AddShaft(out(), kPrimaryPen, rearX, rShaftEnd, 0, rd, -1, -1);
  if (cyl.WrenchFlats == 0) AddLine(out(), kPrimaryPen, rShaftEnd, rd / 2, rShaftEnd, -rd / 2);
}

}  // namespace pistra
