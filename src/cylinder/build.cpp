// The build driver: from a drawing request to the finished cylinder drawing.

#include "cylinder/build.h"

#include <memory>
#include <string>

#include "accessories/tacc.h"
#include "cylinder/rout.h"
#include "data/cylinfo.h"
#include "data/errors.h"
#include "data/leaders.h"
#include "drawing/itemlist.h"
#include "drawing/plausible.h"
#include "drawing/shapes.h"

namespace pistra {

namespace {

// A drawing at infinite or absurd positions is never shown or written: the list is emptied
// and the record it was built from is named.
void RefuseImplausible(Context& ctx, const char* file, int line, const std::string& source) {
  const std::string bad = ImplausibleValue(ctx.ItemList);
  if (bad.empty()) return;
  ClearDrawing(ctx.ItemList);
  throw DataError(
      file, line,
      source + " gives a drawing with " + bad + ", beyond what any real part reaches (" +
          "the bound is " + std::to_string(static_cast<int>(kDrawingBound)) +
          " drawing units); a value of the record or of a file it draws on is out " + "of range");
}

// A data file refused half-way through the build (a shape value out of reach, a malformed
// number) leaves no half-made drawing behind either.
template <typename Steps>
void BuildOrClear(Context& ctx, Steps steps) {
  try {
    steps();
  } catch (const DataError&) {
    ClearDrawing(ctx.ItemList);
    throw;
  }
}

}  // namespace

rout& CreateCylRout(Context& ctx) {
  ctx.CylRout = std::make_unique<rout>(ctx, LoadOptionCodes(ctx.data));
  return *ctx.CylRout;
}

void Build(Context& ctx, const tcyl& request) {
  if (request.partNumber == "0") {
    ClearDrawing(ctx.ItemList);
    return;
  }
  ctx.CylInfo.UnitFactor = ctx.ItemList.unitFactor;
  if (request.partKind != 'M') {
    BuildOrClear(ctx, [&] { DrawAccessory(ctx); });
    RefuseImplausible(ctx, "PACCESS.DAT", ctx.Accessory ? ctx.Accessory->recordLine : 0,
                      "accessory " + request.partNumber);
    return;
  }
  rout& cyl = ctx.CylRout ? *ctx.CylRout : CreateCylRout(ctx);
  cyl.list = &ctx.ItemList;
  cyl.strokePos = static_cast<std::int8_t>(request.strokePos);
  cyl.midStroke = request.midStroke;
  cyl.optionFlags = request.optionFlags;
  BuildOrClear(ctx, [&] { cyl.BuildCylinder(request); });
  RefuseImplausible(ctx, "CYLINFO1.DAT", ctx.CylInfo.MainLine,
                    "record " + Chars(request.partNumber, 1, 7) + " of " + request.partNumber);
}

std::uint8_t InitialStrokePos(std::string_view partNumber) {
  return PN(partNumber, 5) == 'R' ? 1 : 0;
}

rout::rout(Context& context, OptionCodes codes)
    : ctx(context), list(&context.ItemList), optionCodes(std::move(codes)) {}

rlod& rout::info() const {
  return ctx.CylInfo;
}

void rout::Shape(std::string_view name, double x, double y, double angleDeg, bool mirrored,
                 double stretchFrom, double stretchBy) {
  InsertShape(ctx.data, out(), name, x, y, angleDeg, mirrored, stretchFrom, stretchBy);
}

void rout::BuildCylinder(const tcyl& request) {
  rlod& cyl = info();
  partNumber = request.partNumber;
  const OptionResult options = OptionBits(partNumber, optionCodes);
  optionFlags = options.bits;
  ParseExtensions(options.extension, cyl);
  ReadStroke();
  LoadCylinder(ctx.data, cyl, partNumber, optionFlags, ctx.listener);
  cyl.ThreadLength += cyl.Extension2A;
  cyl.RodExtension += cyl.Extension1A;
  boreLetter = BoreLetter(Chars(partNumber, 1, 4));
  leaderList = pistra::LeaderNotes(ctx.data, Chars(partNumber, 1, 7));
  ComposeViewShapes();
  viewHeight = cyl.HeadHeight > cyl.CapHeight ? cyl.HeadHeight : cyl.CapHeight;
  if (PN(7) == '6') viewHeight = cyl.HeadMountSize;
  SetScaleAndText();
  CheckDrawable();
  DrawSideView();
  PlaceEndViews();
}

// The stroke field follows the mount code: characters 8 to 10 of a multiposition part
// number, 9 to 11 of any other.
void rout::ReadStroke() {
  const int start = PN(7) == '-' ? 8 : 9;
  const std::string field = Chars(partNumber, start, 3);
  const double inches = DecodeLength(field);
  if (inches < 0) {
    throw DataError("part number " + partNumber, 0,
                    "the stroke \"" + field + "\" is not a length code");
  }
  stroke = inches * info().UnitFactor;
}

// A '-' in front of an end code asks for the bore-and-mount specific outline; "VOL" and "DBL"
// draw both ends with the same outline.
void rout::ComposeViewShapes() {
  rlod& cyl = info();
  const std::string mount = Chars(partNumber, 5, 3);
  if (pistra::PN(cyl.FrontEndCode, 1) == '-') {
    frontViewShape = "f" + boreLetter + mount;
    cyl.FrontEndCode = Chars(cyl.FrontEndCode, 2);
  } else if (cyl.FrontEndCode == "VOL") {
    frontViewShape = "r" + cyl.RearEndCode;
    cyl.HeadHeight = cyl.CapHeight;
  } else {
    frontViewShape = "f" + cyl.FrontEndCode;
  }
  if (pistra::PN(cyl.RearEndCode, 1) == '-') {
    rearViewShape = "r" + boreLetter + mount;
    // A two-letter mount code XY (followed by its '-') is written X0Y in rear view names.
    if (pistra::PN(rearViewShape, 5) == '-') {
      rearViewShape = Chars(rearViewShape, 1, 3) + "0" + Chars(rearViewShape, 4, 1);
    }
    cyl.RearEndCode = Chars(cyl.RearEndCode, 2);
  } else if (cyl.RearEndCode == "DBL") {
    rearViewShape = "f" + cyl.FrontEndCode;
    cyl.CapHeight = cyl.HeadHeight;
  } else {
    rearViewShape = "r" + cyl.RearEndCode;
  }
}

// The starting scale fits the cylinder's length and both end views into 480 screen units;
// automatic text keeps the same size relative to the cylinder for every part number.
void rout::SetScaleAndText() {
  rlod& cyl = info();
  const double span = cyl.BaseLength + cyl.HeadHeight + cyl.CapHeight;
  if (!(span > 0)) {
    throw DataError("CYLINFO1.DAT", info().MainLine,
                    "record " + Chars(partNumber, 1, 7) +
                        ": base length, head height and cap height add up to no length");
  }
  itemlist& l = out();
  l.scale = 480 / span;
  l.autoTextHeight = 16 / l.scale;
  if (l.autoText == 1) l.textHeight = l.autoTextHeight;
  cyl.DimRowGap = 3 * l.textHeight;
  l.charWidth = 0.5;
}

// Values the side view divides by or decodes are refused before anything is drawn, so a bad
// record or part number never leaves half a drawing or a drawing at an infinite position.
void rout::CheckDrawable() {
  if (Chars(partNumber, 1, 4) != "2000" && info().StrokePitch == 0) {
    throw DataError("CYLINFO1.DAT", info().MainLine,
                    "record " + Chars(partNumber, 1, 7) + ": the stroke pitch is 0");
  }
  if (PN(7) == '-') SecondStroke();
}

void rout::PlaceEndViews() {
  const rlod& cyl = info();
  leftX -= cyl.HeadHeight > 0 ? cyl.HeadHeight : cyl.CapHeight;
  leftX -= 4 * cyl.DimRowGap;
  rightX += cyl.CapHeight > 0 ? cyl.CapHeight : cyl.HeadHeight;
  rightX += 2 * cyl.DimRowGap;
  Shape(frontViewShape, leftX, 0);
  DimFrontEnd(leftX, 0);
  Shape(rearViewShape, rightX, 0);
  DimRearEnd(rightX, 0);
}

}  // namespace pistra
