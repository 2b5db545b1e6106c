#pragma once
// Quantities as people write them: every value with its unit ("80psi", "6 bar", "0.5m/s",
// "45lbf"). A bare number is refused, as is a unit of the wrong kind: a sizing that took
// 6 for psi when bar was meant would be wrong by a factor of fourteen without a word.
// Values are held in SI units (N, Pa gauge, m, kg, m/s, 1/s).

#include <stdexcept>
#include <string>
#include <string_view>

namespace pistra::sizing {

enum class Kind { Force, Pressure, Length, Mass, Speed, Rate };

// A question that cannot be asked as written: which parameter, and why. The command line
// answers it as wrong usage (64), the server with 400; the message names the parameter.
class InputError : public std::invalid_argument {
 public:
  InputError(std::string parameter, const std::string& problem)
      : std::invalid_argument(parameter + " " + problem), parameter_(std::move(parameter)) {}
  const std::string& parameter() const { return parameter_; }

 private:
  std::string parameter_;
};

// The units a kind takes, for messages: "psi, bar, MPa or kPa".
std::string UnitsOf(Kind kind);

// `text` as a quantity of `kind` in SI units. `parameter` is what messages call it
// ("--pressure", "pressure"). Refuses a bare number, an unknown unit, a value that is not
// finite, and one at or below zero (with `zeroAllowed`, below zero), or one beyond what any
// cylinder of this kind of catalogue meets.
double ParseQuantity(std::string_view parameter, std::string_view text, Kind kind,
                     bool zeroAllowed = false);

// Plain numbers without a unit: load factor, safety factor.
double ParseFactor(std::string_view parameter, std::string_view text, double lowest,
                   double highest);

// Unit conversions the answers use.
inline constexpr double kNewtonsPerPoundForce = 4.4482216152605;
inline constexpr double kPascalsPerPsi = 6894.757293168361;
inline constexpr double kMetresPerInch = 0.0254;
inline constexpr double kKilogramsPerPound = 0.45359237;
inline constexpr double kJoulesPerInchPound = kNewtonsPerPoundForce * kMetresPerInch;
inline constexpr double kCubicMetresPerCubicFoot = 0.028316846592;
inline constexpr double kPascalsPerBar = 1e5;

}  // namespace pistra::sizing
