/*
 * Converts the user's preferences between SETTINGS.DAT and a Settings value. ReadSettings moves
 * one reader through the whole file and throws at the first problem, while ReadSettingsByLine
 * hands each line to a reader of its own, so that a throw costs that line alone. Both depend on
 * the line order that FormatSettings writes, so a change to one of the three has to be made in all
 * of them. The number readers yield 0 at the end of their text, which is why ExpectMore comes
 * before them.
 */
#include "data/settings.h"

#include <algorithm>
#include <memory>

#include "data/errors.h"
#include "data/format.h"
#include "data/outfile.h"

namespace pistra {

namespace {

constexpr const char* kSettingsFile = "SETTINGS.DAT";

// `file` may be the whole file or one of its lines read on its own.
void ExpectMore(const TextFile& file, const char* what, const char* unit = "file") {
  // Without this check a missing value would be read as 0, which is a valid flag, text size and
  // unit.
  if (file.Eof()) {
    throw DataError(file.name(), file.Line(), std::string("the ") + unit + " ends before " + what);
  }
}

// Any whole number above 0 switches the flag on; 0 and negative numbers switch it off.
bool ReadFlag(TextFile& file, const char* what, const char* unit = "file") {
  ExpectMore(file, what, unit);
  return file.ReadInteger() > 0;
}

// Empty when the layer name (already cut to 20 characters) is one a CAD program reads.
std::string LayerNameProblem(const std::string& name, const char* what) {
  const int bad = UnreadableLayerByte(name);
  if (bad < 0) return {};
  return std::string(what) + " " + Excerpt(name) + " holds a character (code " +
         std::to_string(static_cast<unsigned char>(name[static_cast<std::size_t>(bad)])) +
         ") that a CAD program cannot read in a layer name";
}

std::string ReadName(TextFile& file, const char* what) {
  ExpectMore(file, what);
  // Taken before ReadLine, which moves on to the next line; an error would otherwise name the line
  // after the bad one.
  const int line = file.Line();
  std::string name = file.ReadLine();
  // Cut first, so a refused byte beyond the twentieth does not matter.
  if (name.size() > kLayerNameLength) name.resize(kLayerNameLength);
  const std::string problem = LayerNameProblem(name, what);
  if (!problem.empty()) throw DataError(file.name(), line, problem);
  return name;
}

std::string CutName(const std::string& name) {
  return name.substr(0, kLayerNameLength);
}

}  // namespace

int UnreadableLayerByte(std::string_view name) {
  constexpr std::string_view kRefused = "<>/\\\":;?*|=`";
  const std::size_t kept = std::min(name.size(), kLayerNameLength);
  for (std::size_t i = 0; i < kept; ++i) {
    // Where char is signed, 0xE9 would be -23 and pass for a control character; as unsigned it is
    // 233 and is accepted.
    const auto c = static_cast<unsigned char>(name[i]);
    const bool control = c < 0x20 || c == 0x7F;
    const bool undefined = c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
    if (control || undefined || kRefused.find(name[i]) != std::string_view::npos) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

Settings ReadSettings(const DataFolder& data) {
  TextFile file = data.Open(kSettingsFile);
  Settings s;
  s.showDimensions = ReadFlag(file, "the show-dimensions flag");
  s.autoText = ReadFlag(file, "the automatic-text-size flag");
  s.dxfDims = ReadFlag(file, "the DXF-dimensions flag");
  // Drops whatever follows the third flag: in "1 1 0 9" the 9 would otherwise be read as the text
  // size.
  file.SkipLine();
  ExpectMore(file, "the manual text size");
  int sizeLine = file.Line();
  s.manualTextSize = file.ReadNumber();
  if (s.manualTextSize < 0) throw DataError(file.name(), sizeLine, "the text size is negative");
  // ReadNumber stops right behind its digits, so without this step the primary layer name would be
  // the empty rest of the size line.
  file.SkipLine();
  s.layerName[0] = ReadName(file, "the primary layer name");
  s.layerName[1] = ReadName(file, "the hidden layer name");
  s.layerName[2] = ReadName(file, "the dimension layer name");
  ExpectMore(file, "the units");
  int unitsLine = file.Line();
  long units = file.ReadInteger();
  // Tested while still a long, so the cast to int below cannot change the value.
  if (units != 0 && units != 1) {
    throw DataError(file.name(), unitsLine, "the units must be 0 (inches) or 1 (millimetres)");
  }
  s.units = static_cast<int>(units);
  return s;
}

Settings ReadSettingsByLine(const DataFolder& data, std::vector<DataError>& problems) {
  TextFile file = data.Open(kSettingsFile);
  Settings s;
  // Each line is read by the same rules as in ReadSettings, on its own.
  const auto eachLine = [&](const char* what, auto&& read) {
    // The reader stays at the end, so each later call lands here as well and reports its own
    // missing settings.
    if (file.Eof()) {
      problems.emplace_back(file.name(), file.Line(),
                            std::string("the file ends before ") + what + "; the default is used");
      return;
    }
    const int line = file.Line();
    // ReadLine moves `file` on before anything is parsed, so a bad line cannot put the following
    // ones out of step. Numbers cannot run on into the next line either, since `one` ends with
    // this one.
    TextFile one(file.name(), std::make_shared<const std::string>(file.ReadLine()));
    try {
      read(one);
    } catch (const DataError& e) {
      // A reader of one line counts from 1, so the line in `e` is replaced by the line's place in
      // the file.
      problems.emplace_back(file.name(), line, e.problem() + "; the default is used");
    }
  };
  eachLine("the flags", [&](TextFile& one) {
    // Collected apart and copied only when all three are read: "1 0 x" throws at the x and leaves
    // all three defaults, not two new values and one default.
    Settings flags;
    flags.showDimensions = ReadFlag(one, "the show-dimensions flag", "line");
    flags.autoText = ReadFlag(one, "the automatic-text-size flag", "line");
    flags.dxfDims = ReadFlag(one, "the DXF-dimensions flag", "line");
    s.showDimensions = flags.showDimensions;
    s.autoText = flags.autoText;
    s.dxfDims = flags.dxfDims;
  });
  eachLine("the manual text size", [&](TextFile& one) {
    ExpectMore(one, "the manual text size", "line");
    const double size = one.ReadNumber();
    if (size < 0) throw DataError(one.name(), 1, "the text size is negative");
    s.manualTextSize = size;
  });
  const char* names[] = {"the primary layer name", "the hidden layer name",
                         "the dimension layer name"};
  for (std::size_t i = 0; i < s.layerName.size(); ++i) {
    // ExpectMore is not called here because an empty line is an empty name, not a missing one.
    eachLine(names[i], [&](TextFile& one) {
      std::string name = one.ReadLine();
      if (name.size() > kLayerNameLength) name.resize(kLayerNameLength);
      const std::string problem = LayerNameProblem(name, names[i]);
      if (!problem.empty()) throw DataError(one.name(), 1, problem);
      s.layerName[i] = name;
    });
  }
  eachLine("the units", [&](TextFile& one) {
    ExpectMore(one, "the units", "line");
    const long units = one.ReadInteger();
    if (units != 0 && units != 1) {
      throw DataError(one.name(), 1, "the units must be 0 (inches) or 1 (millimetres)");
    }
    s.units = static_cast<int>(units);
  });
  return s;
}

std::string FormatSettings(const Settings& s) {
  auto flag = [](bool on) { return on ? "1" : "0"; };
  std::string size = FormatPicture(s.manualTextSize, false, 0, 3);
  // An empty line here would make ReadSettings skip it and try to read the primary layer name as
  // the size.
  if (size.empty()) size = "0";
  std::string text;
  text += std::string(flag(s.showDimensions)) + " " + flag(s.autoText) + " " + flag(s.dxfDims);
  text += "\r\n" + size + "\r\n";
  for (const std::string& name : s.layerName)
    text += CutName(name) + "\r\n";
  text += std::to_string(s.units) + "\r\n";
  return text;
}

void WriteSettings(const std::filesystem::path& file, const Settings& settings) {
  WriteOutputFile(file, FormatSettings(settings));
}

}  // namespace pistra
