#include "accessories/tacc.h"

#include <cmath>
#include <memory>

#include "cylinder/context.h"
#include "data/errors.h"
#include "data/format.h"
#include "data/readers.h"
#include "drawing/shapes.h"
#include "partnum/partnum.h"

namespace pistra {

namespace {

const std::string kAccessoryFile = "PACCESS.DAT";

// The class follows from the leading characters of the part number (letter case counts).
std::unique_ptr<tacc> MakeAccessory(std::string_view partNumber) {
  const std::string head = Chars(partNumber, 1, 5);
  if (head == "M1170") return std::make_unique<tnm>();
  if (head == "M1270") return std::make_unique<trc>();
  const bool maker = PN(partNumber, 1) == 'M';
  if (maker && Chars(partNumber, 3, 3) == "290") return std::make_unique<tpm>();
  if (maker && Chars(partNumber, 2, 3) == "190") return std::make_unique<tnut>();
  return std::make_unique<tnullpart>();
}

}  // namespace

// ---- loading ----

bool tacc::LoadRecord(Context& ctx) {
  const auto index = ctx.data.File(kAccessoryFile);
  TextFile file = index->Reader();
  if (!index->FindKeyLine(partNumber, file)) return false;
  const int dataLine = file.Line();
  recordLine = dataLine;
  ReadValues(file);
  CheckTextSize(file, dataLine);
  ScaleNineteen(ctx.ItemList.unitFactor);
  return true;
}

bool tnullpart::LoadRecord(Context&) {
  return false;
}

// A clevis key line carries the NUT.DAT key of its jam nut after the part number.
bool trc::LoadRecord(Context& ctx) {
  const auto index = ctx.data.File(kAccessoryFile);
  TextFile file = index->Reader();
  jamNutKey = index->FindRecord(partNumber, file);
  if (jamNutKey.empty()) return false;
  const int dataLine = file.Line();
  recordLine = dataLine;
  ReadValues(file);
  CheckTextSize(file, dataLine);
  ScaleNineteen(ctx.ItemList.unitFactor);
  return true;
}

// A nut record is its NUT.DAT key and one number, the text size; nothing else is loaded.
bool tnut::LoadRecord(Context& ctx) {
  const auto index = ctx.data.File(kAccessoryFile);
  TextFile file = index->Reader();
  drawKey = index->FindRecord(partNumber, file);
  if (drawKey.empty()) return false;
  const int dataLine = file.Line();
  recordLine = dataLine;
  textSize = ReadNumber(file);
  file.SkipLine();
  CheckTextSize(file, dataLine);
  textSize *= ctx.ItemList.unitFactor;
  return true;
}

void tacc::ReadValues(TextFile&) {}

void tacc::ReadNineteen(TextFile& file) {
  for (double* v :
       {&textSize, &leftOffset, &upOffset, &dim4, &dim5, &dim6, &dim7, &dim8, &dim9, &dim10, &dim11,
        &dim12, &dim13, &dim14, &dim15, &dim16, &dim17, &dim18, &dim19}) {
    *v = ReadNumber(file);
  }
  file.SkipLine();
}

void tacc::ScaleNineteen(double factor) {
  ScaleValues({&textSize, &leftOffset, &upOffset, &dim4, &dim5, &dim6, &dim7, &dim8, &dim9, &dim10,
               &dim11, &dim12, &dim13, &dim14, &dim15, &dim16, &dim17, &dim18, &dim19},
              factor);
}

// The drawing scale is 8 / textSize: a text size of 0 or below would give an infinite or
// mirrored scale, so such a record is refused as a catalogue error.
void tacc::CheckTextSize(const TextFile& file, int dataLine) const {
  if (textSize > 0 && std::isfinite(textSize)) return;
  throw DataError(
      file.name(), dataLine,
      "accessory " + partNumber + " has text size " + FormatDxf(textSize) + "; it must be above 0");
}

// The shape names of the views: "nm" + the part number from character 6 on, so that the
// larger nose mounts M1170010 and M1170011 keep their own outlines.
void tnm::ReadValues(TextFile& file) {
  ReadNineteen(file);
  drawKey = "nm" + Chars(partNumber, 6);
}

void trc::ReadValues(TextFile& file) {
  ReadNineteen(file);
  drawKey = "rc" + Chars(partNumber, 6, 2);
}

void tpm::ReadValues(TextFile& file) {
  ReadNineteen(file);
  drawKey = "pm" + Chars(partNumber, 2, 1) + Chars(partNumber, 6, 2);
}

// ---- drawing ----

double tacc::DrawView(Context& ctx, char letter, double x, double y, bool mirrored) {
  InsertShape(ctx.data, ctx.ItemList, drawKey + letter, x, y, 0, mirrored, 0, 0);
  return mirrored ? x - ViewLength() : x + ViewLength();
}

void tacc::DrawViewDims(Context&, char, double, double) {}

void tacc::DrawViews(Context&) {}

double tacc::ViewLength() const {
  return 0.0;
}

// The accessory's text is 8 pixels high on screen; its dimension rows are three texts apart.
void tacc::DrawAccessory(Context& ctx) {
  itemlist& list = ctx.ItemList;
  // Read again rather than rescaled, so that inch values come back exactly.
  if (list.unitFactor != loadedUnitFactor_) Load(ctx);
  if (!(textSize > 0)) return;  // nothing loaded: there is no scale to draw at
  list.scale = 8 / textSize;
  list.autoTextHeight = 8 / list.scale;
  if (list.autoText == 1) list.textHeight = list.autoTextHeight;
  ctx.CylInfo.DimRowGap = 3 * list.textHeight;
  list.charWidth = 0.5;
  ctx.CylInfo.UnitFactor = list.unitFactor;  // the nuts are read in the drawing's units
  DrawViews(ctx);
}

bool tacc::Load(Context& ctx) {
  loadedUnitFactor_ = ctx.ItemList.unitFactor;
  return LoadRecord(ctx);
}

bool SelectAccessory(Context& ctx, const std::string& partNumber) {
  ctx.Accessory.reset();
  ctx.Accessory = MakeAccessory(partNumber);
  ctx.Accessory->partNumber = partNumber;
  return ctx.Accessory->Load(ctx);
}

void DrawAccessory(Context& ctx) {
  if (ctx.Accessory) ctx.Accessory->DrawAccessory(ctx);
}

}  // namespace pistra
