// The cylinder as an assembly of parts, one builder per segment, each fed from the record
// values and the side view's positions that draw it. The body: head with its nose or block,
// trunnion pins, tube (two of them and the coupling on a multiposition cylinder), cap with
// its rear nose or pivot tongue, or the rear head of a through rod; the pivot hole is cut
// through the tongue and the rod's bore into the head; the ports the leader notes name are
// drilled at the thread's tap size. The rod, a part of its own so that it can be moved along
// the axis: its threaded end (both ends on a through rod), hollow where the rod note says so.
// The pivot pin where the drawing shows one.

#include <BRepAdaptor_Surface.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <gp_Trsf.hxx>
#include <gp_Lin.hxx>
#include <gp_Cylinder.hxx>
#include <TopoDS_Iterator.hxx>
#include <Precision.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom2d_Line.hxx>
#include <ElSLib.hxx>
#include <BRep_Tool.hxx>
#include <BRep_Builder.hxx>
#include <BRepTools.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <gp.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <Bnd_Box.hxx>
#include <GC_MakeArcOfCircle.hxx>
#include <gp_Circ.hxx>
#include <gp_Pln.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "cylinder/context.h"
#include "cylinder/rout.h"
#include "data/readers.h"
#include "drawing/itemlist.h"
#include "drawing/notetext.h"
#include "drawing/shapes.h"
#include "model/solid.h"
#include "partnum/offered.h"
#include "partnum/partnum.h"

