// The build driver: stroke field, record changes, end-view names, view height, scale and
// text height, and the part numbers and records it refuses to draw.

#include <gtest/gtest.h>

#include <functional>

#include "data/errors.h"
#include "fixture.h"

namespace pistra::test {
namespace {

TEST(BuildDriver, PartNumberZeroEmptiesTheDrawing) {
  Catalogue c;
  Drawing d(c, "1500D01-02A");
  d.Build();
  ASSERT_FALSE(d.list().empty());
  d.request.partNumber = "0";
  pistra::Build(d.ctx(), d.request);  // no ClearDrawing first: the build itself empties
  EXPECT_TRUE(d.list().empty());
}

TEST(BuildDriver, StrokeFieldInBothFormsAndBothUnits) {
  struct Case {
    const char* name;
    const char* partNumber;
    int units;
    double stroke;
  };
  // clang-format off
  const Case cases[] = {
      {"standard form reads 9 to 11",      "1500D01-01A",      0, 1.0},
      {"sixteenths letter",                "1500D01-05H",      0, 5.4375},
      {"millimetres",                      "1500D01-05H",      1, 138.1125},
      {"multiposition reads 8 to 10",      "1500D1-02A-01A",   0, 2.0},
      {"multiposition, options after",     "1500D1-03P-01A-01", 0, 3.9375},
  };
  // clang-format on
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Catalogue c;
    c.main().key = "1500D1-";
    c.mains.push_back(MainRecord{});
    c.record("D-1500").v = {0.5, 0.25, 0.75};
    Drawing d(c, k.partNumber, 0, 0, k.units);
    d.Build();
    EXPECT_DOUBLE_EQ(d.cyl().stroke, k.stroke);
  }
}

TEST(BuildDriver, ShapeNamesOfTheWholeDrawingInOrder) {
  Catalogue c;
  Drawing d(c, "1500D01-02A");
  d.Build();
  const std::vector<std::string> expected{"REKrthd", "M1HD1", "CRMPK", "M2CD1",
                                          "CRMPK",   "fHD1",  "rCD1"};
  EXPECT_EQ(d.missingShapes, expected);
}

TEST(BuildDriver, EndViewNamesFromEndCodes) {
  struct Case {
    const char* name;
    const char* key;
    const char* words;
    const char* partNumber;
    const char* front;
    const char* rear;
  };
  // clang-format off
  const Case cases[] = {
      {"plain codes",               "1500D01", "HD1 CD1 RE",   "1500D01-02A",     "fHD1",    "rCD1"},
      {"dash codes, 3-letter mount", "1500D01", "-HD1 -CD1 RE", "1500D01-02A",     "fKD01",   "rKD01"},
      {"dash codes, 2-letter mount", "1500D1-", "-HD1 -CD1 RE", "1500D1-02A-01A",  "fKD1-",   "rKD01"},
      {"volume chamber front",      "1500V01", "VOL CD1 RE",   "1500V01-02A",     "rCD1",    "rCD1"},
      {"double-ended rear",         "1500D01", "HD1 DBL RE",   "1500D01-02A",     "fHD1",    "fHD1"},
  };
  // clang-format on
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Catalogue c;
    c.main().key = k.key;
    c.main().words = k.words;
    c.record("D-1500").v = {0.5, 0.25, 0.75};
    Drawing d(c, k.partNumber);
    d.Build();
    EXPECT_EQ(d.cyl().frontViewShape, k.front);
    EXPECT_EQ(d.cyl().rearViewShape, k.rear);
    // The end views are the last two shapes placed.
    ASSERT_GE(d.missingShapes.size(), 2u);
    EXPECT_EQ(d.missingShapes[d.missingShapes.size() - 2], k.front);
    EXPECT_EQ(d.missingShapes.back(), k.rear);
  }
}

TEST(BuildDriver, DashCodesKeepTheirTailForSideViewShapes) {
  Catalogue c;
  c.main().words = "-HD1 -CD1 RE";
  Drawing d(c, "1500D01-02A");
  d.Build();
  EXPECT_EQ(d.ctx().CylInfo.FrontEndCode, "HD1");
  EXPECT_EQ(d.ctx().CylInfo.RearEndCode, "CD1");
  EXPECT_EQ(d.missingShapes[1], "M1HD1");
  EXPECT_EQ(d.missingShapes[3], "M2CD1");
}

