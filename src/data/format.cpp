#include "data/format.h"

#include <array>
#include <charconv>
#include <cmath>

namespace pistra {

std::string FormatFixed(double value, int decimals) {
  // Round the shortest decimal text that reads back as `value`, half away from zero, so that
  // 0.0625 gives 0.063 as a user reading the number expects (binary rounding would give 0.062).
  std::array<char, 400> buf{};
  auto [end, ec] =
      std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(value), std::chars_format::fixed);
  if (ec != std::errc() || decimals < 0) return "0";
  std::string digits(buf.data(), end);
  std::size_t point = digits.find('.');
  std::string whole = point == std::string::npos ? digits : digits.substr(0, point);
  std::string frac = point == std::string::npos ? "" : digits.substr(point + 1);
  const auto keep = static_cast<std::size_t>(decimals);
  bool roundUp = frac.size() > keep && frac[keep] >= '5';
  frac.resize(keep, '0');
  std::string all = whole + frac;
  if (roundUp) {
    std::size_t i = all.size();
    while (i > 0) {
      --i;
      if (all[i] == '9') {
        all[i] = '0';
      } else {
        ++all[i];
        break;
      }
      if (i == 0) all.insert(0, "1");
    }
  }
  std::string out = all.substr(0, all.size() - keep);
  if (keep > 0) out += "." + all.substr(all.size() - keep);
  if (value < 0 && out.find_first_not_of("0.") != std::string::npos) out.insert(0, "-");
  return out;
}

std::string FormatPicture(double value, bool leadingZero, int minDecimals, int maxDecimals) {
  std::string s = FormatFixed(std::fabs(value), maxDecimals);
  std::size_t point = s.find('.');
  if (point != std::string::npos) {
    std::size_t keep = s.size();
    while (keep > point + 1 + static_cast<std::size_t>(minDecimals) && s[keep - 1] == '0') --keep;
    s.resize(keep);
    if (s.back() == '.') s.pop_back();
  }
  bool zero = s.find_first_not_of("0.") == std::string::npos;
  if (!leadingZero && s.size() >= 1 && s[0] == '0') s.erase(0, 1);
  if (value < 0 && !zero) s.insert(0, "-");
  return s;
}

std::string FormatWidth(double value, int width, int decimals) {
  std::string s = FormatFixed(value, decimals);
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
  return s;
}

}  // namespace pistra