namespace pistra {

namespace {

// The tube's rolled end: the side view places each crimp ring this far (in inches) inside
// the head's or cap's tube position.
constexpr double kCrimpLip = 0.021;
// The side view draws the trunnion pins half an inch across whatever the record holds.
constexpr double kTrunnionPinDiameter = 0.5;
constexpr double kTiny = 1e-9;
// What a port's drill leaves of the wall to the rod's bore or the rear port (inches).
constexpr double kPortWall = 0.03;
// The rod runs in its bore in the head with this much clearance on the diameter (inches).
constexpr double kRodClearance = 0.01;
// The side view draws the pivot pin this much (inches) inside the hole's radius.
constexpr double kPinInset = 0.015;

template <class T>
void Append(std::vector<T>& all, const std::vector<T>& more) {
  all.insert(all.end(), more.begin(), more.end());
}

// The tap drill of a port's thread, in inches, from the start of its note as the drawing
// sizes its circle: the drill the thread is tapped in, and the plain hole the model shows.
// 0 for a note that names no port thread.
double TapDrill(std::string_view note) {
  const std::string_view size = note.substr(0, 4);
  if (size == "#10-") return 0.159;   // #21 drill for #10-32
  if (size == "1/8 ") return 0.339;   // R drill for 1/8 NPT
  if (size == "1/4 ") return 0.4375;  // 7/16 for 1/4 NPT
  if (size == "3/8 ") return 0.5781;  // 37/64 for 3/8 NPT
  return 0;
}

// How deep a port's drill goes, in inches, from the start of its note: as deep as the
// fitting's thread reaches when it is made up (a pipe thread's effective length, ASME B1.20.1
// L2; eight threads of #10-32) and two threads more for the tap's lead. 0 for a note that
// names no port thread.
double PortDepth(std::string_view note) {
  const std::string_view size = note.substr(0, 4);
  if (size == "#10-") return 0.25 + 2.0 / 32;
  if (size == "1/8 ") return 0.2639 + 2.0 / 27;
  if (size == "1/4 ") return 0.4018 + 2.0 / 18;
  if (size == "3/8 ") return 0.4078 + 2.0 / 18;
  return 0;
}

// The round spot face a port's fitting seats on, its diameter in inches from the start of the
// port's note: the thread's major diameter and 1/8 in more (#10-32 0.315, 1/8 NPT 0.530,
// 1/4 NPT 0.665, 3/8 NPT 0.800 in). A common fitting's hex bears on it whole (7/16, 9/16 and
// 11/16 in across flats for 1/8, 1/4 and 3/8 NPT: 0.51, 0.65 and 0.79 across the corners), as
// does the sealing washer of a #10-32 fitting, about 5/16 in across. 0 for a note that names
// no port thread.
double SpotFace(std::string_view note) {
  const std::string_view size = note.substr(0, 4);
  constexpr double kMargin = 0.125;
  if (size == "#10-") return 0.190 + kMargin;
  if (size == "1/8 ") return 0.405 + kMargin;
  if (size == "1/4 ") return 0.540 + kMargin;
  if (size == "3/8 ") return 0.675 + kMargin;
  return 0;
}
// How deep the round spot face is sunk (inches): a sixty-fourth, as deep as a spot facing
// cutter goes to leave a clean seat; and how much of the face it is sunk in stays round it.
constexpr double kSpotFaceDepth = 1.0 / 64;
constexpr double kSpotFaceRim = 0.02;

// The diameter of the hollow rod's bore from the rod note's ".100 Thru Hole", drawing units;
// 0 for a solid rod.
double HollowBore(const std::string& rodNote, double u) {
  const std::size_t at = rodNote.find(" Thru Hole");
  if (at == std::string::npos) return 0;
  std::size_t from = at;
  while (from > 0 && (std::isdigit(static_cast<unsigned char>(rodNote[from - 1])) ||
                      rodNote[from - 1] == '.')) {
    --from;
  }
  if (from == at) return 0;
  return std::atof(rodNote.substr(from, at - from).c_str()) * u;
}

// The name of the hollow rod's bore, as the rod note words it: ".100 Thru Hole" of
// "1/4-28 UNF - .100 Thru Hole", on a millimetre model its length in millimetres as the
// millimetre drawing gives the note ("2.54 Thru Hole"). Empty for a solid rod.
std::string HollowBoreName(const std::string& rodNote, bool millimetres) {
  const std::string note = millimetres ? NoteInMillimetres(rodNote) : rodNote;
  const std::size_t at = note.find(" Thru Hole");
  if (at == std::string::npos || at == 0) return {};
  const std::size_t blank = note.rfind(' ', at - 1);
  return note.substr(blank == std::string::npos ? 0 : blank + 1);
}

// What the builders read: the record as the build left it and where the side view stood.
struct Layout {
  const rlod& cyl;
  double u = 1.0;
  char acting = ' ';   // PN(5)
  char variant = ' ';  // PN(6): 'G' cushioned, its pivot turned a quarter turn
  char style = ' ';    // PN(7): '3' through rod, '5' front block, '6' trunnion, '-' multiposition
  rout::SideOutline side;
  double threadDiameter = 0;
  double hollowBore = 0;  // the hollow rod's through hole, 0 for a solid rod
  // The wrench flats from the rod's thread shoulder toward the head, as the rod-end shape
  // draws them; both 0 where the drawing shows none.
  double flatsFrom = 0, flatsTo = 0;
  // The front block's tapped mounting holes: their tap drill and depth, 0 where the drawing
  // shows none.
  double blockHoleDrill = 0, blockHoleDepth = 0;
  double bodyLength = 0;
  std::string leaders;  // the part's leader notes, which name its ports
  int options = 0;      // the part number's option bits
  // Where the head's full section ends and the tube begins; where the tube ends at the cap.
  double headRear = 0;
  double capFront = 0;
  // The radius to which each end of a tube is rolled over where it is crimped onto a head,
  // cap or coupling; 0 where the side view draws no crimp ring.
  double crimpRoll = 0;
  // The cushion adjustment screw's hole in the head's underside, as the side view draws it
  // where the note points: its diameter and how high above the axis it reaches; 0 where the
  // drawing shows none.
  double cushionDrill = 0, cushionTop = 0;
  // The simplified model: what MakeLayout read of ports, flats, the hollow rod's bore and
  // rolled ends left out (see Simplified).
  bool simple = false;
  // The rod as it stands with the rod in, whatever the stroke drawn: its tip, its rear end (a
  // through rod's rear tip, else where it ends inside the body, deep enough to stay there at
  // full stroke), and how far the drawing has it out, which the assembly's placement of the
  // rod adds. The rod is the same solid at every stroke.
  double rodTip = 0, rodEnd = 0, rodShift = 0;
  // The chamfer the rod-end outline draws at the thread's tip: how far along the axis and how
  // far in it takes the corner; both 0 where it draws none.
  double tipChamferX = 0, tipChamferR = 0;
  // The nose thread's chamfer, 45 degrees down to the circle the front end view draws just
  // inside the nose (the thread's root); 0 where it draws none.
  double noseChamfer = 0;
  // What the rod note calls the hollow rod's bore, in the model's unit.
  std::string hollowBoreName = {};
};

// The rod-end thread's outer diameter is where the rod-end outline of the shape library
// draws it: the widest horizontal primary line left of the shoulder. Without that shape the
// thread is modelled at the rod's own diameter.
double ThreadDiameter(const rlod& cyl, const itemlist& rodEnd) {
  const double shoulder = -(cyl.RodExtension - cyl.Extension1A);
  const double eps = 1e-6 * cyl.UnitFactor;
  double radius = 0;
  for (const pdwgitem& e : rodEnd) {
    const bool horizontal = e.kind == kLine && std::fabs(e.y1 - e.y2) < eps;
    if (!horizontal || BasePen(e.pen) != kPrimaryPen) continue;
    if (std::max(e.x1, e.x2) > shoulder + eps) continue;
    radius = std::max(radius, std::fabs(e.y1));
  }
  return radius > 0 ? 2 * radius : cyl.RodDiameter;
}

// The chamfer at the thread's tip, where the rod-end outline draws it: a primary line from the
// thread's outside down to the tip's face, the shape's leftmost point. How far along the axis
// and how far in it goes; both 0 where the outline draws none.
std::pair<double, double> TipChamfer(double threadDiameter, const itemlist& rodEnd) {
  double tip = 0;
  for (const pdwgitem& e : rodEnd) {
    if (e.kind == kLine && BasePen(e.pen) == kPrimaryPen) tip = std::min({tip, e.x1, e.x2});
  }
  const double radius = threadDiameter / 2, eps = 1e-5 * rodEnd.unitFactor;
  for (const pdwgitem& e : rodEnd) {
    if (e.kind != kLine || BasePen(e.pen) != kPrimaryPen) continue;
    for (const auto& [x0, y0, x1, y1] :
         {std::array{e.x1, e.y1, e.x2, e.y2}, std::array{e.x2, e.y2, e.x1, e.y1}}) {
      // From the thread's outside, above the axis, to a point of the tip's face.
      if (std::fabs(y0 - radius) > eps || std::fabs(x1 - tip) > eps || x0 <= x1 + eps) continue;
      if (y1 <= 0 || y1 >= y0 - eps) continue;
      return {x0 - x1, y0 - y1};
    }
  }
  return {0, 0};
}

// Where the rod-end shape draws the wrench flats: its outline steps in from the rod to the
// flats' half width (the record's across-flats size) and out again, as the side view shows
// flats facing up and down. Measured from the thread's shoulder toward the head.
std::pair<double, double> WrenchFlats(const rlod& cyl, const itemlist& rodEnd) {
  if (cyl.WrenchFlats <= 0 || cyl.WrenchFlats >= cyl.RodDiameter) return {0, 0};
  const double shoulder = -(cyl.RodExtension - cyl.Extension1A);
  const double eps = 1e-6 * cyl.UnitFactor;
  double from = 0, to = 0;
  bool found = false;
  for (const pdwgitem& e : rodEnd) {
    const bool horizontal = e.kind == kLine && std::fabs(e.y1 - e.y2) < eps;
    if (!horizontal || BasePen(e.pen) != kPrimaryPen) continue;
    if (std::fabs(std::fabs(e.y1) - cyl.WrenchFlats / 2) > eps) continue;
    const double x0 = std::min(e.x1, e.x2) - shoulder, x1 = std::max(e.x1, e.x2) - shoulder;
    if (x0 < -eps) continue;  // the thread's minor diameter may match; the flats lie past it
    from = found ? std::min(from, x0) : x0;
    to = found ? std::max(to, x1) : x1;
    found = true;
  }
  return found && to - from > eps ? std::make_pair(from, to) : std::make_pair(0.0, 0.0);
}

// The crimp ring the side view draws at each end of a tube: the tube's end rolled over, a
// quarter circle from the tube's outside down to the face it is crimped onto. Its radius,
// where the ring's shape draws that quarter circle on the tube's outside; 0 where it draws
// none.
double CrimpRoll(const Context& ctx, const rout& r) {
  const rlod& cyl = ctx.CylInfo;
  itemlist ring;
  DrawAtOrigin(ctx, ring, "CRMP" + r.boreLetter, cyl.UnitFactor);
  const double eps = 1e-6 * cyl.UnitFactor, tube = cyl.TubeDiameter / 2;
  for (const pdwgitem& e : ring) {
    if (e.kind != kArc || BasePen(e.pen) != kPrimaryPen || e.r <= eps) continue;
    if (std::fabs(std::fabs(e.y1) + e.r - tube) < eps && e.r < tube / 2) return e.r;
  }
  return 0;
}

// A length of a turned part at one radius.
struct Turned {
  double x0 = 0, x1 = 0, radius = 0;
};

// A chamfer at an end of a turned length: how far along the axis and how far in it takes the
// corner; none when both are 0.
struct Chamfer {
  double along = 0, in = 0;
};

// The turned part of `steps` between `from` and `to`, bored through at `bore` (0: solid), its
// outer corner at either end chamfered where asked.
TopoDS_Shape TurnedLength(const std::vector<Turned>& steps, double from, double to, double bore,
                          Chamfer atFrom = {}, Chamfer atTo = {}) {
  std::vector<std::array<double, 2>> profile{{from, bore}};
  for (const Turned& s : steps) {
    const double a = std::max(s.x0, from), b = std::min(s.x1, to);
    if (b - a < kTiny) continue;
    const bool first = std::fabs(a - from) < kTiny, last = std::fabs(b - to) < kTiny;
    const bool chamferA = first && atFrom.in > 0 && atFrom.in < s.radius - bore &&
                          atFrom.along > 0 && atFrom.along < (b - a) / 2;
    const bool chamferB = last && atTo.in > 0 && atTo.in < s.radius - bore && atTo.along > 0 &&
                          atTo.along < (b - a) / 2;
    if (chamferA) {
      profile.push_back({a, s.radius - atFrom.in});
      profile.push_back({a + atFrom.along, s.radius});
    } else {
      profile.push_back({a, s.radius});
    }
    if (chamferB) {
      profile.push_back({b - atTo.along, s.radius});
      profile.push_back({b, s.radius - atTo.in});
    } else {
      profile.push_back({b, s.radius});
    }
  }
  profile.push_back({to, bore});
  return Revolved(profile);
}

// The rod's length across its wrench flats, from `x0` to `x1`: the rod's round with two
// flats facing up and down, `acrossFlats` apart, bored through at `bore` (0: solid).
TopoDS_Shape FlatsLength(double x0, double x1, double radius, double acrossFlats, double bore) {
  const double h = acrossFlats / 2, w = std::sqrt(radius * radius - h * h);
  const gp_Pnt upperFront(x0, h, w), upperBack(x0, h, -w);
  const gp_Pnt lowerBack(x0, -h, -w), lowerFront(x0, -h, w);
  const auto arc = [](const gp_Pnt& a, const gp_Pnt& through, const gp_Pnt& b) {
    return BRepBuilderAPI_MakeEdge(GC_MakeArcOfCircle(a, through, b).Value()).Edge();
  };
  BRepBuilderAPI_MakeWire outline;
  outline.Add(BRepBuilderAPI_MakeEdge(upperFront, upperBack).Edge());
  outline.Add(arc(upperBack, gp_Pnt(x0, 0, -radius), lowerBack));
  outline.Add(BRepBuilderAPI_MakeEdge(lowerBack, lowerFront).Edge());
  outline.Add(arc(lowerFront, gp_Pnt(x0, 0, radius), upperFront));
  const gp_Ax2 end(gp_Pnt(x0, 0, 0), gp_Dir(1, 0, 0));
  BRepBuilderAPI_MakeFace section(gp_Pln(end.Location(), end.Direction()), outline.Wire());
  if (bore > 0) {
    const TopoDS_Edge circle = BRepBuilderAPI_MakeEdge(gp_Circ(end, bore)).Edge();
    section.Add(TopoDS::Wire(BRepBuilderAPI_MakeWire(circle).Wire().Reversed()));
  }
  return BRepPrimAPI_MakePrism(section.Face(), gp_Vec(x1 - x0, 0, 0)).Shape();
}

// Where a turned length meets a length across the flats at `x`, what the flats leave of the
// round's end: the segments of the circle above and below them.
std::vector<TopoDS_Face> FlatsShoulders(double x, double radius, double acrossFlats) {
  const double h = acrossFlats / 2, w = std::sqrt(radius * radius - h * h);
  std::vector<TopoDS_Face> faces;
  for (const double side : {1.0, -1.0}) {
    const gp_Pnt front(x, side * h, w), back(x, side * h, -w), crown(x, side * radius, 0);
    BRepBuilderAPI_MakeWire outline;
    outline.Add(BRepBuilderAPI_MakeEdge(GC_MakeArcOfCircle(front, crown, back).Value()).Edge());
    outline.Add(BRepBuilderAPI_MakeEdge(back, front).Edge());
    faces.push_back(BRepBuilderAPI_MakeFace(gp_Pln(crown, gp::DX()), outline.Wire()).Face());
  }
  return faces;
}

bool IsEndAt(const TopoDS_Face& face, const std::vector<double>& xs, double tolerance) {
  const BRepAdaptor_Surface surface(face, false);
  if (surface.GetType() != GeomAbs_Plane) return false;
  const gp_Pln plane = surface.Plane();
  if (!plane.Axis().Direction().IsParallel(gp::DX(), 1e-9)) return false;
  return std::any_of(xs.begin(), xs.end(), [&](double x) {
    return std::fabs(plane.Location().X() - x) < tolerance;
  });
}

// Lengths of the rod that meet end to end put together face by face: all their faces but
// the ends where they meet (at `meetings` along the axis), and there `shoulders`, what the
// wider end leaves around the narrower. Joining the solids instead makes the kernel split
// each meeting end by the other, several times the work. Null if the faces do not close into
// one solid.
TopoDS_Shape SewnLengths(const std::vector<TopoDS_Shape>& lengths,
                         const std::vector<double>& meetings,
                         const std::vector<TopoDS_Face>& shoulders, double unit) {
  const double tolerance = 1e-6 * unit;
  BRepBuilderAPI_Sewing sewing(tolerance);
  for (const TopoDS_Shape& length : lengths) {
    for (TopExp_Explorer e(length, TopAbs_FACE); e.More(); e.Next()) {
      if (!IsEndAt(TopoDS::Face(e.Current()), meetings, tolerance)) sewing.Add(e.Current());
    }
  }
  for (const TopoDS_Face& shoulder : shoulders)
    sewing.Add(shoulder);
  return SewnSolid(sewing);
}

// The point at `radius` from the axis at `x`, `degrees` round from toward the viewer (+z)
// to up (+y).
gp_Pnt Round(double x, double radius, double degrees) {
  const double a = degrees * M_PI / 180.0;
  return gp_Pnt(x, radius * std::sin(a), radius * std::cos(a));
}

// The section at `x` of a hexagon rod (non-rotating cylinders) with its corners up and down,
// as the end view draws it: across corners the rod diameter of the record.
TopoDS_Wire Hexagon(double x, double acrossCorners) {
  BRepBuilderAPI_MakePolygon hexagon;
  for (int corner = 0; corner < 6; ++corner)
    hexagon.Add(Round(x, acrossCorners / 2, 90.0 + 60.0 * corner));
  hexagon.Close();
  return hexagon.Wire();
}

TopoDS_Shape HexRod(double x0, double x1, double acrossCorners) {
  if (x1 - x0 < kTiny || acrossCorners < kTiny) return {};
  const TopoDS_Face section = BRepBuilderAPI_MakeFace(Hexagon(x0, acrossCorners)).Face();
  return BRepPrimAPI_MakePrism(section, gp_Vec(x1 - x0, 0, 0)).Shape();
}

// Where a round end of `diameter` meets a hexagon rod (its corners up and down, across them
// `acrossCorners`) at `x`: what the hexagon's end leaves around the round. A round as wide as
// the hexagon across its flats (within `tolerance`: the records round the size across
// corners) touches each flat at its middle and leaves the six corners; a narrower one leaves
// the hexagon with a round hole. Empty where the round is wider.
std::vector<TopoDS_Face> HexShoulders(double x, double acrossCorners, double diameter,
                                      double tolerance) {
  const double corner = acrossCorners / 2, flat = corner * std::sqrt(3.0) / 2;
  const double r = diameter / 2;
  if (r > flat + tolerance) return {};
  const gp_Pln end(gp_Pnt(x, 0, 0), gp::DX());
  if (r < flat - tolerance) {
    BRepBuilderAPI_MakeFace face(end, Hexagon(x, acrossCorners));
    const gp_Circ round(gp_Ax2(gp_Pnt(x, 0, 0), gp::DX()), r);
    const TopoDS_Edge hole = BRepBuilderAPI_MakeEdge(round);
    face.Add(TopoDS::Wire(BRepBuilderAPI_MakeWire(hole).Wire().Reversed()));
    return {face.Face()};
  }
  std::vector<TopoDS_Face> corners;
  for (int i = 0; i < 6; ++i) {
    const double c = 90.0 + 60.0 * i;
    const gp_Pnt before = Round(x, flat, c - 30.0), tip = Round(x, corner, c);
    const gp_Pnt after = Round(x, flat, c + 30.0);
    BRepBuilderAPI_MakeWire outline;
    outline.Add(BRepBuilderAPI_MakeEdge(before, tip).Edge());
    outline.Add(BRepBuilderAPI_MakeEdge(tip, after).Edge());
    outline.Add(
        BRepBuilderAPI_MakeEdge(GC_MakeArcOfCircle(after, Round(x, flat, c), before).Value()).Edge());
    corners.push_back(BRepBuilderAPI_MakeFace(end, outline.Wire()).Face());
  }
  return corners;
}

// The rod, with the rod in, from its tip to a stroke behind the middle of the head, or on a
// through rod from tip to tip: the threaded end of the rod-end thread's diameter, then the
// rod. A round rod is one turned
// profile; a hexagon rod is its prism with the round threaded ends.
TopoDS_Shape Rod(const Layout& l) {
  const rlod& c = l.cyl;
  if (c.FrontEndCode == "VOL" || c.RodDiameter <= 0) return {};
  const bool through = l.style == '3';
  const double tip = l.rodTip;
  const double shoulder = tip + c.ThreadLength;
  const double end = l.rodEnd;
  const double rearShoulder = through ? end - c.ThreadLength : end;
  if (l.acting == 'N') {
    const Chamfer chamfer{l.tipChamferX, l.tipChamferR};
    const double thread = l.threadDiameter / 2;
    const std::vector<TopoDS_Shape> lengths{
        TurnedLength({{tip, shoulder, thread}}, tip, shoulder, 0, chamfer),
        HexRod(shoulder, rearShoulder, c.RodDiameter),
        through ? TurnedLength({{rearShoulder, end, thread}}, rearShoulder, end, 0, {}, chamfer)
                : TopoDS_Shape()};
    std::vector<double> meetings;
    std::vector<TopoDS_Face> shoulders;
    for (const auto& [round, x] : {std::pair{lengths[0], shoulder}, {lengths[2], rearShoulder}}) {
      if (round.IsNull()) continue;
      meetings.push_back(x);
      Append(shoulders, HexShoulders(x, c.RodDiameter, l.threadDiameter, 1e-6 * l.u));
    }
    TopoDS_Shape sewn;
    if (!lengths[1].IsNull() && !shoulders.empty()) {
      sewn = SewnLengths(lengths, meetings, shoulders, l.u);
    }
    return sewn.IsNull() ? Fuse(lengths, "rod") : sewn;
  }
  const double thread = l.threadDiameter / 2, rod = c.RodDiameter / 2;
  // A hollow rod is the same profile turned about its bore.
  const double bore = l.hollowBore < l.threadDiameter ? l.hollowBore / 2 : 0;
  const std::vector<Turned> steps{{tip, shoulder, thread},
                                  {shoulder, rearShoulder, rod},
                                  {rearShoulder, end, through ? thread : rod}};
  // A thread as wide as the rod (#5-40 on a 1/8 rod) ends where the drawing ends it: the round
  // face is split there, so that the thread's face can be named.
  std::vector<double> threadEnds;
  if (std::fabs(thread - rod) < kTiny) {
    threadEnds.push_back(shoulder);
    if (through) threadEnds.push_back(rearShoulder);
  }
  std::vector<double> meetings;
  // A turned length, the thread's tip chamfered where it has one (both tips of a through rod).
  const Chamfer chamfer{l.tipChamferX, l.tipChamferR};
  const auto length = [&](double from, double to) {
    return TurnedLength(steps, from, to, bore, std::fabs(from - tip) < kTiny ? chamfer : Chamfer{},
                        through && std::fabs(to - end) < kTiny ? chamfer : Chamfer{});
  };
  // The turned lengths from `from` to `to`, split at the thread's ends between them.
  const auto turned = [&](double from, double to, std::vector<TopoDS_Shape>& into) {
    for (const double x : threadEnds) {
      if (x <= from + kTiny || x >= to - kTiny) continue;
      into.push_back(length(from, x));
      meetings.push_back(x);
      from = x;
    }
    into.push_back(length(from, to));
  };
  if (l.flatsTo <= l.flatsFrom) {
    if (threadEnds.empty()) return length(tip, end);
    std::vector<TopoDS_Shape> lengths;
    turned(tip, end, lengths);
    const TopoDS_Shape sewn = SewnLengths(lengths, meetings, {}, l.u);
    return sewn.IsNull() ? Join(lengths, "rod") : sewn;
  }
  // The flats, at both ends of a through rod, each end's as far from its own shoulder: the
  // turned lengths between them and the lengths across the flats, joined where they touch.
  std::vector<std::pair<double, double>> flats{{shoulder + l.flatsFrom, shoulder + l.flatsTo}};
  if (through) flats.push_back({rearShoulder - l.flatsTo, rearShoulder - l.flatsFrom});
  std::vector<TopoDS_Shape> lengths;
  double from = tip;
  for (const auto& [x0, x1] : flats) {
    turned(from, x0, lengths);
    lengths.push_back(FlatsLength(x0, x1, rod, c.WrenchFlats, bore));
    from = x1;
  }
  turned(from, end, lengths);
  std::vector<TopoDS_Face> shoulders;
  for (const auto& [x0, x1] : flats) {
    for (const double x : {x0, x1}) {
      meetings.push_back(x);
      Append(shoulders, FlatsShoulders(x, rod, c.WrenchFlats));
    }
  }
  const TopoDS_Shape sewn = SewnLengths(lengths, meetings, shoulders, l.u);
  return sewn.IsNull() ? Join(lengths, "rod") : sewn;
}

// The front block's tapped mounting holes the note "Tapped (4)" points at: four, at the
// block's mount position along the axis and its mount size above and below the axis, drilled
// into both sides of the block. The side view draws each end-on as a circle of its tap drill
// (inside the thread's hidden circle); the front end view draws their depth in hidden lines
// from the block's sides. Both 0 where either view shows none.
std::pair<double, double> BlockHoles(const Context& ctx, const rout& r) {
  const rlod& c = ctx.CylInfo;
  if (c.NoseLength >= 0 || c.HeadMountSize <= 0) return {0, 0};
  const double x = c.HeadMountOffset - c.NoseLength, y = c.HeadMountSize;
  const double eps = 1e-6 * c.UnitFactor;
  double drill = 0;
  for (const pdwgitem& e : ctx.ItemList) {
    const bool centred = std::fabs(e.x1 - x) < eps && std::fabs(std::fabs(e.y1) - y) < eps;
    if (e.kind == kCircle && BasePen(e.pen) == kPrimaryPen && centred) drill = 2 * e.r;
  }
  if (drill <= 0 || drill / 2 >= y) return {0, 0};
  itemlist frontView;
  DrawAtOrigin(ctx, frontView, r.frontViewShape, c.UnitFactor);
  const double half = c.HeadHeight / 2;
  double depth = 0;
  for (const pdwgitem& e : frontView) {
    const bool horizontal = e.kind == kLine && std::fabs(e.y1 - e.y2) < eps;
    if (!horizontal || BasePen(e.pen) != kHiddenPen) continue;
    if (std::fabs(std::fabs(e.y1) - y) > 2 * drill) continue;  // beside the hole's axis
    const double outer = std::max(std::fabs(e.x1), std::fabs(e.x2));
    if (std::fabs(outer - half) > eps) continue;  // from the block's side
    depth = std::max(depth, std::fabs(e.x1 - e.x2));
  }
  if (depth <= 0 || depth >= half) return {0, 0};
  return {drill, depth};
}

// The holes of BlockHoles, each from outside the block's side to its depth.
std::vector<TopoDS_Shape> BlockHoleCutters(const Layout& l) {
  const rlod& c = l.cyl;
  if (l.blockHoleDrill <= 0) return {};
  const double x = c.HeadMountOffset - c.NoseLength, half = c.HeadHeight / 2;
  const double inner = half - l.blockHoleDepth, outer = half + l.u;
  std::vector<TopoDS_Shape> holes;
  for (const double y : {-c.HeadMountSize, c.HeadMountSize}) {
    holes.push_back(Bar(gp_Pnt(x, y, 0), 2, l.blockHoleDrill, inner, outer));
    holes.push_back(Bar(gp_Pnt(x, y, 0), 2, l.blockHoleDrill, -outer, -inner));
  }
  return holes;
}

// The rod's threaded ends, as the faces the STEP file names after the rod note's thread
// ("7/16-20 UNF thread"): a CAD program shows a cosmetic thread there, and a designer finds
// the thread's size without the drawing. The faces turned at the thread's diameter from the
// tip to the shoulder (at both ends of a through rod).
std::vector<NamedFace> ThreadFaces(const Layout& l, const TopoDS_Shape& rod) {
  const rlod& c = l.cyl;
  const std::string name = ThreadName(NoteByNumber(3, l.leaders));
  if (rod.IsNull() || name.empty() || l.threadDiameter <= 0) return {};
  const double tip = l.rodTip, shoulder = tip + c.ThreadLength;
  const double end = l.style == '3' ? l.rodEnd : tip;
  const double rearShoulder = end - c.ThreadLength;
  const double eps = 1e-6 * l.u;
  std::vector<NamedFace> faces;
  for (TopExp_Explorer e(rod, TopAbs_FACE); e.More(); e.Next()) {
    const TopoDS_Face face = TopoDS::Face(e.Current());
    const BRepAdaptor_Surface surface(face);
    if (surface.GetType() != GeomAbs_Cylinder) continue;
    if (std::fabs(surface.Cylinder().Radius() - l.threadDiameter / 2) > eps) continue;
    Bnd_Box box;
    BRepBndLib::AddOptimal(face, box, false, false);
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    const bool front = x0 > tip - eps && x1 < shoulder + eps;
    const bool rear = l.style == '3' && x0 > rearShoulder - eps && x1 < end + eps;
    if (front || rear) faces.push_back({name, face});
  }
  return faces;
}

// The hollow rod's bore, named after the rod note's words for it, so that a designer reads
// its size in the model's unit: the round faces at its radius from tip to tip.
std::vector<NamedFace> HollowBoreFaces(const Layout& l, const TopoDS_Shape& rod) {
  std::vector<NamedFace> faces;
  if (l.hollowBore <= 0 || l.hollowBore >= l.threadDiameter) return faces;  // as Rod bores it
  NameRoundFaces(rod, gp_Ax1(gp::Origin(), gp::DX()), l.hollowBore / 2, l.rodTip, l.rodEnd,
                 l.hollowBoreName, 1e-6 * l.u, faces);
  return faces;
}

// The rod's bore, as deep into the body as the rod reaches with the rod in, a little wider
// than the rod.
TopoDS_Shape RodBore(const Layout& l) {
  const rlod& c = l.cyl;
  if (c.FrontEndCode == "VOL" || c.RodDiameter <= 0) return {};
  const double diameter = c.RodDiameter + kRodClearance * l.u;
  const double before = std::min(0.0, l.rodTip) - c.HeadHeight;
  const double end = l.style == '3' ? l.rodEnd + c.HeadHeight : l.rodEnd;
  return RoundSection(before, end, diameter);
}

// The pivot pin the drawing shows across the tongue: its length from the record, its
// diameter the one its note labels, which is the hole's, each end chamfered as the side view
// draws it end-on (the circle kPinInset inside the hole's radius).
TopoDS_Shape PivotPin(const Layout& l) {
  const rlod& c = l.cyl;
  if (c.ClevisWidth <= 0 || c.PivotHoleDiameter <= 0 || c.PivotPin <= 0) return {};
  const double half = c.PivotPin / 2, radius = c.PivotHoleDiameter / 2;
  const double chamfer = std::min(kPinInset * l.u, std::min(radius, half) / 2);
  const TopoDS_Shape turned = Revolved({{-half, 0},
                                        {-half, radius - chamfer},
                                        {-half + chamfer, radius},
                                        {half - chamfer, radius},
                                        {half, radius - chamfer},
                                        {half, 0}});
  // Turned about x, then stood across the tongue: toward the viewer, or up and down.
  gp_Trsf across;
  if (l.variant == 'G') {
    across.SetRotation(gp::OZ(), M_PI / 2);
  } else {
    across.SetRotation(gp::OY(), -M_PI / 2);
  }
  gp_Trsf toPivot;
  toPivot.SetTranslation(gp_Vec(l.side.rearX, 0, 0));
  return BRepBuilderAPI_Transform(turned, toPivot * across, true).Shape();
}

// Head: a threaded nose and the round body, or a pilot and the square block; a volume
// chamber's front is its cap turned round, which the record gives as a round head.
std::vector<TopoDS_Shape> Head(const Layout& l) {
  const rlod& c = l.cyl;
  if (c.NoseLength < 0) {
    const double pilotEnd = -c.NoseLength;
    const TopoDS_Shape pilot = RoundSection(0, pilotEnd, c.NoseDiameter);
    const double half = c.HeadHeight / 2;
    const TopoDS_Shape block = Box(gp_Pnt(pilotEnd, -half, -half), gp_Pnt(l.headRear, half, half));
    return {pilot, block};
  }
  const TopoDS_Shape nose =
      c.NoseLength > 0 ? RoundSection(0, c.HeadFace, c.NoseDiameter) : TopoDS_Shape();
  const TopoDS_Shape body = RoundSection(c.HeadFace, l.headRear, c.HeadHeight);
  return {nose, body};
}

// Trunnion pins stand up and down out of the block, as far as the mount size reaches.
TopoDS_Shape TrunnionPins(const Layout& l) {
  if (l.style != '6' || l.cyl.NoseLength >= 0) return {};
  const double x = -l.cyl.NoseLength + l.cyl.HeadMountOffset;
  const double reach = l.cyl.HeadMountSize / 2;
  return Bar(gp_Pnt(x, 0, 0), 1, kTrunnionPinDiameter * l.u, -reach, reach);
}

// The outside of a tube from x0 to x1 into a turned outline: at each end the quarter circle
// of its rolled end, where it has one and the tube is long enough for both.
void AddTubeOutline(std::vector<OutlinePoint>& outline, double x0, double x1, double radius,
                    double roll) {
  if (roll <= 0 || roll >= radius || x1 - x0 <= 2 * roll) {
    outline.push_back({x0, radius});
    outline.push_back({x1, radius});
    return;
  }
  const double in = roll * (1 - M_SQRT1_2);  // the quarter circle's middle, from its corner
  outline.push_back({x0, radius - roll});
  outline.push_back({x0 + in, radius - in, true});
  outline.push_back({x0 + roll, radius});
  outline.push_back({x1 - roll, radius});
  outline.push_back({x1 - in, radius - in, true});
  outline.push_back({x1, radius - roll});
}

// The tube from the head to the cap, its ends rolled over where they are crimped; a
// multiposition cylinder has two, with the coupling between them.
std::vector<TopoDS_Shape> Tubes(const Layout& l) {
  const rlod& c = l.cyl;
  const auto tube = [&](double x0, double x1) {
    std::vector<OutlinePoint> outline{{x0, 0}};
    AddTubeOutline(outline, x0, x1, c.TubeDiameter / 2, l.crimpRoll);
    outline.push_back({x1, 0});
    return x1 - x0 > kTiny ? RevolvedOutline(outline) : TopoDS_Shape();
  };
  if (l.style != '-') return {tube(l.headRear, l.capFront)};
  const double couplingStart = l.bodyLength + c.CouplingX - c.CouplingBack;
  const double couplingEnd = couplingStart + c.CouplingBack + c.CouplingLength;
  const TopoDS_Shape coupling = RoundSection(couplingStart, couplingEnd, c.HeadHeight);
  return {tube(l.headRear, couplingStart), coupling, tube(couplingEnd, l.capFront)};
}

// Cap: the round body up to its rear face, its rear nose, or the face its pivot tongue
// leaves.
std::vector<TopoDS_Shape> Cap(const Layout& l) {
  const rlod& c = l.cyl;
  const double rearX = l.side.rearX;
  if (c.PivotToCapFace > 0) {
    return {RoundSection(l.capFront, rearX - c.PivotToCapFace, c.CapHeight)};
  }
  if (c.CapLength > 0 && c.CapPilotDiameter > 0) {
    const double noseStart = rearX - c.CapLength;
    return {RoundSection(l.capFront, noseStart, c.CapHeight),
            RoundSection(noseStart, rearX, c.CapPilotDiameter)};
  }
  return {RoundSection(l.capFront, rearX, c.CapHeight)};
}

// The pivot tongue: as wide as the clevis and as high as the boss side view shows, turned a
// quarter turn on a cushioned cylinder.
TopoDS_Shape PivotTongue(const Layout& l) {
  const rlod& c = l.cyl;
  if (c.ClevisWidth <= 0) return {};
  const bool turned = l.variant == 'G';
  const double halfHigh = turned ? c.ClevisWidth / 2 : c.PivotBoss;
  const double halfWide = turned ? c.PivotBoss : c.ClevisWidth / 2;
  return Box(gp_Pnt(l.side.rearX - c.PivotToCapFace, -halfHigh, -halfWide),
             gp_Pnt(l.side.rearX + c.RearExtent, halfHigh, halfWide));
}

// The pivot hole runs across the tongue: toward the viewer, or up and down when turned.
TopoDS_Shape PivotHole(const Layout& l) {
  const rlod& c = l.cyl;
  if (c.ClevisWidth <= 0 || c.PivotHoleDiameter <= 0) return {};
  const double reach = c.CapHeight + c.ClevisWidth + c.PivotBoss;
  return Bar(gp_Pnt(l.side.rearX, 0, 0), l.variant == 'G' ? 1 : 2, c.PivotHoleDiameter, -reach,
             reach);
}

// The ports the leader notes name, each a hole of its thread's tap drill, from the outside
// down to halfway between the rod's bore and the outside. As the side view shows them: the
// head port at the head's port position (note 0; in both heads of a through rod), the cap's
// side port at the cap's (note 1, or the head's thread on a cylinder with side ports),
// drilled toward the viewer, or from below where the ports are turned a quarter turn. The
// rear port of the rear end view, along the axis through the cap, is part of the turned body
// (see TurnedBody).
//
// A port in a round head or cap sits on a flat spot face a little wider than the hole, as
// ported round heads are machined: the hole then meets a plane in a circle, where a drill
// through the round face itself meets it in a curve the kernel can only approximate, and
// that curve strays from its faces by more than strict readers allow once the file is read
// back. Where it fits, the fitting seats on a round spot face sunk in that flat (or in the
// block's side), for the same reason not in the round face itself (see SpotFace).
struct Port {
  double x = 0;           // along the axis
  double drill = 0;       // the tap drill's diameter
  double radius = 0;      // of the head or cap it is drilled in
  double x0 = 0, x1 = 0;  // that head or cap's extent along the axis
  bool square = false;    // a square block's flat side, no flat to mill
  bool turned = false;    // from below instead of toward the viewer
  std::string note;       // the leader note naming its thread: "1/4 NPT"
  double end = 0;         // a hole as deep as drawn: its end's height above the axis
};

std::vector<Port> PortsOf(const Layout& l) {
  const rlod& c = l.cyl;
  std::vector<Port> ports;
  const bool rotated = (l.options & kPortsRotated) == kPortsRotated;
  const bool squareHead = c.NoseLength < 0;
  const double headStart = squareHead ? -c.NoseLength : c.HeadFace;
  const double headDrill = TapDrill(NoteByNumber(0, l.leaders)) * l.u;
  if (headDrill > 0 && c.FrontEndCode != "VOL") {
    const bool turned = rotated && !squareHead && (l.acting == 'D' || l.acting == 'R');
    const std::string note = NoteByNumber(0, l.leaders);
    ports.push_back({c.FrontPortX, headDrill, c.HeadHeight / 2, headStart, l.headRear, squareHead,
                     turned, note});
    if (l.style == '3') {
      const double rear = l.side.rearX;
      ports.push_back({rear - c.FrontPortX, headDrill, c.HeadHeight / 2, l.capFront,
                       rear - headStart, squareHead, turned, note});
    }
  }
  // The cushion adjustment screw's hole, from below at the head port's place, on a spot face
  // as a port is; not where the head's port is drilled from below there.
  if (l.cushionDrill > 0 && !squareHead && (ports.empty() || !ports.front().turned)) {
    Port hole{c.FrontPortX, l.cushionDrill, c.HeadHeight / 2, headStart, l.headRear, false, true,
              ""};
    hole.end = l.cushionTop;
    ports.push_back(hole);
  }
  if (l.style != '3' && c.RearPortX > 0) {
    const bool sidePorts = (l.options & kSidePorts) == kSidePorts;
    std::string note = NoteByNumber(1, l.leaders);
    double drill = TapDrill(note) * l.u;
    if (drill <= 0 && sidePorts) {
      drill = headDrill;
      note = NoteByNumber(0, l.leaders);
    }
    const double capEnd = c.PivotToCapFace > 0 ? l.side.rearX - c.PivotToCapFace
                          : c.CapLength > 0 && c.CapPilotDiameter > 0 ? l.side.rearX - c.CapLength
                                                                      : l.side.rearX;
    const bool turned = rotated && (l.acting == 'D' || l.acting == 'S');
    if (drill > 0) {
      ports.push_back({l.side.rearX - c.RearPortX, drill, c.CapHeight / 2, l.capFront, capEnd,
                       false, turned, note});
    }
  }
  return ports;
}

// A port as machined: its hole's sizes, or none where the head or cap has no room for it.
// Seen from the port: `At(x, s, t)` is the point `x` along the cylinder's axis, `s` across
// the port and `t` out from the axis along the port's own axis.
struct PortHole {
  double x = 0, radius = 0;  // where, on a head or cap of this radius
  double drill = 0;          // the drill's radius
  double face = 0, flat = 0;  // the flat's half width, its height above the axis
  double bottom = 0;         // the drill's depth, as height above the axis
  // The round spot face the fitting seats on, sunk in the flat (or the block's side): its
  // radius and its floor's height above the axis; 0 where there is none.
  double seat = 0, floor = 0;
  bool square = false, turned = false;
  std::string thread;        // the name of its threaded wall: "1/4 NPT thread"
  bool cushion = false;      // the cushion adjustment screw's hole
  gp_Dir Along() const { return turned ? -gp::DY() : gp::DZ(); }
  gp_Dir Across() const { return turned ? gp::DZ() : gp::DY(); }
  gp_Pnt At(double ax, double s, double t) const {
    return gp_Pnt(ax, 0, 0).Translated(gp_Vec(Across()) * s + gp_Vec(Along()) * t);
  }
  // The height of the face the port opens in (the flat or the block's side), and of the
  // drill's mouth: the round spot face's floor where it has one.
  double Face() const { return square ? radius : flat; }
  double Mouth() const { return seat > 0 ? floor : Face(); }
  // A round about the port's axis, from height `from` to `to` above the axis.
  TopoDS_Shape Round(double r, double from, double to) const {
    return BRepPrimAPI_MakeCylinder(gp_Ax2(At(x, 0, from), Along(), gp::DX()), r, to - from)
        .Shape();
  }
};

double RearPortDrill(const Layout& l);

// Whether a round of `reach` about a port at `x` on the front block's side stays clear of the
// block's tapped mounting holes in that side.
bool SeatClearOfBlockHoles(const Layout& l, double x, double reach) {
  if (l.blockHoleDrill <= 0) return true;
  const double mx = l.cyl.HeadMountOffset - l.cyl.NoseLength;
  return std::hypot(x - mx, l.cyl.HeadMountSize) > reach + l.blockHoleDrill / 2;
}

std::vector<PortHole> PortHoles(const Layout& l) {
  const rlod& c = l.cyl;
  std::vector<PortHole> holes;
  const double bore = (c.RodDiameter + kRodClearance * l.u) / 2;
  for (const Port& p : PortsOf(l)) {
    PortHole h;
    h.x = p.x;
    h.radius = p.radius;
    h.drill = p.drill / 2;
    h.square = p.square;
    h.turned = p.turned;
    h.thread = ThreadName(p.note);
    if (h.drill <= 0) continue;
    // The port as machined with its round spot face, or without it; null where it has no
    // room.
    const double seat = SpotFace(p.note) / 2 * l.u, rim = kSpotFaceRim * l.u;
    const double along = std::min(p.x - p.x0, p.x1 - p.x);  // the room from its centre
    const auto machined = [&](bool seated) -> std::optional<PortHole> {
      PortHole tried = h;
      double top = p.radius;
      if (!p.square) {
        // The flat: a fifth wider than the hole each way, as far as the head or cap lets it;
        // wide enough for the round spot face and a rim round it where it has one.
        const double room = along - h.drill;
        tried.face = h.drill + std::min(0.2 * h.drill, room);
        if (seated) tried.face = std::max(tried.face, seat + rim);
        if (tried.face - h.drill < 0.02 * h.drill || tried.face >= p.radius) return {};
        tried.flat = std::sqrt(p.radius * p.radius - tried.face * tried.face);
        top = tried.flat;
      }
      if (seated) {
        tried.seat = seat;
        top -= kSpotFaceDepth * l.u;
        tried.floor = top;
      }
      // As deep as the fitting needs from where it seats, short of what lies inside: the
      // rod's bore in a head, the rear port along the axis of a cap.
      const bool inHead = p.x < l.headRear || l.style == '3';
      const double inside = inHead ? std::max(bore, 0.0) : RearPortDrill(l) / 2;
      tried.bottom = std::max(top - PortDepth(p.note) * l.u, inside + kPortWall * l.u);
      if (p.end > 0) tried.bottom = p.end;
      tried.cushion = p.end > 0;
      if (tried.bottom >= top - kTiny) return {};
      return tried;
    };
    const std::optional<PortHole> plain = machined(false);
    if (!plain) continue;
    // The round spot face where it lies inside the face it is sunk in, with a rim round it,
    // clear of the block's mounting holes, and leaves the drill at least three quarters of
    // its depth without it (in a small head the flat it needs would take the thread away).
    const bool fits = seat > h.drill && p.end <= 0 && seat + rim < along - 1e-3 * l.u &&
                      seat + rim < 0.8 * p.radius &&
                      (!p.square || SeatClearOfBlockHoles(l, p.x, seat + rim));
    const std::optional<PortHole> seated = fits ? machined(true) : std::nullopt;
    const auto depth = [](const PortHole& m) { return m.Mouth() - m.bottom; };
    holes.push_back(seated && depth(*seated) >= 0.75 * depth(*plain) ? *seated : *plain);
  }
  return holes;
}

// The ports as solids to cut from the body: each spot face's block and its drill.
std::vector<TopoDS_Shape> Ports(const Layout& l) {
  std::vector<TopoDS_Shape> holes;
  for (const PortHole& h : PortHoles(l)) {
    const double reach = h.radius + l.u;
    const int axis = h.turned ? 1 : 2;
    if (h.square) {
      if (h.turned) {
        holes.push_back(Bar(gp_Pnt(h.x, 0, 0), axis, 2 * h.drill, -reach, -h.bottom));
      } else {
        holes.push_back(Bar(gp_Pnt(h.x, 0, 0), axis, 2 * h.drill, h.bottom, reach));
      }
      if (h.seat > 0) holes.push_back(h.Round(h.seat, h.floor, reach));
      continue;
    }
    // The drill and the round spot face stop inside what the flat takes away, short of the
    // round face: the kernel then never has to intersect the two cylinders at all.
    const double top = (h.flat + std::sqrt(h.radius * h.radius - h.drill * h.drill)) / 2;
    if (h.turned) {
      holes.push_back(
          Box(gp_Pnt(h.x - h.face, -reach, -reach), gp_Pnt(h.x + h.face, -h.flat, reach)));
      holes.push_back(Bar(gp_Pnt(h.x, 0, 0), axis, 2 * h.drill, -top, -h.bottom));
    } else {
      holes.push_back(
          Box(gp_Pnt(h.x - h.face, -reach, h.flat), gp_Pnt(h.x + h.face, reach, reach)));
      holes.push_back(Bar(gp_Pnt(h.x, 0, 0), axis, 2 * h.drill, h.bottom, top));
    }
    if (h.seat > 0) {
      const double above = (h.flat + std::sqrt(h.radius * h.radius - h.seat * h.seat)) / 2;
      holes.push_back(h.Round(h.seat, h.floor, above));
    }
  }
  return holes;
}

// An edge of a port's window in a round face: along the circle at `v` from `u0` to `u1`
// (`alongCircle`), or along the line at `u` from `v0` to `v1`; as the surface's own iso
// curves, so that the edge lies exactly on the face, with its curve on the face's surface.
TopoDS_Edge WindowEdge(const Handle(Geom_CylindricalSurface)& surface, bool alongCircle,
                       double fixed, double from, double to, const TopoDS_Vertex& start,
                       const TopoDS_Vertex& end) {
  const Handle(Geom_Curve) curve = alongCircle ? surface->VIso(fixed) : surface->UIso(fixed);
  TopoDS_Edge edge = BRepBuilderAPI_MakeEdge(curve, start, end, from, to).Edge();
  const Handle(Geom2d_Line) onSurface =
      alongCircle ? new Geom2d_Line(gp_Pnt2d(0, fixed), gp_Dir2d(1, 0))
                  : new Geom2d_Line(gp_Pnt2d(fixed, 0), gp_Dir2d(0, 1));
  BRep_Builder().UpdateEdge(edge, onSurface, surface, TopLoc_Location(), Precision::Confusion());
  return edge;
}

// `face`, a round face of the body, with the window a port's spot face opens in it; null
// where the window does not lie wholly inside the face (it reaches an end or the seam).
TopoDS_Face WithWindow(const TopoDS_Face& face, const PortHole& h) {
  TopLoc_Location where;
  const Handle(Geom_CylindricalSurface) surface =
      Handle(Geom_CylindricalSurface)::DownCast(BRep_Tool::Surface(face, where));
  if (surface.IsNull() || !where.IsIdentity()) return {};
  const gp_Cylinder cylinder = surface->Cylinder();
  double u0, u1, v0, v1;
  BRepTools::UVBounds(face, u0, u1, v0, v1);
  // The window's corners in the face's parameters, the angle taken within the face's range.
  double us[2], vs[2];
  const gp_Pnt corners[2] = {h.At(h.x - h.face, -h.face, h.flat),
                             h.At(h.x + h.face, h.face, h.flat)};
  for (int k = 0; k < 2; ++k) {
    ElSLib::Parameters(cylinder, corners[k], us[k], vs[k]);
    while (us[k] < u0) us[k] += 2 * M_PI;
    while (us[k] > u1) us[k] -= 2 * M_PI;
  }
  const double ua = std::min(us[0], us[1]), ub = std::max(us[0], us[1]);
  const double va = std::min(vs[0], vs[1]), vb = std::max(vs[0], vs[1]);
  const double margin = 1e-6;
  if (ub - ua > M_PI || ua < u0 + margin || ub > u1 - margin || va < v0 + margin ||
      vb > v1 - margin) {
    return {};
  }
  // Counterclockwise in the parameters: (ua, va), (ub, va), (ub, vb), (ua, vb).
  const auto vertex = [&](double u, double v) {
    return BRepBuilderAPI_MakeVertex(ElSLib::Value(u, v, cylinder)).Vertex();
  };
  const TopoDS_Vertex c00 = vertex(ua, va), c10 = vertex(ub, va), c11 = vertex(ub, vb),
                      c01 = vertex(ua, vb);
  BRep_Builder builder;
  TopoDS_Wire window;
  builder.MakeWire(window);
  builder.Add(window, WindowEdge(surface, true, va, ua, ub, c00, c10));
  builder.Add(window, WindowEdge(surface, false, ub, va, vb, c10, c11));
  builder.Add(window, WindowEdge(surface, true, vb, ua, ub, c01, c11).Reversed());
  builder.Add(window, WindowEdge(surface, false, ua, va, vb, c00, c01).Reversed());
  window.Closed(true);
  // A hole runs against the outline: clockwise in the parameters on a face that follows its
  // surface, counterclockwise on one turned against it.
  if (face.Orientation() == TopAbs_FORWARD) window.Reverse();
  TopoDS_Face holed = TopoDS::Face(face.EmptyCopied());
  for (TopoDS_Iterator w(face); w.More(); w.Next())
    builder.Add(holed, w.Value());
  builder.Add(holed, window);
  builder.NaturalRestriction(holed, false);
  return holed;
}

// What a port adds to the body's faces: the flat with the drill's mouth in it (or the round
// spot face's wall and floor, the mouth in the floor), the two ends of the flat's cut, the
// drill's wall and bottom.
std::vector<TopoDS_Face> PortFaces(const PortHole& h) {
  std::vector<TopoDS_Face> faces;
  const double x0 = h.x - h.face, x1 = h.x + h.face;
  // The flat, open where the round spot face or the drill goes in.
  faces.push_back(HoledFace({h.At(x0, -h.face, h.flat), h.At(x1, -h.face, h.flat),
                             h.At(x1, h.face, h.flat), h.At(x0, h.face, h.flat)},
                            {h.At(h.x, 0, h.flat)}, h.seat > 0 ? h.seat : h.drill));
  const auto wall = [&](const TopoDS_Shape& round) {
    for (TopExp_Explorer e(round, TopAbs_FACE); e.More(); e.Next()) {
      const TopoDS_Face& face = TopoDS::Face(e.Current());
      if (BRepAdaptor_Surface(face, false).GetType() == GeomAbs_Cylinder) faces.push_back(face);
    }
  };
  if (h.seat > 0) {
    // The round spot face: its wall down from the flat, its floor round the drill's mouth.
    wall(h.Round(h.seat, h.floor, h.flat));
    const gp_Circ rim(gp_Ax2(h.At(h.x, 0, h.floor), h.Along(), gp::DX()), h.seat);
    faces.push_back(HoledFace(BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(rim)).Wire(),
                              {h.At(h.x, 0, h.floor)}, h.drill));
  }
  for (const double x : {x0, x1}) {
    const gp_Pnt a = h.At(x, -h.face, h.flat), b = h.At(x, h.face, h.flat);
    BRepBuilderAPI_MakeWire end;
    end.Add(BRepBuilderAPI_MakeEdge(GC_MakeArcOfCircle(a, h.At(x, 0, h.radius), b).Value()));
    end.Add(BRepBuilderAPI_MakeEdge(b, a));
    faces.push_back(BRepBuilderAPI_MakeFace(gp_Pln(a, gp::DX()), end.Wire()).Face());
  }
  const double mouth = h.Mouth();
  const TopoDS_Shape drill = h.Round(h.drill, h.bottom, mouth);
  for (TopExp_Explorer e(drill, TopAbs_FACE); e.More(); e.Next()) {
    const TopoDS_Face& face = TopoDS::Face(e.Current());
    const BRepAdaptor_Surface surface(face, false);
    const bool mouthEnd = surface.GetType() == GeomAbs_Plane &&
                          surface.Plane().Location().Distance(h.At(h.x, 0, mouth)) < kTiny;
    if (!mouthEnd) faces.push_back(face);
  }
  return faces;
}

// The ports put into the body's faces one by one: the round face each is drilled in gets its
// window, and the port's own faces are added. False, with `faces` as they were, where a port
// is not on a round face or its window does not lie wholly in one.
bool DrillPorts(const Layout& l, std::vector<TopoDS_Face>& faces) {
  std::vector<TopoDS_Face> drilled = faces;
  for (const PortHole& h : PortHoles(l)) {
    if (h.square) return false;
    bool found = false;
    for (TopoDS_Face& face : drilled) {
      const BRepAdaptor_Surface surface(face, false);
      if (surface.GetType() != GeomAbs_Cylinder) continue;
      const gp_Cylinder cylinder = surface.Cylinder();
      if (std::fabs(cylinder.Radius() - h.radius) > 1e-9 * l.u) continue;
      if (!cylinder.Axis().Direction().IsParallel(gp::DX(), 1e-12)) continue;
      if (gp_Lin(cylinder.Axis()).Distance(gp::Origin()) > 1e-9 * l.u) continue;
      const TopoDS_Face holed = WithWindow(face, h);
      if (holed.IsNull()) continue;
      face = holed;
      found = true;
      break;
    }
    if (!found) return false;
    Append(drilled, PortFaces(h));
  }
  faces = std::move(drilled);
  return true;
}

// A through rod ends in a second head, the front one turned round at the rear reference.
std::vector<TopoDS_Shape> RearHead(const Layout& l) {
  if (l.style != '3') return {};
  const rlod& c = l.cyl;
  const double face = l.side.rearX;
  const double headStart = l.capFront;
  std::vector<TopoDS_Shape> pieces;
  if (c.NoseLength < 0) {
    const double half = c.HeadHeight / 2;
    pieces.push_back(Box(gp_Pnt(headStart, -half, -half), gp_Pnt(face + c.NoseLength, half, half)));
    pieces.push_back(RoundSection(face + c.NoseLength, face, c.NoseDiameter));
  } else {
    pieces.push_back(RoundSection(headStart, face - c.HeadFace, c.HeadHeight));
    pieces.push_back(RoundSection(face - c.HeadFace, face, c.NoseDiameter));
  }
  return pieces;
}

// The hole of the cushion adjustment screw the note "Cushion Adjustment" points at: the side
// view draws it in hidden lines up from the head's underside at the front port's place, two
// sides and the end across them. Its diameter and the end's height above the axis; both 0
// where the note or the hole is not drawn.
std::pair<double, double> CushionHole(const Context& ctx, const rout& r) {
  const rlod& c = ctx.CylInfo;
  if (NoteByNumber(11, r.leaderList).empty() || c.NoseLength < 0) return {0, 0};
  const double eps = 1e-6 * c.UnitFactor, underside = -c.HeadHeight / 2;
  double width = 0, top = 0;
  for (const pdwgitem& e : ctx.ItemList) {
    if (e.kind != kLine || BasePen(e.pen) != kHiddenPen) continue;
    // The end: a horizontal line across the port's place, below the axis.
    if (std::fabs(e.y1 - e.y2) > eps || e.y1 >= -eps || e.y1 <= underside + eps) continue;
    const double middle = (e.x1 + e.x2) / 2;
    if (std::fabs(middle - c.FrontPortX) > eps) continue;
    width = std::fabs(e.x1 - e.x2);
    top = -e.y1;
  }
  if (width <= 0) return {0, 0};
  // Its sides run from the underside up to the end.
  int sides = 0;
  for (const pdwgitem& e : ctx.ItemList) {
    if (e.kind != kLine || BasePen(e.pen) != kHiddenPen || std::fabs(e.x1 - e.x2) > eps) continue;
    const bool beside = std::fabs(std::fabs(e.x1 - c.FrontPortX) - width / 2) < eps;
    const double lo = std::min(e.y1, e.y2), hi = std::max(e.y1, e.y2);
    if (beside && std::fabs(lo - underside) < 1e-4 * c.UnitFactor && std::fabs(hi + top) < eps) {
      ++sides;
    }
  }
  if (sides != 2) return {0, 0};
  return {width, top};
}

// The nose thread's chamfer: the front end view draws, inside the nose's circle, the circle
// its thread is chamfered down to at the nose's face (within a seventh of the nose's size,
// outside the rod's bore). How far in, 0 where the view draws none.
double NoseChamfer(const Context& ctx, const rout& r) {
  const rlod& c = ctx.CylInfo;
  if (c.NoseLength <= 0 || c.NoseDiameter <= 0) return 0;
  itemlist front;
  DrawAtOrigin(ctx, front, r.frontViewShape, c.UnitFactor);
  const double nose = c.NoseDiameter / 2, eps = 1e-6 * c.UnitFactor;
  const double bore = (c.RodDiameter + kRodClearance * c.UnitFactor) / 2;
  double inner = 0;
  for (const pdwgitem& e : front) {
    if (e.kind != kCircle || BasePen(e.pen) != kPrimaryPen) continue;
    if (std::fabs(e.x1) > eps || std::fabs(e.y1) > eps) continue;
    if (e.r < nose - eps && e.r > nose * 6 / 7 && e.r > bore) inner = std::max(inner, e.r);
  }
  return inner > 0 ? nose - inner : 0;
}

Layout MakeLayout(const Context& ctx, const rout& r) {
  const rlod& c = ctx.CylInfo;
  Layout l{c, c.UnitFactor, ' ', ' ', ' ', {}, 0, 0, 0, 0, 0, 0, 0, {}, 0, 0, 0, 0};
  l.u = c.UnitFactor;
  l.acting = PN(r.partNumber, 5);
  l.variant = PN(r.partNumber, 6);
  l.style = PN(r.partNumber, 7);
  l.side = r.sideOutline;
  itemlist rodEnd;
  DrawAtOrigin(ctx, rodEnd, c.RodEndCode + r.boreLetter + "rthd", c.UnitFactor);
  l.threadDiameter = ThreadDiameter(c, rodEnd);
  l.leaders = r.leaderList;
  l.options = r.optionFlags;
  l.hollowBore = HollowBore(NoteByNumber(3, r.leaderList), l.u);
  l.hollowBoreName = HollowBoreName(NoteByNumber(3, r.leaderList), ctx.ItemList.units != 0);
  if (!NoteByNumber(6, r.leaderList).empty()) {
    std::tie(l.flatsFrom, l.flatsTo) = WrenchFlats(c, rodEnd);
  }
  std::tie(l.tipChamferX, l.tipChamferR) = TipChamfer(l.threadDiameter, rodEnd);
  l.noseChamfer = NoseChamfer(ctx, r);
  if (!NoteByNumber(8, r.leaderList).empty()) {
    std::tie(l.blockHoleDrill, l.blockHoleDepth) = BlockHoles(ctx, r);
  }
  l.crimpRoll = CrimpRoll(ctx, r);
  std::tie(l.cushionDrill, l.cushionTop) = CushionHole(ctx, r);
  l.bodyLength = r.BodyLength();
  l.headRear = c.FrontTubeStart - kCrimpLip * l.u;
  l.capFront = l.side.rearX - c.RearTubeEnd + kCrimpLip * l.u;
  l.rodShift = l.side.rodShift;
  l.rodTip = l.side.leftX + l.rodShift;
  // Behind the middle of the head by the full stroke, so that the rod ends there at full
  // stroke; no farther than the tube's end at the cap, where the rear port begins.
  l.rodEnd = l.style == '3' ? l.side.rightX + l.rodShift
                            : std::min(l.headRear / 2 + r.stroke, l.capFront);
  return l;
}

// The layout of the simplified model: the same envelope, rod and mounting interfaces, without
// what lies inside the envelope: no ports (their notes are not read), no wrench flats, no
// bore through a hollow rod, the tube's ends not rolled.
Layout Simplified(Layout l) {
  l.simple = true;
  l.leaders.clear();
  l.options &= ~(kSidePorts | kPortsRotated);
  l.flatsFrom = l.flatsTo = 0;
  l.hollowBore = 0;
  l.crimpRoll = 0;
  l.cushionDrill = l.cushionTop = 0;
  l.tipChamferX = l.tipChamferR = 0;
  l.noseChamfer = 0;
  return l;
}

// What the cylinder is in words, as the part-number builder names its bore and mount:
// "1 1/2\" Bore cylinder, D/A Rear Pivot Mount, 2 in. stroke".
std::string Description(const rout& r, const Layout& l) {
  const std::string& pn = r.partNumber;
  std::string words;
  const int bore = FindItem(kBoreItems, pn.substr(0, 4));
  if (bore > 0) words = std::string(ItemLabel(kBoreItems[bore])) + " cylinder";
  if (words.empty()) words = "Cylinder";
  const int mount = pn.size() >= 7 ? FindItem(kMountItems, pn.substr(4, 3)) : 0;
  if (mount > 0) words += ", " + std::string(ItemLabel(kMountItems[mount]));
  if (r.stroke > 0) {
    char stroke[48];
    std::snprintf(stroke, sizeof stroke, ", %g %s stroke", r.stroke / l.u, "in.");
    words += stroke;
  }
  return words;
}

// A length of the body turned to one diameter.
struct Section {
  double x0 = 0, x1 = 0, diameter = 0;
  bool tube = false;  // a tube, its ends rolled over where they are crimped
  double chamferFront = 0, chamferRear = 0;  // 45 degree chamfers of its outer corners
};

// The diameter of the rear port's tap drill where the cap has one in its rear face, else 0.
double RearPortDrill(const Layout& l) {
  const bool sidePorts = (l.options & kSidePorts) == kSidePorts;
  if (sidePorts || l.cyl.ClevisWidth > 0 || l.style == '3') return 0;
  return TapDrill(NoteByNumber(7, l.leaders)) * l.u;
}

// The radius of the rear port's round spot face in the cap's rear face (or its pilot's),
// where it lies inside that face with a rim round it; 0 where it has none.
double RearPortSeat(const Layout& l) {
  const double drill = RearPortDrill(l);
  if (drill <= 0) return 0;
  const rlod& c = l.cyl;
  const double face =
      c.CapLength > 0 && c.CapPilotDiameter > 0 ? c.CapPilotDiameter / 2 : c.CapHeight / 2;
  const double seat = SpotFace(NoteByNumber(7, l.leaders)) / 2 * l.u;
  return seat > drill / 2 && seat + kSpotFaceRim * l.u < face ? seat : 0;
}

// The body of a cylinder whose head, tube and cap are all turned: the sections of the
// segments above as one profile turned once about the axis, the rod's bore and the rear port
// inside it, with no joining or cutting of solids; a pivot cap's up to the face its tongue
// stands on (see StandTongue). Null when a part of the body is not turned (a square head) or
// the sections do not follow on from one another; the body is then fused from its segments.
TopoDS_Shape TurnedBody(const Layout& l) {
  const rlod& c = l.cyl;
  if (c.NoseLength < 0 || l.style == '6') return {};
  if (c.ClevisWidth > 0 && c.PivotToCapFace <= 0) return {};
  std::vector<Section> sections;
  if (c.NoseLength > 0) sections.push_back({0, c.HeadFace, c.NoseDiameter, false, l.noseChamfer});
  sections.push_back({c.HeadFace, l.headRear, c.HeadHeight});
  if (l.style == '-') {
    const double couplingStart = l.bodyLength + c.CouplingX - c.CouplingBack;
    const double couplingEnd = couplingStart + c.CouplingBack + c.CouplingLength;
    sections.push_back({l.headRear, couplingStart, c.TubeDiameter, true});
    sections.push_back({couplingStart, couplingEnd, c.HeadHeight});
    sections.push_back({couplingEnd, l.capFront, c.TubeDiameter, true});
  } else {
    sections.push_back({l.headRear, l.capFront, c.TubeDiameter, true});
  }
  const double rearX = l.side.rearX;
  if (l.style == '3') {
    sections.push_back({l.capFront, rearX - c.HeadFace, c.HeadHeight});
    sections.push_back({rearX - c.HeadFace, rearX, c.NoseDiameter, false, 0, l.noseChamfer});
  } else if (c.PivotToCapFace > 0) {
    sections.push_back({l.capFront, rearX - c.PivotToCapFace, c.CapHeight});
  } else if (c.CapLength > 0 && c.CapPilotDiameter > 0) {
    sections.push_back({l.capFront, rearX - c.CapLength, c.CapHeight});
    sections.push_back({rearX - c.CapLength, rearX, c.CapPilotDiameter});
  } else {
    sections.push_back({l.capFront, rearX, c.CapHeight});
  }
  constexpr double kJoin = 1e-9;
  std::vector<Section> outer;
  for (const Section& s : sections) {
    if (s.x1 - s.x0 < kTiny) continue;
    if (s.diameter < kTiny) return {};
    if (!outer.empty() && std::fabs(outer.back().x1 - s.x0) > kJoin) return {};
    outer.push_back(s);
  }
  if (outer.empty()) return {};
  const double front = outer.front().x0, rear = outer.back().x1;
  // Inside: the rod's bore from the front as deep as the rod reaches, the rear port from the
  // tube through the rear face.
  double boreEnd = front, bore = 0;
  if (c.FrontEndCode != "VOL" && c.RodDiameter > 0) {
    bore = (c.RodDiameter + kRodClearance * l.u) / 2;
    boreEnd = l.style == '3' ? rear : std::min(rear, l.rodEnd);
  }
  const double port = RearPortDrill(l) / 2;
  const double portStart = port > 0 ? std::max(l.capFront, boreEnd) : rear;
  for (const Section& s : outer) {
    const bool inBore = s.x0 < boreEnd && bore > 0;
    const bool inPort = s.x1 > portStart && port > 0;
    if ((inBore && bore >= s.diameter / 2) || (inPort && port >= s.diameter / 2)) return {};
  }
  std::vector<OutlinePoint> profile;
  for (const Section& s : outer) {
    if (s.tube) {
      AddTubeOutline(profile, s.x0, s.x1, s.diameter / 2, l.crimpRoll);
    } else {
      const double radius = s.diameter / 2, length = s.x1 - s.x0;
      const bool atFront = s.chamferFront > 0 && s.chamferFront < length / 2 &&
                           radius - s.chamferFront > bore;
      const bool atRear =
          s.chamferRear > 0 && s.chamferRear < length / 2 && radius - s.chamferRear > bore;
      if (atFront) profile.push_back({s.x0, radius - s.chamferFront});
      profile.push_back({s.x0 + (atFront ? s.chamferFront : 0), radius});
      profile.push_back({s.x1 - (atRear ? s.chamferRear : 0), radius});
      if (atRear) profile.push_back({s.x1, radius - s.chamferRear});
    }
  }
  // The rear port's round spot face sunk in the rear face.
  const double seat = RearPortSeat(l), sunk = rear - kSpotFaceDepth * l.u;
  if (seat > 0 && sunk > portStart) {
    profile.push_back({rear, seat});
    profile.push_back({sunk, seat});
    profile.push_back({sunk, port});
  } else {
    profile.push_back({rear, port});
  }
  if (port > 0) {
    profile.push_back({portStart, port});
    profile.push_back({portStart, 0});
  }
  if (bore > 0) {
    profile.push_back({boreEnd, 0});
    profile.push_back({boreEnd, bore});
    profile.push_back({front, bore});
  } else {
    profile.push_back({front, 0});
  }
  return RevolvedOutline(profile);
}

// The body fused from its segments, the holes cut from it.
TopoDS_Shape FusedBody(const Layout& l, const std::string& partNumber) {
  std::vector<TopoDS_Shape> segments;
  Append(segments, Head(l));
  segments.push_back(TrunnionPins(l));
  Append(segments, Tubes(l));
  Append(segments, l.style == '3' ? RearHead(l) : Cap(l));
  segments.push_back(PivotTongue(l));
  const TopoDS_Shape body = Fuse(segments, partNumber);
  std::vector<TopoDS_Shape> holes{PivotHole(l), RodBore(l)};
  Append(holes, Ports(l));
  Append(holes, BlockHoleCutters(l));
  holes.push_back(RoundSection(l.capFront, l.side.rearX + l.u, RearPortDrill(l)));
  holes.push_back(
      RoundSection(l.side.rearX - kSpotFaceDepth * l.u, l.side.rearX + l.u, 2 * RearPortSeat(l)));
  return Cut(body, holes, partNumber);
}

// The pivot tongue with its hole, as one prism: the tongue's side with the hole in it, pushed
// across the tongue's width along the hole.
TopoDS_Shape BoredTongue(const Layout& l) {
  const rlod& c = l.cyl;
  const bool turned = l.variant == 'G';
  const double x0 = l.side.rearX - c.PivotToCapFace, x1 = l.side.rearX + c.RearExtent;
  const double side = c.PivotBoss, half = c.ClevisWidth / 2, r = c.PivotHoleDiameter / 2;
  // (x, across the tongue's side, along the hole): the hole runs toward the viewer, or up
  // and down on a tongue turned a quarter turn.
  const auto at = [turned](double x, double s, double t) {
    return turned ? gp_Pnt(x, t, s) : gp_Pnt(x, s, t);
  };
  const gp_Dir along = turned ? gp::DY() : gp::DZ();
  const TopoDS_Face face =
      HoledFace({at(x0, -side, -half), at(x1, -side, -half), at(x1, side, -half), at(x0, side, -half)},
                {at(l.side.rearX, 0, -half)}, r);
  return BRepPrimAPI_MakePrism(face, gp_Vec(along) * (2 * half)).Shape();
}

std::vector<TopoDS_Face> FacesOf(const TopoDS_Shape& shape) {
  std::vector<TopoDS_Face> faces;
  for (TopExp_Explorer e(shape, TopAbs_FACE); e.More(); e.Next())
    faces.push_back(TopoDS::Face(e.Current()));
  return faces;
}

// The pivot tongue stood on the cap's rear face: that face gives way to the cap's face around
// the tongue, and the bored tongue's faces but the one it stands on are added. False, with
// `faces` as they were, where the tongue does not stand wholly on the cap's face or its hole
// does not lie wholly in it.
bool StandTongue(const Layout& l, std::vector<TopoDS_Face>& faces) {
  const rlod& c = l.cyl;
  const bool turned = l.variant == 'G';
  const double x0 = l.side.rearX - c.PivotToCapFace, x1 = l.side.rearX + c.RearExtent;
  const double side = c.PivotBoss, half = c.ClevisWidth / 2, r = c.PivotHoleDiameter / 2;
  const double capRadius = c.CapHeight / 2, margin = 1e-3 * l.u, tolerance = 1e-6 * l.u;
  const bool standsOnCap = std::hypot(side, half) < capRadius - margin;
  const bool holeInside = r > 0 && l.side.rearX - r > x0 + margin &&
                          l.side.rearX + r < x1 - margin && r < side - margin;
  if (!standsOnCap || !holeInside || half <= 0) return false;
  std::vector<TopoDS_Face> stood;
  for (const TopoDS_Face& face : faces) {
    if (!IsEndAt(face, {x0}, tolerance)) stood.push_back(face);
  }
  if (stood.size() + 1 != faces.size()) return false;  // not the one round rear face
  const double y = turned ? half : side, z = turned ? side : half;
  const gp_Pln rear(gp_Pnt(x0, 0, 0), gp::DX());
  const gp_Circ rim(gp_Ax2(gp_Pnt(x0, 0, 0), gp::DX()), capRadius);
  BRepBuilderAPI_MakeFace around(rear, BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(rim)).Wire());
  BRepBuilderAPI_MakePolygon footprint(gp_Pnt(x0, -y, -z), gp_Pnt(x0, y, -z), gp_Pnt(x0, y, z),
                                       gp_Pnt(x0, -y, z), true);
  around.Add(TopoDS::Wire(footprint.Wire().Reversed()));
  stood.push_back(around.Face());
  for (const TopoDS_Face& face : FacesOf(BoredTongue(l))) {
    if (!IsEndAt(face, {x0}, tolerance)) stood.push_back(face);
  }
  faces = std::move(stood);
  return true;
}

