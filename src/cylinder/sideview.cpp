// The side view: the cylinder seen from the side, rod end on the left, rear end on the right,
// with x = 0 at the head's front face and the cylinder axis on y = 0.

#include <algorithm>
#include <cmath>
#include <string>

#include "cylinder/context.h"
#include "cylinder/rout.h"
#include "data/errors.h"
#include "drawing/dims.h"
#include "drawing/itemlist.h"

namespace pistra {

namespace {

// Extra body length of the 2000 bore's single-acting and reverse-acting cylinders, by the
// stroke in inches.
double SpringAllowance(char actingType, double strokeInches) {
  struct Steps {
    double above3, above2, above1;
  };
  Steps steps{0, 0, 0};
  if (actingType == 'R') steps = {3.235, 1.235, 1.0};
  if (actingType == 'S') steps = {3.187, 1.25, 1.0};
  if (strokeInches > 3) return steps.above3;
  if (strokeInches > 2) return steps.above2;
  if (strokeInches > 1) return steps.above1;
  return 0;
}

}  // namespace

double rout::BodyLength() const {
  const rlod& cyl = info();
  const double u = cyl.UnitFactor;
  if (Chars(partNumber, 1, 4) == "2000") {
    return stroke + SpringAllowance(PN(5), stroke / u) * u;
  }
  if (cyl.StrokePitch == 0) {
    throw DataError("CYLINFO1.DAT", info().MainLine,
                    "record " + Chars(partNumber, 1, 7) + ": the stroke pitch is 0");
  }
  // Every started pitch of stroke costs a pitch length, less what the last pitch leaves out.
  const double q = stroke / cyl.StrokePitch;
  double result = std::ceil(q) * cyl.PitchLength;
  const double rest = stroke - std::floor(q) * cyl.StrokePitch;
  if (rest > 0) result -= cyl.StrokePitch - rest;
  return result;
}

double rout::OptionAllowance() const {
  const rlod& cyl = info();
  switch (optionFlags & (kBumpers | kMagnet)) {
    case kBumpers:
      return cyl.OptionLength1;
    case kMagnet:
      return cyl.OptionLength4;
    case kBumpers | kMagnet:
      return cyl.OptionLength5;
    default:
      return 0;
  }
}

double rout::SecondStroke() const {
  const std::string field = Chars(partNumber, 12, 3);
  const double inches = DecodeLength(field);
  if (inches < 0) {
    throw DataError("part number " + partNumber, 0,
                    "the mid position \"" + field + "\" is not a length code");
  }
  return inches * info().UnitFactor;
}

void rout::DrawSideView() {
  StartValues();
  if (info().FrontEndCode == "VOL") {
    VolumeChamberFront();
  } else {
    FrontRod();
    FrontDimensions();
    sv_.frontShape = "M1" + info().FrontEndCode;
    if ((optionFlags & kPortsRotated) == kPortsRotated && (PN(5) == 'D' || PN(5) == 'R')) {
      sv_.frontShape += "20";
    }
  }
  HeadAndCrimpRing();
  sv_.rearX = OptionAllowance() + BodyLength() + info().BaseLength - info().RodExtension +
              info().Extension1A;
  if (PN(7) == '-') MultipositionCoupling();
  RearEnd();
  Shape(sv_.rearShape, sv_.rearX, 0, 0, sv_.rearMirror);
  RearPilotDimensions();
  Pivot();
  RearPortAndPivotDimensions();
  RearCrimpRingVentAndTube();
  sv_.rowF = std::max(sv_.rowF, sv_.rowR);
  OverallLength();
  DrawLeaderNotes();
  sideOutline = {leftX, rightX, sv_.rearX, strokePos * sv_.s};
}

void rout::StartValues() {
  sv_ = SideView{};
  sv_.s = stroke;
  if (PN(7) == '-' && midStroke == 1) sv_.s = SecondStroke();
  sv_.rodX = -strokePos * sv_.s - info().Extension1A;
}

// A volume chamber has no rod: its front end is the rear outline turned round.
void rout::VolumeChamberFront() {
  rlod& cyl = info();
  sv_.frontShape = "M2" + cyl.RearEndCode;
  sv_.frontMirror = true;
  cyl.FrontTubeStart = cyl.RearTubeEnd;
  leftX = 0;
  sv_.p1x = 0;
  sv_.p1y = cyl.CapPilotDiameter / 2;
}

void rout::HeadAndCrimpRing() {
  const rlod& cyl = info();
  const double u = cyl.UnitFactor;
  Shape(sv_.frontShape, 0, 0, 0, sv_.frontMirror);
  Shape("CRMP" + boreLetter, cyl.FrontTubeStart - 0.021 * u, 0);
  sv_.tubeStart = cyl.FrontTubeStart - 0.021 * u + cyl.TubeInset;
}

// The multiposition cylinder is two bodies coupled back to back; the second one carries the
// mid position as its stroke.
void rout::MultipositionCoupling() {
  const rlod& cyl = info();
  const double u = cyl.UnitFactor;
  const double b = BodyLength();
  const double cX = b + cyl.CouplingX - cyl.CouplingBack;
  Shape("CRMP" + boreLetter, cX, 0, 0, true);
  Shape("M8" + boreLetter + "01", cX, 0);
  Shape("CRMP" + boreLetter, cX + cyl.CouplingBack + cyl.CouplingLength, 0);
  AddShaft(out(), kPrimaryPen, sv_.tubeStart, cX - cyl.TubeInset, 0, cyl.TubeDiameter, -1, -1);
  sv_.tubeStart = b + cyl.CouplingX + cyl.CouplingLength + cyl.TubeInset;
  AddCircle(out(), kHiddenPen, b + cyl.CouplingX + cyl.CouplingLength + 0.021 * u + cyl.VentOffset,
            0, cyl.VentDiameter / 2);
  sv_.rearX += SecondStroke();
}

void rout::RearEnd() {
  rlod& cyl = info();
  if (PN(7) == '3') {
    // Through rod: the rear end is a second head with the rod leaving it.
    sv_.p2x = sv_.rearX - (strokePos - 1) * stroke;
    sv_.p2y = cyl.RodDiameter / 2;
    cyl.RearTubeEnd = cyl.FrontTubeStart;
    sv_.rearX -= cyl.RodExtension;
    sv_.rearShape = "M1" + cyl.FrontEndCode;
    sv_.rearMirror = true;
    RearRod();
    return;
  }
  if (cyl.ClevisWidth > 0) {
    sv_.p2y = 0;
  } else if (cyl.CapPilotDiameter > 0) {
    sv_.p2y = cyl.CapPilotDiameter / 2;
  } else {
    sv_.p2y = cyl.CapHeight / 2;
  }
  sv_.p2x = sv_.rearX;
  sv_.rearShape = "M2" + cyl.RearEndCode;
  if ((optionFlags & kPortsRotated) == kPortsRotated && (PN(5) == 'D' || PN(5) == 'S')) {
    sv_.rearShape += "20";
  }
  sv_.rearMirror = false;
  rightX = sv_.rearX + cyl.RearExtent;
}

void rout::Pivot() {
  const rlod& cyl = info();
  const double x = sv_.rearX;
  if (PN(6) == 'G') {
    if (cyl.PivotPin > 0) Shape("pin" + boreLetter, x, 0, 90);
    return;
  }
  if (cyl.PivotPin == -1) {  // pivot bushing
    AddCircle(out(), kPrimaryPen, x, 0, cyl.PivotBoss / 2);
  } else if (cyl.PivotPin > 0) {
    AddCircle(out(), kPrimaryPen, x, 0, cyl.PivotHoleDiameter / 2 - 0.015 * cyl.UnitFactor);
  }
}

void rout::RearCrimpRingVentAndTube() {
  const rlod& cyl = info();
  const double u = cyl.UnitFactor;
  const double tubeEnd = sv_.rearX - cyl.RearTubeEnd;
  Shape("CRMP" + boreLetter, tubeEnd + 0.021 * u, 0, 0, true);
  if (PN(7) != '-' && cyl.VentDiameter > 0) {
    const double vx =
        cyl.VentOffset > 0 ? cyl.FrontTubeStart + cyl.VentOffset : tubeEnd + cyl.VentOffset;
    AddCircle(out(), kPrimaryPen, vx, 0, cyl.VentDiameter / 2);
  }
  AddShaft(out(), kPrimaryPen, sv_.tubeStart, tubeEnd + 0.021 * u - cyl.TubeInset, 0,
           cyl.TubeDiameter, -1, -1);
}

}  // namespace pistra
