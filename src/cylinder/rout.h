#pragma once
// The cylinder drawing state: what one build of a cylinder drawing knows about the part
// number, the stroke position and the layout, and the steps that draw the side view and the
// two end views. One instance (CylRout) lives in the Context; every build overwrites it.

#include <cstdint>
#include <string>
#include <string_view>

#include "partnum/partnum.h"

namespace pistra {

struct Context;
struct tcyl;
class itemlist;
struct rlod;

class rout {
 public:
  // `optionCodes` are the lines of optcdes.dat, kept for every later build.
  rout(Context& ctx, OptionCodes codes);

  Context& ctx;              // ItemList, CylInfo, TrimList and the data folder
  itemlist* list = nullptr;  // the drawing built into (the context's ItemList)
  std::string partNumber;
  std::int8_t strokePos = 0;   // 0 rod retracted, 1 rod out
  std::uint8_t midStroke = 0;  // with strokePos 1: 1 mid stroke, 0 full stroke
  double stroke = 0;           // drawing units
  double leftX = 0;            // front end of the side view, then the front end view
  double rightX = 0;           // rear end of the side view, then the rear end view
  double viewHeight = 0;       // height that the first dimension row stands above
  std::string boreLetter;
  std::string leaderList;  // "number,text,number,text,..." from LEADERS1.DAT
  std::int32_t optionFlags = 0;
  OptionCodes optionCodes;

  // End-view outline names composed by the last BuildCylinder.
  std::string frontViewShape;
  std::string rearViewShape;

  // Where the last side view put its ends, its rear reference and its front rod, kept after
  // the end views move leftX and rightX, so a solid model can stand where the drawing does.
  struct SideOutline {
    double leftX = 0;     // rod tip (0 for a volume chamber)
    double rightX = 0;    // rear end: pivot tongue, cap face or rear rod tip
    double rearX = 0;     // rear reference: pivot centre, cap face or rear head face
    double rodShift = 0;  // how far the front rod is drawn out: strokePos times the stroke shown
  };
  SideOutline sideOutline;

  // The whole cylinder drawing, from the request's part number.
  void BuildCylinder(const tcyl& request);
  // Side view with its rod, dimensions, leader notes and title; sets leftX and rightX.
  void DrawSideView();
  // The body length that the stroke adds.
  double BodyLength() const;
  // The body length that bumpers and magnet add.
  double OptionAllowance() const;
  // Mid position of a multiposition part number (characters 12 to 14), drawing units.
  // Raises DataError when those characters are not a length code.
  double SecondStroke() const;
  void DimFrontEnd(double xc, double yc);
  void DimRearEnd(double xc, double yc);

 private:
  // Working values of one DrawSideView, shared by its steps.
  struct SideView {
    double s = 0;     // effective stroke of the rod position
    double rodX = 0;  // insertion x of the front rod-end shape
    std::string frontShape;
    bool frontMirror = false;
    int rowF = 1;             // next front/overall row; then the leader row
    int rowR = 1;             // next rear row; then the rear leader row
    int vcol = 3;             // head verticals stand vcol row gaps left of leftX
    double p1x = 0, p1y = 0;  // left end of the overall length
    double p2x = 0, p2y = 0;  // right end of the overall length
    double tubeStart = 0;
    double rearX = 0;
    std::string rearShape;
    bool rearMirror = false;
  };
  SideView sv_;

  rlod& info() const;
  itemlist& out() const { return *list; }
  char PN(int n) const { return pistra::PN(partNumber, n); }
  void Shape(std::string_view name, double x, double y, double angleDeg = 0, bool mirrored = false,
             double stretchFrom = 0, double stretchBy = 0);

  // Build driver steps.
  void ReadStroke();
  void ComposeViewShapes();
  void SetScaleAndText();
  void CheckDrawable();
  void PlaceEndViews();

  // Side view steps, in drawing order.
  void StartValues();
  void VolumeChamberFront();
  void FrontRod();
  void FrontDimensions();
  void HeadDimensions(double& px, double& py);
  void HeadAndCrimpRing();
  void MultipositionCoupling();
  void RearEnd();
  void RearRod();
  void RearPilotDimensions();
  void Pivot();
  void RearPortAndPivotDimensions();
  void RearCrimpRingVentAndTube();
  void OverallLength();
  void DrawLeaderNotes();
  void DrawNote(int number, const std::string& text, double halfH);
};

// Diameter of a port from the first four characters of its note, in inches.
double PortSize(std::string_view noteText);

}  // namespace pistra