TEST(BuildDriver, VolumeAndDoubleEndedCopyTheOtherEndsHeight) {
  Catalogue vol;
  vol.main().key = "1500V01";
  vol.main().words = "VOL CD1 RE";
  Drawing v(vol, "1500V01-02A");
  v.Build();
  EXPECT_EQ(v.ctx().CylInfo.HeadHeight, 1.75);  // the cap's height
  EXPECT_EQ(v.cyl().viewHeight, 1.75);

  Catalogue dbl;
  dbl.main().words = "HD1 DBL RE";
  Drawing d(dbl, "1500D01-02A");
  d.Build();
  EXPECT_EQ(d.ctx().CylInfo.CapHeight, 2.0);  // the head's height
  // The scale counts the copied height: 480 / (3.75 + 2 + 2), so the row gap is 0.775; the
  // rear end view stands the head's height and two row gaps behind the rear end (4.5).
  EXPECT_DOUBLE_EQ(d.gap(), 0.775);
  EXPECT_DOUBLE_EQ(d.cyl().rightX, 4.5 + 2.0 + 2 * 0.775);
}

TEST(BuildDriver, ViewHeightScaleAndTextHeight) {
  Catalogue c;
  Drawing d(c, "1500D01-02A");
  d.Build();
  EXPECT_EQ(d.cyl().viewHeight, 2.0);
  EXPECT_EQ(d.list().scale, 64.0);  // 480 / (3.75 + 2 + 1.75)
  EXPECT_EQ(d.list().autoTextHeight, 0.25);
  EXPECT_EQ(d.list().textHeight, 0.25);
  EXPECT_EQ(d.gap(), 0.75);
  EXPECT_EQ(d.list().charWidth, 0.5);

  // A trunnion's view height is its mount size, even below the head's height.
  Catalogue t;
  t.main().key = "1500D06";
  t.record("HHD1").v[kHeadMountSize] = 1.5;
  Drawing dt(t, "1500D06-02A");
  dt.Build();
  EXPECT_EQ(dt.cyl().viewHeight, 1.5);
}

TEST(BuildDriver, ManualTextHeightStaysWhateverTheScale) {
  Catalogue c;
  Drawing d(c, "1500D01-02A");
  d.list().autoText = 0;
  d.list().textHeight = 0.1;
  d.Build();
  EXPECT_EQ(d.list().autoTextHeight, 0.25);
  EXPECT_EQ(d.list().textHeight, 0.1);
  EXPECT_DOUBLE_EQ(d.gap(), 0.3);
}

TEST(BuildDriver, ExtensionsLengthenThreadAndRod) {
  Catalogue c;
  Drawing d(c, "1500D01-02A-1201A00I");  // rod extension 1", thread extension 1/2"
  d.Build();
  const rlod& cyl = d.ctx().CylInfo;
  EXPECT_EQ(cyl.Extension1A, 1.0);
  EXPECT_EQ(cyl.Extension2A, 0.5);
  EXPECT_EQ(cyl.ThreadLength, 1.5);
  EXPECT_EQ(cyl.RodExtension, 2.25);
}

TEST(BuildDriver, RefusesWhatItCannotDrawBeforeDrawingAnything) {
  struct Case {
    const char* name;
    const char* partNumber;
    double strokePitch;
    const char* inMessage;
  };
  // clang-format off
  const Case cases[] = {
      {"stroke pitch 0",                 "1500D01-02A",    0, "CYLINFO1.DAT, line 2: record 1500D01: the stroke pitch is 0"},
      {"stroke not a length code",       "1500D01-0XA",    1, "\"0XA\" is not a length code"},
      {"mid position not digits",        "1500D1-02A-AB",  1, "mid position \"AB\" is not a length code"},
      {"mid position missing",           "1500D1-02A",     1, "mid position \"\" is not a length code"},
  };
  // clang-format on
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Catalogue c;
    c.main().v[kStrokePitch] = k.strokePitch;
    c.mains.push_back(c.main());
    c.mains.back().key = "1500D1-";
    Drawing d(c, k.partNumber);
    try {
      d.Build();
      ADD_FAILURE() << "no DataError";
    } catch (const DataError& e) {
      EXPECT_NE(std::string(e.what()).find(k.inMessage), std::string::npos) << e.what();
    }
    EXPECT_TRUE(d.list().empty());
  }
}

