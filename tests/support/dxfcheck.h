#pragma once
// Independent read-back of the DXF files the tests write.
//
//   auto read = pistra::test::ReadBackDxf(path);     // what ezdxf found, in file order
//   pistra::test::ExpectDxfReadsBack(path);          // ezdxf agrees with our own group reader
//   auto cad = pistra::test::ReadBackDxf(path, DxfFrame::Cad);  // with HEADER and TABLES lines
//
// ReadBackDxf runs tests/support/dxf_readback.py with Debian's python3 (ezdxf's strict
// loader plus its audit). When ezdxf refuses the file or its audit finds anything, the test
// fails with ezdxf's report and an empty list comes back.
//
// ReadDxfGroups is a plain reader of our own: it checks the file's frame (CR LF line ends,
// the ENTITIES section, the EOF trailer) and lists the entities with the same numbers as
// the read-back. ExpectDxfReadsBack compares the two, so every coordinate, layer and text
// written is one that an independent reader sees.
//
// The CAD format (DxfFrame::Cad) starts with a HEADER and a TABLES section; its read-back
// lists, before the entities, what ezdxf found there as entries of the types HEADER, LTYPE,
// LAYER and STYLE (see dxf_readback.py for their fields).
//
// Numbers per type (the same order in both readers):
//   LINE x1 y1 x2 y2 | ARC cx cy r startDeg endDeg | CIRCLE cx cy r
//   TEXT x y alignX alignY height halign valign | SOLID x0 y0 x1 y1 x2 y2 x3 y3

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace pistra::test {

struct DxfEntity {
  std::string type;  // "LINE", "ARC", "CIRCLE", "TEXT", "SOLID", ...
  std::string layer;
  std::vector<double> numbers;
  std::string text;  // TEXT only; Windows-1252 bytes as in the file
};

inline std::string ShellQuote(const std::string& s) {
  std::string out = "'";
  for (char c : s)
    out += (c == '\'') ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

inline std::vector<std::string> SplitOn(const std::string& s, char sep) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == sep) {
      parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// The minimal file: an ENTITIES section only. The CAD file: HEADER, TABLES, ENTITIES.
enum class DxfFrame { Minimal, Cad };

// What ezdxf reads from `path`. Fails the current test (and returns nothing) when ezdxf
// cannot load the file or its audit reports an error or a repair.
inline std::vector<DxfEntity> ReadBackDxf(const std::filesystem::path& path,
                                          DxfFrame frame = DxfFrame::Minimal) {
  const std::string script = std::string(PISTRA_SOURCE_DIR) + "/tests/support/dxf_readback.py";
  const std::string command = ShellQuote(PISTRA_PYTHON) + " " + ShellQuote(script) +
                              (frame == DxfFrame::Cad ? " --tables " : " ") +
                              ShellQuote(path.string()) + " 2>&1";
  std::string output;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0)
      output.append(buf, n);
    const int status = pclose(pipe);
    if (status != 0) {
      ADD_FAILURE() << "ezdxf refused " << path << " (status " << status << "):\n" << output;
      return {};
    }
  } else {
    ADD_FAILURE() << "cannot run " << command;
    return {};
  }
  std::vector<DxfEntity> entities;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    const auto fields = SplitOn(line, '\t');
    if (fields.size() != 4) {
      ADD_FAILURE() << "unexpected read-back line: " << line;
      return {};
    }
    DxfEntity e{fields[0], fields[1], {}, fields[3]};
    std::istringstream numbers(fields[2]);
    for (double v; numbers >> v;)
      e.numbers.push_back(v);
    entities.push_back(std::move(e));
  }
  return entities;
}

