/*
 * Turns named text parameters into a typed sizing question, a selection requirement or a choice of
 * units. The caller supplies a lookup that finds a value by its plain name, and a spelling that
 * gives the name as its own users write it, for use in errors. ReadRequirement builds on
 * ReadQuestion and tightens it. The first unacceptable value raises InputError, so the order of
 * reading decides which problem is reported.
 */
#include "sizing/ask.h"

#include "data/errors.h"
#include "data/readers.h"
#include "sizing/quantity.h"

namespace pistra::sizing {

namespace {

// An absent parameter gives an empty result, but one that is present must parse: a bad value is an
// error and is not treated as absent.
std::optional<double> Optional(const Lookup& get, const Spelling& spell, std::string_view name,
                               Kind kind, bool zeroAllowed = false) {
  const std::optional<std::string> text = get(name);
  if (!text) return std::nullopt;
  return ParseQuantity(spell(name), *text, kind, zeroAllowed);
}

double Required(const Lookup& get, const Spelling& spell, std::string_view name, Kind kind) {
  const std::optional<std::string> text = get(name);
  if (!text) throw InputError(spell(name), "is missing (" + UnitsOf(kind) + ")");
  return ParseQuantity(spell(name), *text, kind);
}

}  // namespace

Question ReadQuestion(const Lookup& get, const Spelling& spell) {
  Question q;
  q.pressure = Required(get, spell, "pressure", Kind::Pressure);
  q.cyclesPerSecond = Optional(get, spell, "cycles", Kind::Rate);
  // The value is split at its first comma and each half carries its own unit: "2m,4mm" gives a
  // length of 2 m and an inner diameter of 4 mm. The error names the half at fault.
  if (const std::optional<std::string> tubing = get("tubing")) {
    const std::size_t comma = tubing->find(',');
    if (comma == std::string::npos) {
      throw InputError(spell("tubing"),
                       "takes LENGTH,INNER-DIAMETER with their units, for example 2m,4mm");
    }
    Tubing t;
    t.length = ParseQuantity(spell("tubing") + " (length)", tubing->substr(0, comma), Kind::Length);
    t.innerDiameter = ParseQuantity(spell("tubing") + " (inner diameter)",
                                    tubing->substr(comma + 1), Kind::Length);
    q.tubing = t;
  }
  // Mass is the one quantity here for which zero is accepted.
  q.mass = Optional(get, spell, "mass", Kind::Mass, true);
  q.speed = Optional(get, spell, "speed", Kind::Speed);
  // The reverse is allowed: a speed without a mass passes.
  if (q.mass && !q.speed) {
    throw InputError(spell("mass"), "needs " + spell("speed") +
                                        " too: the energy to stop is "
                                        "the mass's at its speed");
  }
  q.load = Optional(get, spell, "load", Kind::Force);
  // Without this parameter the Question's own default direction stands, and the same holds for the
  // buckling safety below.
  if (const std::optional<std::string> direction = get("direction")) {
    if (*direction == "push") {
      q.direction = Direction::Push;
    } else if (*direction == "pull") {
      q.direction = Direction::Pull;
    } else {
      throw InputError(spell("direction"), "takes push or pull");
    }
  }
  if (const std::optional<std::string> f = get("load-factor")) {
    q.loadFactor = ParseFactor(spell("load-factor"), *f, 0.05, 1.0);
  }
  if (const std::optional<std::string> f = get("buckling-safety")) {
    q.bucklingSafety = ParseFactor(spell("buckling-safety"), *f, 1.0, 20.0);
  }
  return q;
}

Requirement ReadRequirement(const Lookup& get, const Spelling& spell) {
  Requirement r;
  r.question = ReadQuestion(get, spell);
  // ReadQuestion treats the load as optional; reading it again as required makes a selection
  // without one an error.
  r.question.load = Required(get, spell, "load", Kind::Force);
  r.stroke = Required(get, spell, "stroke", Kind::Length);
  if (const std::optional<std::string> mount = get("mount")) {
    if (!KnownMount(*mount)) {
      throw InputError(spell("mount"),
                       "takes a mount code of the catalogue (such as D02) or "
                       "the builder's name for it, not " +
                           Excerpt(*mount));
    }
    r.mount = *mount;
  }
  if (const std::optional<std::string> action = get("action")) {
    // An unknown name comes back empty, which is told apart here from an action that was not given
    // at all.
    r.action = ActionByName(*action);
    if (!r.action)
      throw InputError(spell("action"), "takes double, spring, nonrotating or reverse");
  }
  if (const std::optional<std::string> options = get("options")) {
    // The code stays text because its leading zero counts: "03" is accepted, "3" and "003" are
    // not.
    if (options->size() != 2 || options->find_first_not_of("0123456789") != std::string::npos) {
      throw InputError(spell("options"), "takes a two-digit option code such as 03");
    }
    r.options = *options;
  }
  return r;
}

// Inches are the default. The match is exact, so "MM" or an empty value is refused.
Units ReadUnits(const Lookup& get, const Spelling& spell) {
  const std::optional<std::string> units = get("units");
  if (!units || *units == "in") return Units::Inches;
  if (*units == "mm") return Units::Millimetres;
  throw InputError(spell("units"), "takes in or mm");
}

}  // namespace pistra::sizing
