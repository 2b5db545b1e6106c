#pragma once
// Which cylinders of the catalogue move a load: every offered bore and mount at the stroke
// asked for (rounded up to the next length code), sized at the pressure asked for and kept
// when it meets every requirement. Arithmetic over combinations read once.

#include <optional>
#include <string>
#include <vector>

#include "partnum/partnum.h"
#include "sizing/lookup.h"
#include "sizing/sizing.h"

namespace pistra::sizing {

struct Requirement {
  Question question;  // pressure, load (required), direction, load factor, mass, speed, ...
  double stroke = 0;  // m
  std::string mount;  // a mount code ("D02") or the builder's name for it; empty: any
  std::optional<Action> action;
  std::string options;  // option code of the catalogue ("03"); empty: none
};

struct Candidate {
  std::string partNumber;
  Report report;
  std::vector<std::string> failures;  // why it does not fit; empty for a fit
  std::string note;                   // what the selection added (bumpers for the stop)
  // Margins: the load factor over the load ratio (above 1 has room), the allowed push over
  // the cylinder's push (buckling), the stop's energy over the load's.
  std::optional<double> loadMargin, bucklingMargin, stopMargin;
};

struct Selection {
  double strokeAsked = 0, stroke = 0;  // m; `stroke` is the length code's
  std::string strokeCode;              // "04A"
  int optionBits = 0;
  std::vector<Candidate> fits;  // best first: the smallest bore, then the least air
  std::vector<Candidate> near;  // the nearest that fail, with why
  std::string refused;          // a question the catalogue cannot answer at all
};

// The length code at or above `metres` (to the sixteenth of an inch); empty beyond 99 in.
std::string StrokeCodeAtLeast(double metres);

// How many failing candidates the answer names.
inline constexpr std::size_t kNearCount = 5;

// A mount as the user named it: its code ("D02", any letter case) or the builder's name for it
// ("D/A Rear Pivot Mount"). False when the catalogue has no such mount.
bool KnownMount(const std::string& mount);

Selection Select(const std::vector<Combination>& combinations, const Requirement& req,
                 const OptionCodes& optionList);

std::optional<Action> ActionByName(const std::string& name);  // double, spring, ...

}  // namespace pistra::sizing
