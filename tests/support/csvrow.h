#pragma once
// The fields of one row of a batch's manifest or journal (CSV with CR LF line ends): quoted
// fields unquoted, a doubled quote inside one read as a quote, the row's CR left out.

#include <string>
#include <vector>

namespace pistra::test {

inline std::vector<std::string> CsvFields(std::string row) {
  if (!row.empty() && row.back() == '\r') row.pop_back();
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < row.size(); ++i) {
    const char c = row[i];
    if (c == '"' && quoted && i + 1 < row.size() && row[i + 1] == '"') {
      fields.back() += '"';
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

}  // namespace pistra::test
