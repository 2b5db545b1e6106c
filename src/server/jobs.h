#pragma once
// Everything the server asks of the core, in one place: check a part number, build its
// drawing into DXF or picture bytes, list accessories, read the ordering text and the option
// codes, and tell one version of the catalogue from the next. The catalogue is read once and
// shared by every request; each call is independent and safe to make from several threads at
// once. Texts are Windows-1252 bytes, as in the core.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/errors.h"
#include "drawing/dxf.h"
#include "drawing/paper.h"
#include "partnum/explain.h"
#include "partnum/partnum.h"

namespace pistra {
class Catalog;
class CatalogSource;
}  // namespace pistra

namespace pistra::server {

// Drawings as DXF or pictures; solid models as STEP, STL or GLB; the datasheet, a PDF page.
enum class Format { Dxf, Svg, Png, Pdf, Step, Stl, Glb, Datasheet };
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
  Background background = Background::White;  // of a picture
  Paper paper = Paper::Auto;                   // of a PDF page
  std::string lang = "en";  // of the title block's and datasheet's fixed words
};

// A refused part number: the number of its error and the text of erLEADER.DAT.
struct Refusal {
  int number = 0;
  std::string text;
  std::string detail;  // which characters are wrong; empty when nothing is to be added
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
  int units = 0;      // of the drawing made: 0 inches, 1 millimetres
};

struct AccessoriesResult {
  std::optional<Refusal> refusal;
  bool notACylinder = false;  // the part number is an accessory
  std::vector<std::string> entries;
};

// One loaded catalogue and what tells it from the next.
struct Snapshot {
  std::shared_ptr<const Catalog> catalog;
  std::string version;   // changes whenever the bytes of a data file of the catalogue change
  long long newest = 0;  // the revision's date, in seconds since 1970
  std::string revision;  // the catalogue's revision (data/revision.h)
};

class Jobs {
 public:
  // A data file changed on disk is seen by the requests that begin `refresh` after the change
  // at the latest.
  explicit Jobs(std::filesystem::path dataFolder,
                std::chrono::milliseconds refresh = std::chrono::milliseconds(1000));
  ~Jobs();

  // The catalogue as it is now; a request works on one snapshot from start to end.
  Snapshot Current() const;
  // Raises the DataError of the catalogue's checks (jobs/loadcheck.h) while no catalogue
  // that passed them is served: the file and line at fault.
  void Verify() const;
  // A catalogue that passed its checks is served.
  bool Ready() const;
  // What is served as last read because the folder's copy cannot be served: the files read
  // whole that cannot be read any more, and the whole last good catalogue while the current
  // files fail their checks (under the file at fault); name and reason.
  std::vector<std::pair<std::string, std::string>> KeptFiles() const;
  // The catalogue's state for /metrics, in Prometheus' text format: ready, kept, and how
  // many changed catalogues were refused.
  std::string MetricsText() const;

  // The part-number dialog's check, as `pistra-cli check` runs it.
  CheckResult Check(std::string_view partNumber) const;
  // The drawing of `pistra-cli draw`: the same DXF bytes, the same pictures, the same solid
  // models.
  DrawingResult Draw(const Snapshot& snapshot, const DrawingParams& params) const;
  // "This Cylinder" for a part number, else every accessory.
  AccessoriesResult Accessories(const std::optional<std::string>& partNumber) const;
  // The lines of order.dat; none when the catalogue has no such file.
  std::vector<std::string> OrderLines() const;
  // optcdes.dat, for a builder that assembles part numbers.
  OptionCodes OptionList() const;

 private:
  std::shared_ptr<CatalogSource> source_;
  const std::chrono::milliseconds refresh_;
  mutable std::mutex mutex_;
  mutable Snapshot current_;
  mutable std::shared_ptr<const Catalog> seen_;  // the catalogue last looked at, good or not
  mutable bool good_ = false;                    // current_ passed its checks
  mutable std::optional<DataError> fault_;       // why the catalogue last looked at failed
  mutable unsigned long long refused_ = 0;
  mutable std::chrono::steady_clock::time_point checked_{};
};

}  // namespace pistra::server
