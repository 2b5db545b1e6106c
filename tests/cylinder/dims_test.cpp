// Rows of the side view's dimensions, leader notes and title, and of the two end views.
// Dimension rows stand above a view (row n at viewHeight / 2 + n * gap), note rows below it
// (row n at -halfH - n * gap); texts are found by their values, which the fixture keeps apart.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "fixture.h"

namespace pistra::test {
namespace {

const std::string kDia = kDiameterSign;

struct RowCase {
  std::string text;
  double row;
};

void ExpectRows(const Drawing& d, double baseY, std::initializer_list<RowCase> rows,
                double xMin = -1e9, double xMax = 1e9) {
  for (const RowCase& r : rows) {
    EXPECT_EQ(d.Row(r.text, baseY, xMin, xMax), r.row) << r.text;
  }
}

// The side view spans x from -2.25 to 4.5; its end views stand well outside.
constexpr double kSideMin = -3, kSideMax = 5;

TEST(SideViewRows, NoseMountRetractedTakesSixRows) {
  Catalogue c;
  Drawing d(c, "1500D01-02A");
  d.Build();
  ExpectRows(d, 1.0,
             {{"1.00", 1},
              {"1.25", 2},
              {".19", 3},
              {".75", 4},
              {".44", 5},
              {"5.750", 6},
              {".25", 3}},  // the rear port always stands in row 3
             kSideMin, kSideMax);
  // Vertical dimensions left of the rod tip (-2.25): the rod 1.5 gaps, the nose 3.
  EXPECT_EQ(d.Text(".500" + kDia + " Rod")->x, -2.25 - 1.5 * 0.75);
  EXPECT_EQ(d.Text("1.000" + kDia)->x, -2.25 - 3 * 0.75);
}

TEST(SideViewRows, RodOutAddsTheStrokeBelowTheFrontPort) {
  Catalogue c;
  Drawing d(c, "1500D01-02A", 1);
  d.Build();
  // The overall length now starts at the rod shoulder 2" further out.
  ExpectRows(d, 1.0, {{"1.00", 1}, {"1.25", 2}, {"2.00", 5}, {".44", 6}, {"7.750", 7}},
             kSideMin - 2, kSideMax);
}

// With pilot and pivot the rear counts four rows and outgrows the two front rows.
TEST(SideViewRows, RearRowsPushTheOverallLength) {
  Catalogue c;
  c.main().v[kRodExtension] = 0;
  Record& head = c.record("HHD1");
  head.v[kNoseLength] = 0;
  Record& cap = c.record("CCD1");
  cap.v[kCapPilotDiameter] = 1.0625;
  cap.v[kCapLength] = 0.3125;
  cap.v[kPivotToCapFace] = 0.8125;
  cap.v[kRearExtent] = 0.5625;
  cap.v[kPivotBoss] = 0.625;
  cap.v[kRearPortX] = 0;
  Drawing d(c, "1500D01-02A");
  d.Build();
  // Rear reference: body 2 + base 3.75; no rod extension.
  const double rearX = 5.75;
  ExpectRows(d, 1.0, {{"1.00", 1}, {".44", 2}, {".31", 1}, {".81", 2}, {".56", 1}, {"5.750", 4}},
             kSideMin, rearX + 2);
  EXPECT_EQ(d.Text("1.06")->x, rearX + 0.75) << "cap pilot diameter right of the rear";
  // Without rod extension the thread length starts at the nose radius (0.5 + th above it).
  EXPECT_TRUE(d.Text("1.00"));
  // (the overall length shares that start point).
  int noseRadiusStarts = 0, portExtension = 0;
  for (const auto& l : d.Lines(kDimensionPen)) {
    if (l[0] == 0 && l[2] == 0 && l[1] == 0.75) ++noseRadiusStarts;
    // Without a nose the front port is measured from the head face's top corner (1.0).
    if (l[0] == 0 && l[2] == 0 && l[1] == 1.25) ++portExtension;
  }
  EXPECT_EQ(noseRadiusStarts, 2);
  EXPECT_EQ(portExtension, 1);
}

TEST(SideViewRows, RecessedNoseAndFrontBlock) {
  Catalogue c;
  c.main().key = "1500D05";
  Record& head = c.record("HHD1");
  head.v[kNoseLength] = -0.25;
  head.v[kHeadMountOffset] = 0.3125;
  head.v[kHeadMountSize] = 1.125;
  Drawing d(c, "1500D05-02A");
  d.Build();
  // From the mounting face (x = 0.25): to the head face .50, to the mount .31; the front
  // port from the mounting face's top corner .19; the block height at 3 gaps left of the tip.
  ExpectRows(d, 1.0, {{"1.00", 1}, {"1.25", 2}, {".50", 3}, {".31", 4}, {".19", 5}}, kSideMin,
             kSideMax);
  EXPECT_EQ(d.Text("2.25")->x, -2.25 - 3 * 0.75);
}

// Where a dimension's second extension line starts: a text height (0.25) clear of its
// measured point. A cushioned cylinder (second mount letter 'G') measures its ports from half
// a row under the head's lower edge; a trunnion its mount offset from half a row under the
// trunnion, a front block from the top of the block.
TEST(SideViewRows, MeasuredPointsBelowTheView) {
  struct Case {
    const char* name;
    const char* key;
    double noseLength, mountOffset, mountSize;
    double x, yStart, yEnd;  // the extension line on the dimension pen
  };
  // clang-format off
  const Case cases[] = {
      {"front port, plain",          "1500D01", 0.1875, 0, 0,      0.4375, 0.25,   1 + 5 * 0.75 + 0.125},
      {"front port, cushioned",      "1500DG1", 0.1875, 0, 0,      0.4375, -1.125, 1 + 5 * 0.75 + 0.125},
      {"rear port, plain",           "1500D01", 0.1875, 0, 0,      4.25,   0.25,   1 + 3 * 0.75 + 0.125},
      {"rear port, cushioned",       "1500DG1", 0.1875, 0, 0,      4.25,   -1.125, 1 + 3 * 0.75 + 0.125},
      {"mount offset, front block",  "1500D05", -0.25, 0.3125, 3,  0.5625, 3.25,   1 + 4 * 0.75 + 0.125},
      {"mount offset, trunnion",     "1500D06", -0.25, 0.3125, 3,  0.5625, -1.625, 1.5 + 4 * 0.75 + 0.125},
  };
  // clang-format on
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Catalogue c;
    c.main().key = k.key;
    Record& head = c.record("HHD1");
    head.v[kNoseLength] = k.noseLength;
    head.v[kHeadMountOffset] = k.mountOffset;
    head.v[kHeadMountSize] = k.mountSize;
    Drawing d(c, std::string(k.key) + "-02A");
    d.Build();
    const auto lines = d.Lines(kDimensionPen);
    const bool found = std::any_of(lines.begin(), lines.end(), [&](const auto& l) {
      return l[0] == k.x && l[2] == k.x && l[1] == k.yStart && l[3] == k.yEnd;
    });
    EXPECT_TRUE(found);
  }
}

TEST(LeaderNotes, RowsFromFrontAndRearCounters) {
  Catalogue c;
  c.main().key = "1500D02";
  c.main().v[kPivotPin] = 1.0;
  c.record("CCD1").v[kPivotHoleDiameter] = 0.5;
  c.leaders = {"1500D02,4,x,0,1/8 NPT,5,Rear Pilot,3,Rod End"};
  Drawing d(c, "1500D02-02A");
  d.Build();
  const double halfH = 1.0;  // the head is the taller end
  auto noteRow = [&](const std::string& text) {
    const auto t = d.Text(text);
    return t ? (-t->y - halfH) / d.gap() : std::nan("");
  };
  EXPECT_EQ(noteRow(".5" + kDia + " Pivot Pin"), 1);
  EXPECT_EQ(noteRow("1/8 NPT"), 2);
  EXPECT_EQ(noteRow("Rear Pilot"), 2);
  EXPECT_EQ(noteRow("Rod End"), 4);
  // The title: rowF 5 + 1, without the half height.
  const auto title = d.Text("1500D02-02A");
  ASSERT_TRUE(title);
  EXPECT_EQ(title->y, -6 * 0.75);
}

TEST(LeaderNotes, GapsSkippedNumbersSidePortsAndPortSize) {
  Catalogue c;
  c.leaders = {"1500D01,0,1/8 NPT,7,1/4 NPT,13,Skipped,3,Rod End,99,After End"};
  c.main().key = "1500D0150";  // the side-ports record
  Drawing d(c, "1500D01-02A-50");
  d.Build();
  const auto port = d.Text("1/8 NPT (Typ)");
  ASSERT_TRUE(port);
  EXPECT_EQ(port->y, -1 - 1 * 0.75);
  EXPECT_EQ(d.Text("Rod End")->y, -1 - 3 * 0.75) << "note 7 keeps row 2 free";
  EXPECT_FALSE(d.Text("Skipped"));
  EXPECT_FALSE(d.Text("After End"));
  EXPECT_EQ(d.Text("1500D01-02A-50")->y, -5 * 0.75);
  // The port arrow touches the 0.44 circle around the front port.
  int tips = 0;
  for (const pdwgitem& e : d.list()) {
    if (e.kind == kArrowhead && std::fabs(std::hypot(e.x1 - 0.4375, e.y1) - 0.22) < 1e-9) ++tips;
  }
  EXPECT_EQ(tips, 1);
  // Side ports: no rear port note in the rear end view.
  EXPECT_FALSE(d.Text("1/4 NPT"));
}

// Notes whose text the drawing composes from the record, and where their arrows point: the
// tip lies on the circle of the note's diameter around its target.
TEST(LeaderNotes, ComposedTextsAndTheirTargets) {
  struct Case {
    const char* name;
    const char* key;
    double pivotPin;
    const char* note;  // number and text in the leader list
    std::string text;
    double targetX, tipDistance;
  };
  // clang-format off
  const Case cases[] = {
      {"wrench flats",                "1500D01", 0,  "6,x",   ".375 Wrench Flats",             -0.625, 0.1875},
      {"wrench flats of a through rod", "1500D03", 0, "6,x",  ".375 Wrench Flats (Both ends)", -0.625, 0.1875},
      {"pivot bushing",               "1500D02", -1, "4,x",   ".5" + kDia + " Pivot Bushing",  4.5,    0.25},
      {"plain pivot hole",            "1500D02", 0,  "4,x",   ".5" + kDia + " Hole",           4.5,    0.25},
      {"vent hole",                   "1500D01", 0,  "12,x",  ".125" + kDia + " Vent Hole",    2.271,  0.0625},
      {"hex rod",                     "1500D01", 0,  "9,3/8", "3/8 Hex Rod",                   -0.625, 0.25},
  };
  // clang-format on
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Catalogue c;
    c.main().key = k.key;
    c.main().v[kPivotPin] = k.pivotPin;
    c.main().v[kWrenchFlats] = 0.375;
    c.record("CCD1").v[kPivotHoleDiameter] = 0.5;
    c.leaders = {std::string(k.key) + "," + k.note};
    Drawing d(c, std::string(k.key) + "-02A");
    d.Build();
    const auto note = d.Text(k.text);
    ASSERT_TRUE(note);
    EXPECT_EQ(note->y, -1 - 1 * 0.75) << "first note row";
    int tips = 0;
    for (const pdwgitem& e : d.list()) {
      if (e.kind == kArrowhead && e.y1 < 0 &&
          std::fabs(std::hypot(e.x1 - k.targetX, e.y1) - k.tipDistance) < 1e-9) {
        ++tips;
      }
    }
    EXPECT_EQ(tips, 1);
  }
}

