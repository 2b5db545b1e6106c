#include "app/cli_usage.h"

#include <algorithm>
#include <system_error>

namespace pistra::cli {

namespace fs = std::filesystem;

namespace {

// Links followed before a chain counts as a loop, as the writer and the kernel count them.
constexpr int kMaxLinks = 40;

// Edits from one word to the other: letters added, left out or changed, neighbours swapped.
std::size_t Distance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i)
    d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j)
    d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// The file a name leads to: its links followed, its folder without links, "." or "..".
fs::path Resolved(const fs::path& name) {
  std::error_code ec;
  fs::path file = fs::absolute(name, ec);
  if (ec) return name;
  for (int links = 0; links < kMaxLinks; ++links) {
    if (!fs::is_symlink(fs::symlink_status(file, ec))) break;
    const fs::path to = fs::read_symlink(file, ec);
    if (ec) break;
    file = to.is_absolute() ? to : file.parent_path() / to;
  }
  const fs::path folder = fs::weakly_canonical(file.parent_path(), ec);
  return (ec ? file.parent_path().lexically_normal() : folder) / file.filename();
}

}  // namespace

std::string NearestCommand(std::string_view typed, const std::vector<std::string>& commands) {
  std::string nearest;
  std::size_t best = 3;  // more than two edits is another word
  for (const std::string& command : commands) {
    const std::size_t d = Distance(typed, command);
    // A word of two letters is within two edits of every short command.
    if (d < best && d < std::max<std::size_t>(typed.size(), 1)) {
      best = d;
      nearest = command;
    }
  }
  return nearest;
}

bool SameFile(const fs::path& a, const fs::path& b) {
  const fs::path ra = Resolved(a);
  const fs::path rb = Resolved(b);
  if (ra == rb) return true;
  std::error_code ec;
  return fs::equivalent(ra, rb, ec);
}

bool InFolder(const fs::path& file, const fs::path& folder) {
  std::error_code ec;
  const fs::path resolvedFolder = fs::weakly_canonical(fs::absolute(folder, ec), ec);
  const fs::path holder = Resolved(file).parent_path();
  if (!ec && holder == resolvedFolder) return true;
  return fs::equivalent(holder, folder, ec);
}

}  // namespace pistra::cli
