#pragma once
// Number texts of the drawings, the DXF file and the settings file. All of them use a
// point as decimal separator whatever the locale.

#include <optional>
#include <string>
#include <string_view>

namespace pistra {

// Fixed-point with exactly `decimals` decimals, as printf's "%.*f" (0.5, 3 -> "0.500").
std::string FormatFixed(double value, int decimals);

// A picture such as "0.######" or "#.###": `leadingZero` is the "0" before the point,
// between `minDecimals` and `maxDecimals` decimals are written (trailing zeros beyond the
// minimum are dropped, and a point without decimals is dropped). A value that rounds to
// zero carries no minus sign. With "#." pictures zero comes out as the empty text.
std::string FormatPicture(double value, bool leadingZero, int minDecimals, int maxDecimals);

// Appends FormatPicture's text to `out` without a temporary string: the DXF writer formats
// every coordinate of a drawing this way.
void AppendPicture(std::string& out, double value, bool leadingZero, int minDecimals,
                   int maxDecimals);
inline void AppendDxf(std::string& out, double v) {
  AppendPicture(out, v, true, 0, 6);
}

// The common pictures by name.
inline std::string FormatDxf(double v) {
  return FormatPicture(v, true, 0, 6);
}  // "0.######"
inline std::string FormatDecimalsPicture(double v, int n) {
  return FormatPicture(v, false, 0, n);
}  // "#.##.."
inline std::string FormatHashThreeZeros(double v) {
  return FormatPicture(v, false, 3, 3);
}  // "#.000"
inline std::string FormatZeroThree(double v) {
  return FormatPicture(v, true, 3, 3);
}  // "0.000"

// Millimetres as people read them beside inches, everywhere a length is shown in both
// (explanations, title blocks, the server's answers, notes of millimetre drawings): two
// decimals, rounded half away from zero from the exact value, never from a binary product
// with 25.4. `inches` exact (sixteenths and other binary fractions are): 5.875 -> "149.23".
std::string MillimetresText(double inches);
// The same for a length written as a decimal text of inches, from its digits: ".175" ->
// "4.45", "1.5" -> "38.10". Nothing for a text that is not digits with one point.
std::optional<std::string> MillimetresFromDecimalInches(std::string_view text);

// C-style "%*.*f" (width padded with blanks on the left).
std::string FormatWidth(double value, int width, int decimals);

namespace detail {
// The digit-by-digit forms: shortest text that reads back, then rounded on its digits. The
// fast forms above give the same text; these remain for the values they hand over (huge,
// not finite, or too close to a rounding half to decide in binary) and as their reference.
std::string FormatFixedByDigits(double value, int decimals);
std::string FormatPictureByDigits(double value, bool leadingZero, int minDecimals, int maxDecimals);
}  // namespace detail

}  // namespace pistra