// A turned body finished: its ports, and on a pivot cylinder its tongue, put in face by face
// and the faces sewn into one solid; cutting the ports and fusing the tongue on costs several
// times more. Where a port cannot be put in so, the ports are cut; null where the tongue
// cannot be stood on the cap, and the body is then fused from its segments.
TopoDS_Shape FinishedBody(const Layout& l, const TopoDS_Shape& turned, const std::string& part) {
  const bool tongue = l.cyl.ClevisWidth > 0;
  const bool ported = !PortHoles(l).empty();
  if (!ported && !tongue) return turned;
  std::vector<TopoDS_Face> faces = FacesOf(turned);
  if (!DrillPorts(l, faces)) {
    if (!tongue) return Cut(turned, Ports(l), part);
    faces = FacesOf(Cut(turned, Ports(l), part));
  }
  if (tongue && !StandTongue(l, faces)) return {};
  BRepBuilderAPI_Sewing sewing(1e-6 * l.u);
  for (const TopoDS_Face& face : faces)
    sewing.Add(face);
  const TopoDS_Shape sewn = SewnSolid(sewing);
  if (!sewn.IsNull() || tongue) return sewn;
  return Cut(turned, Ports(l), part);
}

// Where a designer mates against the body, each frame's origin on the mating face or axis and
// its +Z out of the body along the mating axis: the mounting face of the nose or the block
// (toward the rod, +X up), at both ends of a through rod or a double nose; the pivot axis of
// the tongue or the trunnion pins (+X along the axis toward the rear); each port's centre on
// the face it opens in (its flat, the block's side, or the cap's rear face; a round spot face
// is sunk a sixty-fourth of an inch below it), +Z along the port out of the
// body (+X along the axis toward the rear, or up for the rear port), numbered as the notes
// name them: head first, then the rear head or the cap, then the rear port.
std::vector<ConnectionFrame> BodyFrames(const Layout& l) {
  const rlod& c = l.cyl;
  std::vector<ConnectionFrame> frames;
  const gp_Dir front(-1, 0, 0), rear(1, 0, 0), up(0, 1, 0);
  const double rearX = l.side.rearX;
  const bool nose = c.NoseLength > 0 && c.NoseDiameter > 0 && c.FrontEndCode != "VOL";
  if (nose) frames.push_back({"mount_face", gp_Pnt(c.HeadFace, 0, 0), front, up});
  if (c.NoseLength < 0 && l.style != '6') {
    frames.push_back({"mount_face", gp_Pnt(-c.NoseLength, 0, 0), front, up});
  }
  if (l.style == '3' && nose) {
    frames.push_back({"mount_face_2", gp_Pnt(rearX - c.HeadFace, 0, 0), rear, up});
  } else if (l.style == '4' && c.CapLength > 0 && c.CapPilotDiameter > 0) {
    frames.push_back({"mount_face_2", gp_Pnt(rearX - c.CapLength, 0, 0), rear, up});
  }
  if (c.ClevisWidth > 0 && c.PivotHoleDiameter > 0) {
    const gp_Dir along = l.variant == 'G' ? gp_Dir(0, 1, 0) : gp_Dir(0, 0, 1);
    frames.push_back({"pivot_axis", gp_Pnt(rearX, 0, 0), along, rear});
  }
  if (l.style == '6' && c.NoseLength < 0) {
    frames.push_back({"pivot_axis", gp_Pnt(c.HeadMountOffset - c.NoseLength, 0, 0), up, rear});
  }
  int port = 0;
  for (const PortHole& h : PortHoles(l)) {
    if (h.cushion) continue;  // the cushion screw's hole is no port
    frames.push_back({"port_" + std::to_string(++port), h.At(h.x, 0, h.Face()), h.Along(), rear});
  }
  if (RearPortDrill(l) > 0) {
    frames.push_back({"port_" + std::to_string(++port), gp_Pnt(rearX, 0, 0), rear, up});
  }
  return frames;
}