TEST(LeaderNotes, PortSizeByTheFirstFourCharacters) {
  const std::pair<const char*, double> cases[] = {
      {"#10-32", 0.19}, {"1/8 NPT", 0.44}, {"1/4 NPT", 0.57}, {"3/8 NPT", 0.686},
      {"1/4NPT", 0},    {"1/8", 0},        {"", 0},           {"1/2 NPT", 0}};
  for (const auto& [text, size] : cases)
    EXPECT_EQ(PortSize(text), size) << text;
}

TEST(EndViews, FrontEndOfATrunnion) {
  Catalogue c;
  c.main().key = "1500D06";
  Record& head = c.record("HHD1");
  head.v[kNoseLength] = -0.25;
  head.v[kHeadMountSize] = 3;
  Drawing d(c, "1500D06-02A");
  d.Build();
  const double xc = d.cyl().leftX;
  EXPECT_EQ(xc, -2.25 - 2 - 4 * 0.75);
  const double top = 3.0 / 2;  // the trunnion's view height is its mount size
  ExpectRows(d, top, {{"1.00" + kDia, 1}, {"2.00 SQ", 2}}, xc - 2, xc + 2);
  EXPECT_EQ(d.Text("3.00", xc, xc + 3)->x, xc + 1 + 0.75) << "span beside the view";
  const auto pin = d.Text(".500" + kDia, xc - 2, xc + 2);
  ASSERT_TRUE(pin);
  EXPECT_EQ(pin->y, -top - 0.75) << "pin below the view";
}