// Values that make no usable drawing (infinite positions, positions far beyond any real
// cylinder, texts a DXF file writes with height 0) are refused as a fault of the record the
// drawing was built from, naming file, line, record and part number; nothing is left drawn.
TEST(BuildDriver, RefusesADrawingNoCadProgramCouldUse) {
  struct Case {
    const char* name;
    std::function<void(Catalogue&)> damage;
    double manualTextHeight;  // 0: automatic
    const char* inMessage;
  };
  // clang-format off
  const Case cases[] = {
      {"denormal stroke pitch",  [](Catalogue& c) { c.main().v[kStrokePitch] = 1e-320; }, 0, "= inf"},
      {"tiny stroke pitch",      [](Catalogue& c) { c.main().v[kStrokePitch] = 1e-9; },   0, "beyond"},
      {"cap height 1e308",       [](Catalogue& c) { c.record("CCD1").v[kCapHeight] = 1e308; }, 0, "beyond"},
      {"rear crimp at -1e308",   [](Catalogue& c) { c.record("CCD1").v[kRearTubeEnd] = -1e308; }, 0, "beyond"},
      {"text height rounds to 0", [](Catalogue&) {}, 1e-300, "Text height = 1e-300"},
  };
  // clang-format on
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Catalogue c;
    k.damage(c);
    Drawing d(c, "1500D01-02A");
    if (k.manualTextHeight > 0) {
      d.list().autoText = 0;
      d.list().textHeight = k.manualTextHeight;
    }
    try {
      d.Build();
      ADD_FAILURE() << "no DataError";
    } catch (const DataError& e) {
      const std::string what = e.what();
      EXPECT_EQ(
          what.rfind("CYLINFO1.DAT, line 2: record 1500D01 of 1500D01-02A gives a drawing", 0), 0u)
          << what;
      EXPECT_NE(what.find(k.inMessage), std::string::npos) << what;
    }
    EXPECT_TRUE(d.list().empty());
  }
  // A shape's own value out of reach is the fault of the shape library's line that holds it,
  // not of the record that placed the shape.
  {
    Catalogue c;
    c.shapes = {"M1HD1", "1 0 0 2147483648 1 0", "0 0 0"};
    Drawing d(c, "1500D01-02A");
    try {
      d.Build();
      ADD_FAILURE() << "no DataError";
    } catch (const DataError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("FINAL.QZW, line 2: the end point x 2147483648 of "
                                            "shape 'M1HD1' is beyond",
                                            0),
                0u)
          << e.what();
    }
    EXPECT_TRUE(d.list().empty());
  }
  // The undamaged record draws, also with the smallest text a user may ask for.
  Catalogue c;
  Drawing d(c, "1500D01-02A");
  d.list().autoText = 0;
  d.list().textHeight = 0.001;
  EXPECT_NO_THROW(d.Build());
  EXPECT_FALSE(d.list().empty());
}

TEST(BuildDriver, BoreTwoThousandNeedsNoStrokePitch) {
  Catalogue c;
  c.main().key = "2000S01";
  c.main().v[kStrokePitch] = 0;
  Drawing d(c, "2000S01-03A");
  d.Build();
  EXPECT_DOUBLE_EQ(d.cyl().BodyLength(), 4.25);
}

TEST(BuildDriver, RecordWithoutLengthIsRefused) {
  Catalogue c;
  c.main().v[kBaseLength] = 0;
  c.record("HHD1").v[kHeadHeight] = 0;
  c.record("CCD1").v[kCapHeight] = 0;
  Drawing d(c, "1500D01-02A");
  EXPECT_THROW(d.Build(), DataError);
}

}  // namespace
}  // namespace pistra::test
