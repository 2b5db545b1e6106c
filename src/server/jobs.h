#pragma once
// Everything the server asks of the core, in one place: check a part number, build its
// drawing into DXF or picture bytes, list accessories, read the ordering text and the option
// codes, and tell one version of the catalogue from the next. Each call is independent and
// safe to make from several threads at once. Texts are Windows-1252 bytes, as in the core.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "drawing/dxf.h"
#include "partnum/explain.h"
#include "partnum/partnum.h"

namespace pistra::server {

enum class Format { Dxf, Svg, Png, Pdf };
// The rod's place: as the desktop program chooses for a new part number, or as asked.
enum class Stroke { Initial, Retracted, Mid, Full };

struct DrawingParams {
  std::string partNumber;
  Format format = Format::Dxf;
  Stroke stroke = Stroke::Initial;
  std::optional<int> units;  // 0 inches, 1 millimetres; unset: the catalogue's settings
  std::optional<bool> dims;  // dimensions in the DXF and in pictures; unset: the settings
  DxfFormat dxfFormat = DxfFormat::Minimal;  // of a DXF drawing
  int width = 1600, height = 1000;
};

// A refused part number: the number of its error and the text of erLEADER.DAT.
struct Refusal {
  int number = 0;
  std::string text;
};

struct CheckResult {
  std::string partNumber;
  std::optional<Refusal> refusal;
  bool accessory = false;
  std::optional<Explained> explained;  // an accepted cylinder
};

struct DrawingResult {
  CheckResult check;
  std::string bytes;  // empty when refused
};

struct AccessoriesResult {
  std::optional<Refusal> refusal;
  bool notACylinder = false;  // the part number is an accessory
  std::vector<std::string> entries;
};

class Jobs {
 public:
  explicit Jobs(std::filesystem::path dataFolder);

  // Changes whenever a data file of the catalogue changes; drawings depend on nothing else.
  std::string Version() const;
  // The catalogue's main files are there and readable.
  bool Ready() const;

  // The part-number dialog's check, as `pistra-cli check` runs it.
  CheckResult Check(std::string_view partNumber) const;
  // The drawing of `pistra-cli draw`: the same DXF bytes, the same pictures.
  DrawingResult Draw(const DrawingParams& params) const;
  // "This Cylinder" for a part number, else every accessory.
  AccessoriesResult Accessories(const std::optional<std::string>& partNumber) const;
  // The lines of order.dat; none when the catalogue has no such file.
  std::vector<std::string> OrderLines() const;
  // optcdes.dat, for a builder that assembles part numbers.
  OptionCodes OptionList() const;

  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

}  // namespace pistra::server