// The trunnion pin below the front end view is drawn half an inch across in either unit.
TEST(EndViews, TrunnionPinIsHalfAnInch) {
  const std::pair<int, std::string> cases[] = {{0, ".500" + kDia}, {1, "12.7" + kDia}};
  for (const auto& [units, text] : cases) {
    SCOPED_TRACE(text);
    Catalogue c;
    c.main().key = "1500D06";
    Record& head = c.record("HHD1");
    head.v[kNoseLength] = -0.25;
    head.v[kHeadMountSize] = 3;
    Drawing d(c, "1500D06-02A", 0, 0, units);
    d.Build();
    const double xc = d.cyl().leftX;
    const double u = units == 1 ? 25.4 : 1.0;
    const auto pin = d.Text(text, xc - 2 * u, xc + 2 * u);
    ASSERT_TRUE(pin);
    EXPECT_NEAR(pin->y, -1.5 * u - d.gap(), 1e-9);
  }
}

TEST(EndViews, FrontEndOfANoseMountHasNoDimensions) {
  Catalogue c;
  Drawing d(c, "1500D01-02A");
  d.Build();
  const double xc = d.cyl().leftX;
  for (const TextAt& t : d.Texts()) {
    EXPECT_FALSE(t.x > xc - 2 && t.x < xc + 2) << t.text;
  }
}

