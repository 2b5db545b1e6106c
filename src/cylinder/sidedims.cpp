// Linear dimensions of the side view. Horizontal dimensions stand in rows above the view:
// row n is the line y = viewHeight / 2 + n * DimRowGap. The front and overall dimensions take
// consecutive rows; the rear ones have fixed rows 1 to 3.

#include "cylinder/context.h"
#include "cylinder/rout.h"
#include "drawing/dims.h"

namespace pistra {

namespace {

const std::string kNoSuffix;

}  // namespace

// Thread length, rod extension, head, stroke and front port, each in the next free row.
void rout::FrontDimensions() {
  const rlod& cyl = info();
  const auto row = [&](int n) { return viewHeight / 2 + n * cyl.DimRowGap; };
  if (cyl.RodExtension == 0) sv_.p1y = cyl.NoseDiameter / 2;
  AddHDim(out(), 1, kNoSuffix, sv_.p1x, sv_.p1y, sv_.p1x - cyl.ThreadLength, cyl.RodDiameter / 2,
          row(sv_.rowF++));
  if (cyl.RodExtension > 0) {
    const double yA = strokePos == 1 ? cyl.RodDiameter : cyl.NoseDiameter;
    AddHDim(out(), 1, kNoSuffix, sv_.p1x + cyl.RodExtension, yA / 2, sv_.p1x, sv_.p1y,
            row(sv_.rowF++));
  }
  double px = 0;
  double py = 0;
  HeadDimensions(px, py);
  if (strokePos == 1) {
    AddHDim(out(), 1, kNoSuffix, 0, cyl.NoseDiameter / 2, -sv_.s, cyl.RodDiameter / 2,
            row(sv_.rowF++));
  }
  const double yC = PN(6) == 'G' ? -cyl.HeadHeight / 2 - cyl.DimRowGap / 2 : 0;
  AddHDim(out(), 1, kNoSuffix, px, py, cyl.FrontPortX, yC, row(sv_.rowF++));
}

// The head is measured from its nose when it has one (positive nose length), from its
// mounting face when the nose is recessed (negative). Without a nose the front port is
// measured from the top corner of the head face, as with a recessed nose.
void rout::HeadDimensions(double& px, double& py) {
  const rlod& cyl = info();
  const auto row = [&](int n) { return viewHeight / 2 + n * cyl.DimRowGap; };
  const double verticalX = leftX - sv_.vcol * cyl.DimRowGap;
  px = 0;
  py = cyl.HeadHeight / 2;
  if (cyl.NoseLength > 0) {
    const double noseX = cyl.HeadFace - cyl.NoseLength;
    py = cyl.NoseDiameter / 2;
    AddHDim(out(), 1, kNoSuffix, noseX, cyl.NoseDiameter / 2, cyl.HeadFace, cyl.HeadHeight / 2,
            row(sv_.rowF++));
    AddVDim(out(), 2, kDiameterSign, noseX, -cyl.NoseDiameter / 2, noseX, cyl.NoseDiameter / 2,
            verticalX);
    AddHDim(out(), 1, kNoSuffix, 0, cyl.NoseDiameter / 2, cyl.HeadFace, cyl.HeadHeight / 2,
            row(sv_.rowF++));
  } else if (cyl.NoseLength < 0) {
    px = -cyl.NoseLength;
    const double yB = PN(7) == '6' ? -cyl.HeadMountSize / 2 - cyl.DimRowGap / 2 : cyl.HeadMountSize;
    AddHDim(out(), 1, kNoSuffix, px, cyl.HeadHeight / 2, cyl.HeadFace, cyl.NoseDiameter / 2,
            row(sv_.rowF++));
    AddHDim(out(), 1, kNoSuffix, px + cyl.HeadMountOffset, yB, px, cyl.HeadHeight / 2,
            row(sv_.rowF++));
    if (PN(7) == '5') {
      const double mountX = px + cyl.HeadMountOffset;
      AddVDim(out(), 1, kNoSuffix, mountX, cyl.HeadMountSize, mountX, -cyl.HeadMountSize,
              verticalX);
    }
  }
}

void rout::RearPilotDimensions() {
  const rlod& cyl = info();
  if (!(cyl.CapPilotDiameter > 0)) return;
  const double x = sv_.rearX;
  AddVDim(out(), 1, kNoSuffix, x, cyl.CapPilotDiameter / 2, x, -cyl.CapPilotDiameter / 2,
          x + cyl.DimRowGap);
  AddHDim(out(), 1, kNoSuffix, x - cyl.CapLength, cyl.CapHeight / 2, x, cyl.CapPilotDiameter / 2,
          viewHeight / 2 + 1 * cyl.DimRowGap);
  ++sv_.rowR;
}

void rout::RearPortAndPivotDimensions() {
  const rlod& cyl = info();
  const auto row = [&](int n) { return viewHeight / 2 + n * cyl.DimRowGap; };
  const double x = sv_.rearX;
  if (cyl.RearPortX > 0) {
    const double yD = PN(6) == 'G' ? -cyl.HeadHeight / 2 - cyl.DimRowGap / 2 : 0;
    AddHDim(out(), 1, kNoSuffix, x, sv_.p2y, x - cyl.RearPortX, yD, row(3));
    ++sv_.rowR;
  }
  if (cyl.PivotToCapFace > 0) {
    AddHDim(out(), 1, kNoSuffix, x - cyl.PivotToCapFace, cyl.CapHeight / 2, x, 0, row(2));
    AddHDim(out(), 1, kNoSuffix, x, 0, x + cyl.RearExtent, cyl.PivotBoss, row(1));
    sv_.rowR += 2;
  }
}

void rout::OverallLength() {
  const rlod& cyl = info();
  const auto row = [&](int n) { return viewHeight / 2 + n * cyl.DimRowGap; };
  if (PN(7) == '-') {
    AddHDim(out(), 2, kNoSuffix, sv_.p1x, sv_.p1y, BodyLength() + cyl.CouplingX, 0,
            row(sv_.rowF++));
  }
  AddHDim(out(), 2, kNoSuffix, sv_.p1x, sv_.p1y, sv_.p2x, sv_.p2y, row(sv_.rowF));
}

}  // namespace pistra
