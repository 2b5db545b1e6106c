#pragma once
// Accessories that fit a cylinder: nose mounts, rod clevises, pivot mounts and hexagon nuts.
// An accessory is known only by its part number; its class follows from the leading
// characters and its dimensions come from PACCESS.DAT. Mounts and the clevis draw their
// three views from the shape library; nuts are computed from NUT.DAT.

#include <string>
#include <string_view>

#include "data/textfile.h"

namespace pistra {

struct Context;

// The accessory base. Lengths are in drawing units once loaded. The virtual operations stand
// in their fixed slot order (the destructor comes last on purpose).
class tacc {
 public:
  tacc() = default;
  tacc(const tacc&) = delete;
  tacc& operator=(const tacc&) = delete;

  // Slot 0: finds the record of partNumber in PACCESS.DAT (the whole key line) and loads it,
  // scaled by the drawing's unit factor. False when the record is not there. A record whose
  // text size is not above 0 raises DataError naming PACCESS.DAT, its line and the record.
  virtual bool LoadRecord(Context& ctx);
  // Slot 1: inserts the library shape drawKey + letter at (x, y); returns x moved on by
  // ViewLength (backwards when mirrored).
  virtual double DrawView(Context& ctx, char letter, double x, double y, bool mirrored);
  // Slot 2: the dimensions of one view ('F', 'T' or 'S'); the base draws none.
  virtual void DrawViewDims(Context& ctx, char letter, double x, double y);
  // Slot 3: reads the data line of the record; the base reads nothing.
  virtual void ReadValues(TextFile& file);
  // Slot 4: places the views, their dimensions and the label; the base draws nothing.
  virtual void DrawViews(Context& ctx);
  // Slot 5.
  virtual double ViewLength() const;
  virtual ~tacc() = default;

  // LoadRecord in the drawing's current units; remembers those units.
  bool Load(Context& ctx);
  // Sets the view scale and text sizes from textSize, then draws the views. When the
  // drawing's units changed since loading, the record is read again in the new units first.
  void DrawAccessory(Context& ctx);

  double leftOffset = 0;  // value 2 of the data line
  double upOffset = 0;    // value 3
  double textSize = 0;    // value 1: text height of the accessory drawing
  double dim4 = 0, dim5 = 0, dim6 = 0, dim7 = 0, dim8 = 0, dim9 = 0, dim10 = 0, dim11 = 0;
  double dim12 = 0, dim13 = 0, dim14 = 0, dim15 = 0, dim16 = 0, dim17 = 0, dim18 = 0, dim19 = 0;
  std::string partNumber;
  std::string jamNutKey;  // rod clevis: NUT.DAT key of its jam nut
  std::string drawKey;    // mounts and clevis: shape name base; nut: its NUT.DAT key
  int recordLine = 0;     // PACCESS.DAT line of the loaded values, for messages

 protected:
  double loadedUnitFactor_ = 0;  // the unit factor the values were loaded with
  // The 19 values of a mount or clevis data line, in file order, then the rest of the line.
  void ReadNineteen(TextFile& file);
  void ScaleNineteen(double factor);
  // Refuses a loaded record that gives the drawing no scale.
  void CheckTextSize(const TextFile& file, int dataLine) const;
};

// A part number that names no accessory: loads nothing, draws nothing.
class tnullpart : public tacc {
 public:
  bool LoadRecord(Context& ctx) override;
};

// Nose mount, part numbers M1170...
class tnm : public tacc {
 public:
  void DrawViewDims(Context& ctx, char letter, double x, double y) override;
  void ReadValues(TextFile& file) override;
  void DrawViews(Context& ctx) override;
};

// Rod clevis with its jam nut, part numbers M1270...
class trc : public tacc {
 public:
  bool LoadRecord(Context& ctx) override;
  void DrawViewDims(Context& ctx, char letter, double x, double y) override;
  void ReadValues(TextFile& file) override;
  void DrawViews(Context& ctx) override;
};

// Pivot mount, part numbers M?290...
class tpm : public tacc {
 public:
  void DrawViewDims(Context& ctx, char letter, double x, double y) override;
  void ReadValues(TextFile& file) override;
  void DrawViews(Context& ctx) override;
};

// Hexagon nut, part numbers M190...; drawKey is its NUT.DAT key.
class tnut : public tacc {
 public:
  bool LoadRecord(Context& ctx) override;
  // 'r' the end view with its thread note, any other letter the side view with its thickness.
  double DrawView(Context& ctx, char letter, double x, double y, bool mirrored) override;
  void DrawViews(Context& ctx) override;
};

// Replaces ctx.Accessory by an object of the class the part number names and loads its
// record. True when the part number is an accessory whose record was found.
bool SelectAccessory(Context& ctx, const std::string& partNumber);

// Draws ctx.Accessory into ctx.ItemList; nothing when there is none or nothing was loaded.
void DrawAccessory(Context& ctx);

// Nut views drawn from NUT.DAT (nothing when the key is not there).
inline constexpr int kNutEndView = 1;   // across the hexagon, centred at (x, y)
inline constexpr int kNutSideView = 2;  // across two flats, from x to x + thickness, axis at y
void DrawNut(Context& ctx, std::string_view key, int kind, double x, double y);

}  // namespace pistra