// The rod's threaded end, with the rod in: the origin on its tip's face, +Z out along the
// axis, +X up; a through rod's rear end as rod_end_2.
std::vector<ConnectionFrame> RodFrames(const Layout& l) {
  std::vector<ConnectionFrame> frames{
      {"rod_end", gp_Pnt(l.rodTip, 0, 0), gp_Dir(-1, 0, 0), gp_Dir(0, 1, 0)}};
  if (l.style == '3') {
    frames.push_back({"rod_end_2", gp_Pnt(l.rodEnd, 0, 0), gp_Dir(1, 0, 0), gp_Dir(0, 1, 0)});
  }
  return frames;
}

}  // namespace

// The cushion adjustment screw the note points at, in its hole: a needle screw from the spot
// face up to the hole's end, the socket a key turns it by in its head (half as wide, a
// quarter of the screw's width deep). One turned outline, stood up in its hole. Null where
// the drawing shows none.
TopoDS_Shape CushionScrew(const Layout& l) {
  for (const PortHole& h : PortHoles(l)) {
    if (!h.cushion) continue;
    const double length = h.flat - h.bottom, socket = h.drill / 2;
    const TopoDS_Shape turned = Revolved({{socket, 0},
                                          {socket, socket},
                                          {0, socket},
                                          {0, h.drill},
                                          {length, h.drill},
                                          {length, 0}});
    if (turned.IsNull()) return {};
    // Its axis, x as turned, up along y from the spot face.
    gp_Trsf stand;
    stand.SetRotation(gp_Ax1(gp::Origin(), gp::DZ()), M_PI / 2);
    gp_Trsf place;
    place.SetTranslation(gp_Vec(h.x, -h.flat, 0));
    return BRepBuilderAPI_Transform(turned, place * stand, true).Shape();
  }
  return {};
}

