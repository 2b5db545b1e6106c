#pragma once
// The questions of `pistra-cli sizing` and `select` and of the server's /api/sizing and
// /api/select, read from named parameters the same way for both: the command line calls a
// parameter "--load-factor", a query "load_factor", and every message names it as its caller
// does.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "sizing/select.h"
#include "sizing/sizing.h"

namespace pistra::sizing {

// A parameter's value by its name ("pressure", "load-factor"); nullopt when not given.
using Lookup = std::function<std::optional<std::string>(std::string_view name)>;
// What the caller calls a parameter in messages: "--pressure" or "pressure".
using Spelling = std::function<std::string(std::string_view name)>;

// pressure (required), cycles, tubing ("2m,4mm": length and inner diameter), mass, speed,
// load and direction (push|pull) for the load ratio, load-factor, buckling-safety.
// InputError for anything malformed.
Question ReadQuestion(const Lookup& get, const Spelling& spell);

// The above with load and stroke required, and mount, action (double|spring|nonrotating|
// reverse), options (an option code).
Requirement ReadRequirement(const Lookup& get, const Spelling& spell);

enum class Units { Inches, Millimetres };
// in|mm; inches when not given.
Units ReadUnits(const Lookup& get, const Spelling& spell);

}  // namespace pistra::sizing
