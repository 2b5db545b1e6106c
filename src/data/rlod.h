#pragma once
// The dimension record of one cylinder: tube, rod, rod end, head, cap, mounting features,
// ports, vent hole and the lengths that options add, read from CYLINFO1.DAT (main, H, C and
// D records) plus the nut of NUT.DAT. After a full load every length is in drawing units.
// A value of 0 means the feature is absent; a negative option length means the option is
// not available for this cylinder.

#include <string>

namespace pistra {

struct rlod {
  std::string FrontEndCode;      // head outline; its part after the first '-' keys the H record
  std::string RearEndCode;       // cap outline; its part after the first '-' keys the C record
  std::string RodEndCode;        // prefix of the rod-thread shape name
  double FrontTubeStart = 0;     // H 7: front crimp position
  double RearTubeEnd = 0;        // C 10: rear crimp position, forward from the rear reference
  double TubeDiameter = 0;       // main 1
  double TubeInset = 0;          // main 2
  double ThreadLength = 0;       // main 3
  double RodExtension = 0;       // main 4
  double WrenchFlats = 0;        // main 5
  double RodDiameter = 0;        // main 6
  double VentOffset = 0;         // main 7: > 0 from the front crimp, else from the rear crimp
  double VentDiameter = 0;       // main 8
  double PivotPin = 0;           // main 9: > 0 pin length, 0 plain hole, -1 pivot bushing
  double MainValue10 = 0;        // main 10
  double PitchLength = 0;        // main 11: body length per started stroke pitch
  double StrokePitch = 0;        // main 12
  double MainValue13 = 0;        // main 13
  double OptionLength1 = 0;      // main 14: bumpers
  double OptionLength4 = 0;      // main 15: magnet
  double OptionLength5 = 0;      // main 16: bumpers and magnet
  double MainValue17 = 0;        // main 17
  double MainValue18 = 0;        // main 18
  double BaseLength = 0;         // main 19: body length at zero stroke, rod extension included
  double HeadHeight = 0;         // H 1
  double NoseDiameter = 0;       // H 2
  double NoseLength = 0;         // H 3: its sign selects how the head is dimensioned
  double HeadFace = 0;           // H 4
  double HeadMountOffset = 0;    // H 5
  double HeadMountSize = 0;      // H 6
  double FrontPortX = 0;         // H 8
  double RodShapeLength = 0;     // main 20: plain rod inside the rod-end shape
  double CouplingX = 0;          // D 1
  double CouplingBack = 0;       // D 2
  double CouplingLength = 0;     // D 3
  double CapHeight = 0;          // C 1
  double RearPilotDiameter = 0;  // C 2
  double CapValue3 = 0;          // C 3
  double CapLength = 0;          // C 4
  double ClevisWidth = 0;        // C 5
  double CapPilotDiameter = 0;   // C 6
  double PivotToCapFace = 0;     // C 7
  double PivotHoleDiameter = 0;  // C 8
  double PivotBoss = 0;          // C 9
  double RearPortX = 0;          // C 11
  double RearExtent = 0;         // C 12
  double Extension1A = 0;        // rod extension of the part number, drawing units
  double Extension2A = 0;        // thread extension of the part number, drawing units
  double NutAcrossFlats = 0;     // NUT.DAT 1
  double NutThickness = 0;       // NUT.DAT 2
  double NutThreadDiameter = 0;  // NUT.DAT 4: hidden circle of the end view
  double NutBoreDiameter = 0;    // NUT.DAT 3: primary circle of the end view
  std::string NutKey;            // compared with the key given to LoadNut; never assigned
  std::string NutText;           // rest of the nut's key line: its thread note
  double DimRowGap = 0;          // spacing of dimension rows: three text heights
  double UnitFactor = 1.0;       // copy of the drawing's unit factor
  int MainLine = 0;              // CYLINFO1.DAT line of the main values, for messages
};

}  // namespace pistra