// The body's threaded faces, named after the notes that name their threads: the nose (and
// the rear nose of a through rod), the rear pilot, each port's drill, the rear port, and the
// front block's tapped mounting holes.
std::vector<NamedFace> BodyThreadFaces(const Layout& l, const TopoDS_Shape& body) {
  const rlod& c = l.cyl;
  const double eps = 1e-6 * l.u;
  const double rearX = l.side.rearX;
  const gp_Ax1 axis(gp::Origin(), gp::DX());
  std::vector<NamedFace> faces;
  const std::string nose = ThreadName(NoteByNumber(2, l.leaders));
  if (c.NoseLength > 0) {
    NameRoundFaces(body, axis, c.NoseDiameter / 2, 0, c.HeadFace, nose, eps, faces);
    if (l.style == '3') {
      NameRoundFaces(body, axis, c.NoseDiameter / 2, rearX - c.HeadFace, rearX, nose, eps, faces);
    }
  }
  if (c.CapLength > 0 && c.CapPilotDiameter > 0 && l.style != '3') {
    NameRoundFaces(body, axis, c.CapPilotDiameter / 2, rearX - c.CapLength, rearX,
                   ThreadName(NoteByNumber(5, l.leaders)), eps, faces);
  }
  for (const PortHole& h : PortHoles(l)) {
    NameRoundFaces(body, gp_Ax1(gp_Pnt(h.x, 0, 0), h.Along()), h.drill, h.bottom,
                   h.radius + l.u, h.thread, eps, faces);
  }
  const double rearPort = RearPortDrill(l) / 2;
  if (rearPort > 0) {
    NameRoundFaces(body, axis, rearPort, l.capFront, rearX, ThreadName(NoteByNumber(7, l.leaders)),
                   eps, faces);
  }
  if (l.blockHoleDrill > 0) {
    const double x = c.HeadMountOffset - c.NoseLength, reach = c.HeadHeight / 2 + l.u;
    const std::string tapped = ThreadName(NoteByNumber(8, l.leaders));
    for (const double y : {-c.HeadMountSize, c.HeadMountSize}) {
      NameRoundFaces(body, gp_Ax1(gp_Pnt(x, y, 0), gp::DZ()), l.blockHoleDrill / 2, -reach, reach,
                     tapped, eps, faces);
    }
  }
  return faces;
}

