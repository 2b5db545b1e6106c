#pragma once
// The user's preferences in SETTINGS.DAT: six CR LF lines.
//   1  show dimensions at start-up, automatic text size, DXF dimensions: "1 1 0"
//   2  manual text size, "#.###" ("0" when it has no digits)
//   3-5 the primary, hidden and dimension layer names, at most 20 characters each
//   6  units: 0 inches, 1 millimetres

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "data/datafolder.h"
#include "data/errors.h"

namespace pistra {

struct Settings {
  bool showDimensions = true;
  bool autoText = true;
  bool dxfDims = true;
  double manualTextSize = 0;
  std::array<std::string, 3> layerName{"PRIMARY", "HIDDEN", "DIMS"};
  int units = 0;
};

inline constexpr std::size_t kLayerNameLength = 20;

// Position of the first byte (Windows-1252) among the first 20 of a layer name that a CAD
// program cannot read in a layer name: control characters, the bytes Windows-1252 leaves
// undefined, and < > / \ " : ; ? * | = `. Every DXF entity carries its layer name, so one such
// byte makes the whole file unreadable. -1 when the name is fine.
int UnreadableLayerByte(std::string_view name);

// Reads SETTINGS.DAT from the data folder. A missing file, a file that ends before its six
// lines, a token that is not a number, a negative text size, a layer name a CAD program
// cannot read, or units other than 0 and 1 raise DataError naming the file and the line.
Settings ReadSettings(const DataFolder& data);

// The desktop program's reading: line by line, so that one bad line costs only its own
// settings. Each line that is bad, or missing at the end of the file, leaves the defaults of
// its settings and adds its problem (file and line) to `problems`; every good line is kept.
// A missing or unreadable file still raises DataError.
Settings ReadSettingsByLine(const DataFolder& data, std::vector<DataError>& problems);

// The six lines of the file, each ended by CR LF; layer names cut to 20 characters.
std::string FormatSettings(const Settings& settings);

// Writes the six lines through the one output-file writer (data/outfile.h), so a failed
// write keeps the old settings. Raises OutputError.
void WriteSettings(const std::filesystem::path& file, const Settings& settings);

}  // namespace pistra
