/*
 * Turns typed text into SI values, or throws an InputError that names the parameter and says what
 * would be accepted. ParseQuantity cuts the text where the number ends, finds the rest in the unit
 * table, multiplies by the unit's factor and then checks the range. The same table supplies the
 * hint when a unit belongs to another kind. ParseFactor handles plain numbers between two bounds.
 */
#include "sizing/quantity.h"

#include <array>
#include <cmath>

#include "data/errors.h"
#include "data/format.h"
#include "data/readers.h"
#include "data/textfile.h"

namespace pistra::sizing {

namespace {

// A factor of 0 marks a name that is recognised only to be refused; ParseQuantity tests for it
// before it multiplies.
struct Unit {
  Kind kind;
  std::string_view name;
  double factor;  // SI units per one of this unit
};

// The first name of each kind is the one messages suggest first.
constexpr std::array<Unit, 24> kUnits = {{
    {Kind::Force, "lbf", kNewtonsPerPoundForce},
    {Kind::Force, "N", 1.0},
    {Kind::Force, "kN", 1000.0},
    {Kind::Pressure, "psi", kPascalsPerPsi},
    {Kind::Pressure, "bar", kPascalsPerBar},
    {Kind::Pressure, "MPa", 1e6},
    {Kind::Pressure, "kPa", 1e3},
    {Kind::Length, "in", kMetresPerInch},
    {Kind::Length, "mm", 1e-3},
    {Kind::Length, "m", 1.0},
    {Kind::Length, "cm", 1e-2},
    {Kind::Mass, "kg", 1.0},
    {Kind::Mass, "lb", kKilogramsPerPound},
    {Kind::Mass, "g", 1e-3},
    {Kind::Speed, "m/s", 1.0},
    {Kind::Speed, "in/s", kMetresPerInch},
    {Kind::Speed, "mm/s", 1e-3},
    {Kind::Rate, "/min", 1.0 / 60.0},
    {Kind::Rate, "/s", 1.0},
    {Kind::Rate, "/h", 1.0 / 3600.0},
    {Kind::Force, "lb", 0.0},  // a mass: named so that the message can say lbf
    {Kind::Rate, "cpm", 1.0 / 60.0},
    {Kind::Pressure, "Pa", 1.0},
    {Kind::Mass, "lbs", kKilogramsPerPound},
}};

// What no cylinder of a round-body catalogue comes near; a value beyond it is a typing slip.
double Ceiling(Kind kind) {
  // Limits are in SI units and inclusive: 1000 bar is exactly 1e8 Pa and passes, 1001 bar does
  // not.
  switch (kind) {
    case Kind::Force:
      return 1e7;  // N
    case Kind::Pressure:
      return 1e8;  // Pa: 1000 bar
    case Kind::Length:
      return 100.0;  // m
    case Kind::Mass:
      return 1e6;  // kg
    case Kind::Speed:
      return 100.0;  // m/s
    case Kind::Rate:
      return 1000.0;  // cycles per second
  }
  // A kind without a case above would end here, and every positive value of it would be refused.
  return 0;
}

// Messages offer these as valid input, so each must parse for its own kind and stay below its
// ceiling.
std::string Example(Kind kind) {
  switch (kind) {
    case Kind::Force:
      return "45lbf";
    case Kind::Pressure:
      return "80psi";
    case Kind::Length:
      return "4in";
    case Kind::Mass:
      return "2kg";
    case Kind::Speed:
      return "0.5m/s";
    case Kind::Rate:
      return "30/min";
  }
  return {};
}

// Signs and points count wherever they stand; ParseNumber judges the whole run. A comma does not
// count, so "1,5bar" splits into "1" and the unknown unit ",5bar".
bool NumberChar(char c) {
  return (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-';
}

}  // namespace

// Written by hand, apart from the table, and shorter than it: cm, g, lbs, Pa, /h and cpm are
// accepted without being named here.
std::string UnitsOf(Kind kind) {
  switch (kind) {
    case Kind::Force:
      return "lbf, N or kN";
    case Kind::Pressure:
      return "psi, bar, MPa or kPa";
    case Kind::Length:
      return "in, mm or m";
    case Kind::Mass:
      return "kg or lb";
    case Kind::Speed:
      return "m/s, in/s or mm/s";
    case Kind::Rate:
      return "/min or /s";
  }
  return {};
}

double ParseQuantity(std::string_view parameter, std::string_view text, Kind kind,
                     bool zeroAllowed) {
  const std::string name(parameter);
  const std::string_view whole = TrimBlanks(text);
  std::size_t end = 0;
  // The number: digits, point, sign, and an exponent only when a digit or sign follows it
  // (no unit begins with e).
  while (end < whole.size()) {
    const char c = whole[end];
    if (NumberChar(c)) {
      ++end;
    } else if ((c == 'e' || c == 'E') && end > 0 && end + 1 < whole.size() &&
               (NumberChar(whole[end + 1]) && whole[end + 1] != '.')) {
      ++end;
    } else {
      break;
    }
  }
  // "6 bar" splits into "6" and "bar" and ends as 600000 Pa; "1e3N" keeps its exponent in the
  // number.
  const std::string_view number = whole.substr(0, end);
  const std::string_view unit = TrimBlanks(whole.substr(end));
  // Comes before the number check, which would otherwise answer blank text by quoting an empty
  // excerpt.
  if (whole.empty()) {
    throw InputError(
        name, "needs a value with its unit (" + UnitsOf(kind) + "), for example " + Example(kind));
  }
  double value = 0;
  if (number.empty() || !ParseNumber(number, value)) {
    throw InputError(name, Excerpt(whole) + " is not a number with a unit (" + UnitsOf(kind) +
                               "), for example " + Example(kind));
  }
  if (unit.empty()) {
    throw InputError(name, "needs a unit: " + Excerpt(whole) + " is a bare number (" +
                               UnitsOf(kind) + "), for example " + Example(kind));
  }
  const Unit* found = nullptr;
  // An exact match goes first. Neither loop stops at a match, so the last one wins; that makes no
  // difference as long as no two names of one kind differ only in letter case.
  for (const Unit& u : kUnits) {
    if (u.kind == kind && unit == u.name) found = &u;
  }
  if (found == nullptr) {
    // The letter case of a unit is not worth a refusal, except where it tells two apart.
    for (const Unit& u : kUnits) {
      if (u.kind == kind && EqualNoCase(unit, u.name)) found = &u;
    }
  }
  // A force in "lb" does match a row, but its factor of 0 sends it here with the unknown units.
  if (found == nullptr || found->factor <= 0) {
    std::string hint;
    for (const Unit& u : kUnits) {
      if (u.kind != kind && u.factor > 0 && EqualNoCase(unit, u.name)) {
        hint = " (" + std::string(u.name) + " is not a unit of this quantity)";
      }
    }
    // Has to follow the loop, which finds "lb" among the masses and sets the general hint; this
    // one replaces it.
    if (kind == Kind::Force && EqualNoCase(unit, "lb")) hint = " (a force in pounds is lbf)";
    throw InputError(name, "takes " + UnitsOf(kind) + ", not " + Excerpt(unit) + hint);
  }
  const double si = value * found->factor;
  // A large number can overflow when multiplied by its factor. This check also precedes the range
  // tests because a NaN would pass them both, every comparison with it being false.
  if (!std::isfinite(si)) throw InputError(name, Excerpt(whole) + " is not a finite value");
  if (zeroAllowed ? si < 0 : si <= 0) {
    throw InputError(name, zeroAllowed ? "cannot be negative" : "must be more than 0");
  }
  if (si > Ceiling(kind)) throw InputError(name, Excerpt(whole) + " is beyond any cylinder");
  return si;
}

double ParseFactor(std::string_view parameter, std::string_view text, double lowest,
                   double highest) {
  double value = 0;
  const std::string_view t = TrimBlanks(text);
  // The comparisons are negated so that a NaN is refused too; both bounds themselves are accepted.
  if (!ParseNumber(t, value) || !(value >= lowest) || !(value <= highest)) {
    throw InputError(std::string(parameter),
                     "takes a number from " + FormatPicture(lowest, true, 0, 3) + " to " +
                         FormatPicture(highest, true, 0, 3) + ", not " + Excerpt(t));
  }
  return value;
}

}  // namespace pistra::sizing
