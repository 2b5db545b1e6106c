#include "data/format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace pistra {

namespace {

constexpr std::uint64_t kPowersOfTen[] = {1,      10,      100,      1000,      10000,
                                          100000, 1000000, 10000000, 100000000, 1000000000};

// Rounds |value| to `maxDecimals` decimals in binary and writes the picture's text straight
// into `out`. The digit-by-digit form rounds the shortest decimal text that reads back as the
// value, half away from zero; that text lies within a fraction of a unit in the last place of
// the value, so the binary product |value| * 10^n rounds the same way unless it is that close
// to a half. Those values, the huge ones and the ones that are not finite are refused (false)
// and go the digit-by-digit way.
bool AppendPictureFast(std::string& out, double value, bool leadingZero, int minDecimals,
                       int maxDecimals) {
  if (maxDecimals < 0 || maxDecimals > 9 || minDecimals < 0 || minDecimals > maxDecimals)
    return false;
  const double magnitude = std::fabs(value);
  if (!(magnitude < 1e9)) return false;  // also NaN and infinity
  const auto scale = kPowersOfTen[maxDecimals];
  const double scaled = magnitude * static_cast<double>(scale);
  if (!(scaled < 1e15)) return false;  // whole numbers and their halves stay exact below this
  const double whole = std::floor(scaled);
  const double fraction = scaled - whole;  // exact
  if (std::fabs(fraction - 0.5) <= scaled * 1e-14 + 1e-9) return false;
  const std::uint64_t units = static_cast<std::uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);

  if (value < 0 && units != 0) out += '-';
  const std::uint64_t integer = units / scale;
  std::uint64_t decimals = units % scale;
  if (integer != 0 || leadingZero) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, integer).ptr;
    out.append(digits, end);
  }
  int count = maxDecimals;
  while (count > minDecimals && decimals % 10 == 0) {
    decimals /= 10;
    --count;
  }
  if (count > 0) {
    char digits[16];
    digits[0] = '.';
    for (int i = count; i > 0; --i) {
      digits[i] = static_cast<char>('0' + decimals % 10);
      decimals /= 10;
    }
    out.append(digits, static_cast<std::size_t>(count) + 1);
  }
  return true;
}

}  // namespace

std::string FormatFixed(double value, int decimals) {
  std::string out;
  if (AppendPictureFast(out, value, true, decimals, decimals)) return out;
  return detail::FormatFixedByDigits(value, decimals);
}

std::string FormatPicture(double value, bool leadingZero, int minDecimals, int maxDecimals) {
  std::string out;
  if (AppendPictureFast(out, value, leadingZero, minDecimals, maxDecimals)) return out;
  return detail::FormatPictureByDigits(value, leadingZero, minDecimals, maxDecimals);
}

void AppendPicture(std::string& out, double value, bool leadingZero, int minDecimals,
                   int maxDecimals) {
  if (AppendPictureFast(out, value, leadingZero, minDecimals, maxDecimals)) return;
  out += detail::FormatPictureByDigits(value, leadingZero, minDecimals, maxDecimals);
}

std::string detail::FormatFixedByDigits(double value, int decimals) {
  // Round the shortest decimal text that reads back as `value`, half away from zero, so that
  // 0.0625 gives 0.063 as a user reading the number expects (binary rounding would give 0.062).
  // The digits are worked on in place: a drawing formats thousands of numbers.
  std::array<char, 400> buf;  // to_chars fills what it uses
  auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(value),
                                 std::chars_format::fixed);
  if (ec != std::errc() || decimals < 0) return "0";
  const std::string_view digits(buf.data(), static_cast<std::size_t>(end - buf.data()));
  std::size_t point = 0;
  while (point < digits.size() && digits[point] != '.')
    ++point;
  if (point == digits.size()) point = std::string_view::npos;
  const std::string_view whole = point == std::string_view::npos ? digits : digits.substr(0, point);
  const std::string_view frac =
      point == std::string_view::npos ? std::string_view() : digits.substr(point + 1);
  const auto keep = static_cast<std::size_t>(decimals);
  const bool roundUp = frac.size() > keep && frac[keep] >= '5';
  std::string all;
  all.reserve(whole.size() + keep + 1);
  all.append(whole);
  all.append(frac.substr(0, std::min(keep, frac.size())));
  if (frac.size() < keep) all.append(keep - frac.size(), '0');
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
  std::string out;
  out.reserve(all.size() + 2);
  bool nonZero = false;
  for (char c : all)
    nonZero = nonZero || c != '0';
  if (value < 0 && nonZero) out += '-';
  out.append(all, 0, all.size() - keep);
  if (keep > 0) {
    out += '.';
    out.append(all, all.size() - keep, keep);
  }
  return out;
}

std::string detail::FormatPictureByDigits(double value, bool leadingZero, int minDecimals,
                                          int maxDecimals) {
  std::string s = FormatFixedByDigits(std::fabs(value), maxDecimals);
  std::size_t point = 0;
  while (point < s.size() && s[point] != '.')
    ++point;
  if (point < s.size()) {
    std::size_t keep = s.size();
    while (keep > point + 1 + static_cast<std::size_t>(minDecimals) && s[keep - 1] == '0')
      --keep;
    s.resize(keep);
    if (s.back() == '.') s.pop_back();
  }
  bool zero = true;
  for (char c : s)
    zero = zero && (c == '0' || c == '.');
  if (!leadingZero && s.size() >= 1 && s[0] == '0') s.erase(0, 1);
  if (value < 0 && !zero) s.insert(0, "-");
  return s;
}

std::string FormatWidth(double value, int width, int decimals) {
  std::string s = FormatFixed(value, decimals);
  if (static_cast<int>(s.size()) < width)
    s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
  return s;
}

namespace {

// Hundredths of a millimetre as "W.HH", a minus sign before any length not zero.
std::string HundredthsText(long long hundredths) {
  const bool negative = hundredths < 0;
  const unsigned long long h =
      negative ? 0ULL - static_cast<unsigned long long>(hundredths)
               : static_cast<unsigned long long>(hundredths);
  std::string out = negative ? "-" : "";
  out += std::to_string(h / 100);
  out += '.';
  out += static_cast<char>('0' + h / 10 % 10);
  out += static_cast<char>('0' + h % 10);
  return out;
}

}  // namespace

std::string MillimetresText(double inches) {
  // 2540 hundredths of a millimetre to the inch: the product is exact for the lengths of a
  // catalogue, and llround rounds a half away from zero.
  const double hundredths = inches * 2540;
  if (!std::isfinite(hundredths) || std::fabs(hundredths) > 9e15) return FormatFixed(inches * 25.4, 2);
  return HundredthsText(std::llround(hundredths));
}

std::optional<std::string> MillimetresFromDecimalInches(std::string_view text) {
  const std::size_t point = text.find('.');
  if (point == std::string_view::npos || text.find('.', point + 1) != std::string_view::npos ||
      text.size() < 2 || text.size() > 16) {  // 15 digits and the point
    return std::nullopt;
  }
  long long digits = 0, scale = 1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == point) continue;
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    digits = digits * 10 + (c - '0');
    if (i > point) scale *= 10;
  }
  // digits / scale inches = digits * 2540 / scale hundredths; a half rounds up (away from 0).
  // At most 15 digits: the product stays below 2^63.
  return HundredthsText((digits * 2540 * 2 + scale) / (2 * scale));
}

}  // namespace pistra