TEST(EndViews, RearEndRows) {
  struct Case {
    const char* name;
    const char* key;
    double noseLength;
    double clevis, pin;
    std::vector<RowCase> rows;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"clevis, pin, cap and head",   "1500D02", 0.25, 0.75, 1.0,
       {{".75", 1}, {"1.00", 2}, {"1.75" + kDia, 3}, {"2.00" + kDia, 4}}},
      {"no cap diameter: head keeps row + 1", "1500D02", 0, 0, 0,
       {{"2.00" + kDia, 2}}},
      {"front block shows no head",   "1500D05", 0.25, 0, 0,
       {{"1.75" + kDia, 1}}},
  };
  // clang-format on
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Catalogue c;
    c.main().key = k.key;
    c.main().v[kPivotPin] = k.pin;
    c.record("HHD1").v[kNoseLength] = k.noseLength;
    Record& cap = c.record("CCD1");
    cap.v[kClevisWidth] = k.clevis;
    cap.v[kPivotBoss] = 0.5;
    cap.v[kPivotHoleDiameter] = 0.25;
    Drawing d(c, std::string(k.key) + "-02A");
    d.Build();
    const double xc = d.cyl().rightX;
    for (const RowCase& r : k.rows) {
      EXPECT_EQ(d.Row(r.text, 1.0, xc - 1.5, xc + 1.5), r.row) << r.text;
    }
    // Nothing else is dimensioned in the rear end view.
    const auto texts = d.Texts();
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                            [&](const TextAt& t) { return t.x > xc - 1.5 && t.x < xc + 1.5; }),
              static_cast<long>(k.rows.size()));
  }
}

TEST(EndViews, CushionedPivotTurnsItsDimensionsVertical) {
  Catalogue c;
  c.main().key = "1500DG2";
  c.main().v[kPivotPin] = 1.0;
  c.record("HHD1").v[kNoseLength] = 0.25;
  Record& cap = c.record("CCD1");
  cap.v[kClevisWidth] = 0.75;
  cap.v[kPivotBoss] = 0.5;
  cap.v[kPivotHoleDiameter] = 0.25;
  c.leaders = {"1500DG2,7,1/4 NPT"};
  Drawing d(c, "1500DG2-02A");
  d.Build();
  const double xc = d.cyl().rightX;
  EXPECT_EQ(d.Text(".75", xc - 4, xc)->x, xc - 1 - 0.75);
  EXPECT_EQ(d.Text("1.00", xc - 4, xc)->x, xc - 1 - 2 * 0.75);
  EXPECT_EQ(d.Row("1.75" + kDia, 1.0, xc - 1.5, xc + 1.5), 1);
  EXPECT_EQ(d.Row("2.00" + kDia, 1.0, xc - 1.5, xc + 1.5), 2);
  // The rear port note hangs below and left of the centre, its text ending at the shoulder.
  const auto port = d.Text("1/4 NPT");
  ASSERT_TRUE(port);
  EXPECT_EQ(port->x, xc - 0.75 / 8 - 2 * 0.25);
  EXPECT_EQ(port->y, -1.75 / 2 - 0.75);
}

}  // namespace
}  // namespace pistra::test