BuiltProduct BuildCylinderParts(const Context& ctx, bool simple) {
  const rout& r = *ctx.CylRout;
  const Layout full = MakeLayout(ctx, r);
  const Layout l = simple ? Simplified(full) : full;
  BuiltProduct product;
  product.description = Description(r, l);
  TopoDS_Shape body = TurnedBody(l);
  if (!body.IsNull()) body = FinishedBody(l, body, r.partNumber);
  if (body.IsNull()) body = FusedBody(l, r.partNumber);
  product.parts.push_back({"body", "Body: head, tube and cap", Finish::Anodised, body,
                           l.simple ? std::vector<NamedFace>() : BodyThreadFaces(l, body)});
  // The simplified model mates as the full one does: the same frames, ports and all.
  product.parts.back().frames = BodyFrames(full);
  const TopoDS_Shape rod = Rod(l);
  if (!rod.IsNull()) {
    std::vector<NamedFace> named;
    if (!l.simple) {
      named = ThreadFaces(l, rod);
      Append(named, HollowBoreFaces(l, rod));
    }
    product.parts.push_back(
        {"rod", "Piston rod with its threaded end", Finish::Chrome, rod, named});
    // Drawn out by the stroke: the rod's placement, along the axis toward its tip.
    product.parts.back().placement.SetTranslation(gp_Vec(-l.rodShift, 0, 0));
    product.parts.back().frames = RodFrames(full);
  }
  const TopoDS_Shape pin = PivotPin(l);
  if (!pin.IsNull()) product.parts.push_back({"pin", "Pivot pin", Finish::Steel, pin, {}});
  const TopoDS_Shape screw = CushionScrew(l);
  if (!screw.IsNull()) {
    product.parts.push_back(
        {"cushion screw", "Cushion adjustment screw", Finish::Steel, screw, {}});
  }
  return product;
}

}  // namespace pistra