// Our own reader of the file as written: (code, value) line pairs. Fails the test when the
// frame is wrong (a line not ended by CR LF, a missing header or trailer). Lists the entities
// of the ENTITIES section only.
inline std::vector<DxfEntity> ReadDxfGroups(const std::filesystem::path& path,
                                            DxfFrame frame = DxfFrame::Minimal) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string bytes = ss.str();
  if (bytes.size() < 2 || bytes.substr(bytes.size() - 2) != "\r\n") {
    ADD_FAILURE() << path << " does not end with CR LF";
    return {};
  }
  std::vector<std::string> lines = SplitOn(bytes.substr(0, bytes.size() - 1), '\n');
  for (auto& l : lines) {
    if (l.empty() || l.back() != '\r') {
      ADD_FAILURE() << path << ": a line is not ended by CR LF: " << l;
      return {};
    }
    l.pop_back();
  }
  const std::vector<std::string> entitiesHeader{"0", "SECTION", "2", "ENTITIES"};
  const std::vector<std::string> fileHeader{"0", "SECTION", "2",
                                            frame == DxfFrame::Cad ? "HEADER" : "ENTITIES"};
  const std::vector<std::string> trailer{"0", "ENDSEC", "0", "EOF"};
  if (lines.size() < 8 || lines.size() % 2 != 0 ||
      std::vector<std::string>(lines.begin(), lines.begin() + 4) != fileHeader ||
      std::vector<std::string>(lines.end() - 4, lines.end()) != trailer) {
    ADD_FAILURE() << path << " lacks the " << fileHeader[3] << " header or the EOF trailer";
    return {};
  }
  std::size_t start = 0;
  while (start + 4 <= lines.size() &&
         std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(start),
                                  lines.begin() + static_cast<std::ptrdiff_t>(start) + 4) !=
             entitiesHeader) {
    start += 2;
  }
  if (start + 4 > lines.size()) {
    ADD_FAILURE() << path << " has no ENTITIES section";
    return {};
  }
  // Group codes whose values make up the numbers of each type, in read-back order.
  const std::map<std::string, std::vector<int>> order{{"LINE", {10, 20, 11, 21}},
                                                      {"ARC", {10, 20, 40, 50, 51}},
                                                      {"CIRCLE", {10, 20, 40}},
                                                      {"TEXT", {10, 20, 11, 21, 40, 72, 73}},
                                                      {"SOLID", {10, 20, 11, 21, 12, 22, 13, 23}}};
  std::vector<DxfEntity> entities;
  std::vector<std::map<int, std::string>> groups;
  for (std::size_t i = start + 4; i + 4 < lines.size(); i += 2) {
    const int code = std::stoi(lines[i]);
    if (code == 0) {
      entities.push_back({lines[i + 1], "", {}, ""});
      groups.emplace_back();
    } else if (!groups.empty()) {
      groups.back()[code] = lines[i + 1];
    }
  }
  for (std::size_t k = 0; k < entities.size(); ++k) {
    DxfEntity& e = entities[k];
    e.layer = groups[k][8];
    if (e.type == "TEXT") e.text = groups[k][1];
    auto codes = order.find(e.type);
    if (codes == order.end()) continue;
    for (int code : codes->second)
      e.numbers.push_back(std::stod(groups[k][code]));
  }
  return entities;
}

// ezdxf's view of the file equals ours: same entities, layers and texts, numbers equal
// to six decimals.
inline void ExpectDxfReadsBack(const std::filesystem::path& path,
                               DxfFrame frame = DxfFrame::Minimal) {
  const auto written = ReadDxfGroups(path, frame);
  const auto read = ReadBackDxf(path);
  ASSERT_EQ(read.size(), written.size()) << path;
  for (std::size_t i = 0; i < read.size(); ++i) {
    SCOPED_TRACE("entity " + std::to_string(i) + " (" + written[i].type + ")");
    EXPECT_EQ(read[i].type, written[i].type);
    EXPECT_EQ(read[i].layer, written[i].layer);
    EXPECT_EQ(read[i].text, written[i].text);
    ASSERT_EQ(read[i].numbers.size(), written[i].numbers.size());
    for (std::size_t j = 0; j < read[i].numbers.size(); ++j) {
      EXPECT_NEAR(read[i].numbers[j], written[i].numbers[j], 1e-6) << "number " << j;
    }
  }
}

}  // namespace pistra::test
