#pragma once
// The jobs of pistra-cli, free of command-line parsing so that each reads as the desktop
// program's own sequence: check a part number, draw it, list accessories.

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "drawing/dxf.h"
#include "jobs/drawjob.h"

namespace pistra::cli {

// Exit codes.
inline constexpr int kDone = 0;
inline constexpr int kRefused = 1;
inline constexpr int kFileFailed = 2;
inline constexpr int kUsage = 64;

// The data folder: the one asked for, else the working directory when it holds the cylinder
// file, else the catalogue that ships with the program.
std::filesystem::path ChooseDataFolder(const std::optional<std::string>& asked);

// The output formats this program can write: pictures too when it was built with them.
const std::vector<jobs::OutputFormat>& OutputFormats();

using jobs::StrokeChoice;

struct PictureRequest {
  std::filesystem::path png, svg, pdf;
  int width = 1600, height = 1000;
  Background background = Background::White;
  Paper paper = Paper::Auto;
  bool any() const { return !png.empty() || !svg.empty() || !pdf.empty(); }
};

struct DrawRequest {
  std::string partNumber;
  std::filesystem::path dxf;
  DxfFormat dxfFormat = DxfFormat::Minimal;
  StrokeChoice stroke = StrokeChoice::Initial;
  std::optional<int> units;  // 0 inches, 1 millimetres
  std::optional<bool> dxfDims;
  std::optional<double> manualTextSize;  // set: manual text of this size
  bool autoText = false;                 // true: automatic text whatever the settings say
  PictureRequest pictures;
  std::filesystem::path datasheet;       // the one-page datasheet, a PDF on paper
  std::filesystem::path step, stl, glb;  // solid model files
  std::filesystem::path iges, obj;       // the OBJ's material file beside it: MaterialFile(obj)
  std::filesystem::path threeMf;         // 3MF, for 3-D printing
  bool simpleModels = false;             // solid models simplified (--detail simple)
  bool anyModel() const {
    return !step.empty() || !stl.empty() || !glb.empty() || !iges.empty() || !obj.empty() ||
           !threeMf.empty();
  }
  std::string language = "en";           // of the title block's and datasheet's fixed words
};

// The material file an OBJ file names, beside it: NAME.mtl for NAME.obj.
std::filesystem::path MaterialFile(const std::filesystem::path& obj);

// Each job prints its answer to `out` and its complaints to `err`, and returns the exit code.
// A data file or output file that fails raises DataError or OutputError for the caller.
// With `explain`, an accepted cylinder is also spelt out line by line: bore, mount, options,
// stroke (and mid position) in inches and millimetres, extensions.
int RunCheck(const std::filesystem::path& data, const std::string& partNumber, std::ostream& out,
             std::ostream& err, bool explain = false);
int RunDraw(const std::filesystem::path& data, const DrawRequest& request, std::ostream& out,
            std::ostream& err);
int RunAccessories(const std::filesystem::path& data, const std::optional<std::string>& partNumber,
                   std::ostream& out, std::ostream& err);

}  // namespace pistra::cli
