#include "data/leaders.h"

#include <limits>

#include "data/errors.h"
#include "data/readers.h"

namespace pistra {

namespace {

constexpr const char* kLeaderFile = "LEADERS1.DAT";
constexpr const char* kErrorFile = "erLEADER.DAT";
constexpr const char* kNutFile = "NUT.DAT";

int TextCount(std::string_view field) {
  long value = 0;
  if (!ParseInteger(TrimBlanks(field), value) || value < std::numeric_limits<int>::min() ||
      value > std::numeric_limits<int>::max()) {
    throw DataError(kErrorFile, 0,
                    "the count of an error text, " + Excerpt(field) + ", is not a whole number");
  }
  return static_cast<int>(value);
}

// The file's line number for a problem found in one of its lines.
[[noreturn]] void AtLine(const DataError& e, const char* file, int line) {
  throw DataError(file, line, e.problem());
}

// Every note number of a list is read before the list is used, so that a bad one is reported
// at its line rather than wherever the list is taken apart.
void CheckNoteNumbers(std::string list, int line) {
  try {
    int number = 0;
    std::string text;
    do {
      NextNote(list, number, text);
    } while (number != 99);
  } catch (const DataError& e) {
    AtLine(e, kLeaderFile, line);
  }
}

}  // namespace

std::string LeaderNotes(const DataFolder& data, std::string_view key) {
  int line = 0;
  if (auto notes = data.File(kLeaderFile)->FindCommaKey(key, &line)) {
    CheckNoteNumbers(std::string(*notes), line);
    return std::string(*notes);
  }
  data.ReportMissing(kLeaderFile, std::string(key));
  return {};
}

std::string ErrorText(const DataFolder& data, std::string_view key) {
  const auto index = data.File(kErrorFile);
  TextFile file = index->Reader();
  if (index->FindKeyLine(key, file)) {
    const int lineNo = file.Line();
    std::string line = file.ReadLine();
    // The count is read here, where its line is known.
    try {
      std::string copy = line, text;
      CountedText(copy, text);
    } catch (const DataError& e) {
      AtLine(e, kErrorFile, lineNo);
    }
    return line;
  }
  data.ReportMissing(kErrorFile, std::string(key));
  return {};
}

// An empty line (an error number without its text) counts 0. A text whose closing '~' is
// missing runs to the end of the line, so the reader still sees the whole message.
int CountedText(std::string& line, std::string& text) {
  text.clear();
  if (line.empty()) return 0;
  std::size_t first = line.find('~');
  int count = TextCount(std::string_view(line).substr(0, first));
  if (count <= 0 || first == std::string::npos) return count;
  std::size_t second = line.find('~', first + 1);
  if (second == std::string::npos) {
    text = line.substr(first + 1);
    line.clear();
  } else {
    text = line.substr(first + 1, second - first - 1);
    line.erase(0, second + 1);
  }
  return count;
}

std::string ErrorMessage(const DataFolder& data, int errorNumber) {
  std::string line = ErrorText(data, "ERR" + std::to_string(errorNumber));
  // Without its text in erLEADER.DAT the user still learns which check refused the number.
  if (line.empty()) return "Error " + std::to_string(errorNumber);
  std::string text;
  CountedText(line, text);
  return text;
}

bool LoadNut(const DataFolder& data, rlod& record, std::string_view key) {
  if (key == record.NutKey) return true;
  const auto index = data.File(kNutFile);
  TextFile file = index->Reader();
  record.NutText = index->FindRecord(key, file);
  if (record.NutText.empty()) {
    ZeroValues({&record.NutAcrossFlats, &record.NutThickness, &record.NutBoreDiameter,
                &record.NutThreadDiameter});
    if (!key.empty()) data.ReportMissing(kNutFile, std::string(key));
    return false;
  }
  for (double* v : {&record.NutAcrossFlats, &record.NutThickness, &record.NutBoreDiameter,
                    &record.NutThreadDiameter}) {
    *v = ReadNumber(file);
  }
  ScaleValues({&record.NutAcrossFlats, &record.NutThickness, &record.NutBoreDiameter,
               &record.NutThreadDiameter},
              record.UnitFactor);
  return true;
}

}  // namespace pistra
