#include "jobs/loadcheck.h"

#include <string_view>

#include "jobs/drawjob.h"
#include "partnum/offered.h"

namespace pistra::jobs {

namespace {

// An offered cylinder of each bore and mount at a stroke every one of them is made in; the
// multiposition mount carries its mid position as well.
std::vector<std::string> OfferedSample() {
  std::vector<std::string> parts;
  for (std::size_t b = 1; b < kBoreItems.size(); ++b) {
    for (std::size_t m = 1; m < kMountItems.size(); ++m) {
      const std::string_view bore = kBoreItems[b].substr(0, 4);
      const std::string_view mount = kMountItems[m].substr(0, 3);
      if (!Offered(bore, mount)) continue;
      std::string part = std::string(bore) + std::string(mount);
      part += m == static_cast<std::size_t>(kMultipositionItem) ? "02A-01A" : "-01A";
      parts.push_back(part);
    }
  }
  return parts;
}

// Whether the shape library holds a name line followed by a record: a line that is no number.
bool HoldsAShape(const CatalogFile& file) {
  TextFile reader = file.Open();
  while (!reader.Eof()) {
    const std::string line = reader.ReadLine();
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    const char c = line[first];
    if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.')) return !reader.Eof();
  }
  return false;
}

}  // namespace

const std::vector<std::string>& RequiredFiles() {
  // In the order a check reads them, so that the first one missing is the one a check names.
  static const std::vector<std::string> names = {"optcdes.dat", "CYLINFO1.DAT", "erLEADER.DAT",
                                                 "FINAL.QZW",   "LEADERS1.DAT", "NUT.DAT",
                                                 "PACCESS.DAT", "vacc.DAT"};
  return names;
}

void CheckCatalogueAnswers(const Catalog& catalog) {
  const auto* file = catalog.Find("CYLINFO1.DAT");
  if (file == nullptr) throw DataError("CYLINFO1.DAT", 0, "is not part of the catalogue");
  TextFile cylinders = (*file)->Open();  // raises why it is missing or unreadable
  if (cylinders.Eof()) throw DataError("CYLINFO1.DAT", 0, "is empty: it holds no cylinder record");
}

void CheckCatalogueFiles(const Catalog& catalog) {
  for (const std::string& name : RequiredFiles()) {
    const auto* file = catalog.Find(name);
    if (file == nullptr) throw DataError(name, 0, "is not part of the catalogue");
    (void)(*file)->Open();  // raises why it is missing or unreadable, with the folder
  }
  CheckCatalogueAnswers(catalog);
  if (!HoldsAShape(**catalog.Find("FINAL.QZW"))) {
    throw DataError("FINAL.QZW", 0, "holds no shape: the shape library is empty");
  }
}

void CheckCatalogueDraws(const std::shared_ptr<const Catalog>& catalog) {
  CheckCatalogueFiles(*catalog);
  Drawer drawer(catalog);
  // Every drawing starts from the settings: a settings file that does not read fails them
  // all, so it fails the catalogue (without one the defaults hold).
  drawer.UseSettings(DrawSettings(drawer.context().data, DrawOptions{}));
  const std::vector<std::string> parts = OfferedSample();
  std::vector<std::pair<std::string, TypedCheck>> accepted;
  for (const std::string& part : parts) {
    const TypedCheck checked = drawer.Check(part);
    if (checked.code != 0) {
      throw DataError("CYLINFO1.DAT", 0,
                      "has no record the offered cylinder " + part + " can be drawn from (error " +
                          std::to_string(checked.code) + ": " + drawer.ErrorText(checked.code) +
                          ")");
    }
    accepted.emplace_back(part, checked);
  }
  // The first, the middle and the last bore and mount: a library or record damaged anywhere
  // a sample reaches is found; the rest is catalog-check's.
  for (const std::size_t at : {std::size_t{0}, accepted.size() / 2, accepted.size() - 1}) {
    if (at >= accepted.size()) continue;
    drawer.Build(accepted[at].first, accepted[at].second, StrokeChoice::Full);
    if (drawer.drawing().empty()) {
      throw DataError("FINAL.QZW", 0,
                      "draws nothing of the offered cylinder " + accepted[at].first);
    }
  }
}

}  // namespace pistra::jobs
