/*
 * Turns the query of a sizing or selection request into a status and a JSON body. Both handlers
 * check the names in the query first, then read the values through a lookup into it, and only then
 * open the catalogue, so a malformed question is answered before the catalogue is touched. Bad
 * input is thrown as an InputError from any depth and becomes a 400 in the handler's one catch; a
 * refusal comes back as a value and becomes a 422. Other exceptions pass through to the caller.
 */
#include "server/sizing_routes.h"

#include <algorithm>
#include <initializer_list>

#include "cylinder/context.h"
#include "data/catalog.h"
#include "data/errors.h"
#include "sizing/answer.h"
#include "sizing/ask.h"
#include "sizing/lookup.h"
#include "sizing/quantity.h"
#include "sizing/select.h"

namespace pistra::server {

namespace {

// A query parameter's name: the command line's option without its dashes, '-' as '_'.
std::string QueryName(std::string_view option) {
  std::string name(option);
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

// Compared with the query's names as they arrive, so these are spelled with '_' already. An option
// the sizing's reader knows but this list lacks is refused as unknown.
constexpr std::initializer_list<const char*> kQuestion = {
    "pressure", "cycles",    "tubing",      "mass",           "speed",
    "load",     "direction", "load_factor", "buckling_safety"};
constexpr std::initializer_list<const char*> kRequirement = {"stroke", "mount", "action",
                                                             "options"};

// The query checked against the names the route knows, and read by the sizing's own reader.
class Parameters {
 public:
  // Visits each distinct name once, since upper_bound jumps past its repeats. The order of the
  // checks decides the message: pn=&pn=A is "given more than once", not "is empty".
  Parameters(const QueryParameters& query, std::vector<std::string> known) : query_(query) {
    for (auto it = query.begin(); it != query.end(); it = query.upper_bound(it->first)) {
      const std::string& name = it->first;
      if (std::find(known.begin(), known.end(), name) == known.end()) {
        throw sizing::InputError(Printable(name), "unknown parameter");
      }
      // From here the name equals a known one, so it can go into the message unfiltered.
      if (query.count(name) > 1) throw sizing::InputError(name, "given more than once");
      if (it->second.empty()) throw sizing::InputError(name, "is empty");
    }
  }
  // Takes the option's spelling: load-factor finds load_factor. Absent gives nullopt; the
  // constructor has already refused empty and repeated values.
  std::optional<std::string> Get(std::string_view option) const {
    const auto it = query_.find(QueryName(option));
    if (it == query_.end()) return std::nullopt;
    return it->second;
  }
  // The function returned points at this object, which itself refers to the query, so both must
  // outlive the reading.
  sizing::Lookup lookup() const {
    return [this](std::string_view name) { return Get(name); };
  }

 private:
  // A name from the client, short and printable in the answer.
  static std::string Printable(const std::string& text) {
    std::string out;
    for (const char c : text.substr(0, 40))
      out += (c > 0x20 && c < 0x7F) ? c : '?';
    return out;
  }
  const QueryParameters& query_;
};

// Handed to the readers beside the lookup, so that both use the same rule for names.
const sizing::Spelling kSpelling = [](std::string_view option) { return QueryName(option); };

RouteAnswer Json(int status, std::string body) {
  RouteAnswer a;
  a.status = status;
  a.body = std::move(body);
  return a;
}

std::vector<std::string> Names(std::initializer_list<std::initializer_list<const char*>> groups) {
  std::vector<std::string> names;
  for (const auto& group : groups)
    names.insert(names.end(), group.begin(), group.end());
  return names;
}

// The part number as the other routes take it: printable ASCII without blanks, 64 bytes at most.
std::string PartNumberOf(const std::optional<std::string>& value) {
  if (!value) throw sizing::InputError("pn", "is missing");
  if (value->size() > 64) throw sizing::InputError("pn", "is longer than 64 bytes");
  for (const char c : *value) {
    // Bytes from 0x80 up fail whether char is signed (negative, so below 0x20) or unsigned (above
    // 0x7F).
    if (c <= 0x20 || c >= 0x7F) {
      throw sizing::InputError("pn", "may hold only printable ASCII characters without blanks");
    }
  }
  return *value;
}

}  // namespace

const std::vector<SizingRoute>& SizingRoutes() {
  static const std::vector<SizingRoute> routes = {{"/api/sizing", &SizingAnswer},
                                                  {"/api/select", &SelectAnswer}};
  return routes;
}

RouteAnswer SizingAnswer(const QueryParameters& query, std::shared_ptr<const Catalog> catalog) {
  std::string partNumber;
  try {
    const Parameters p(query, Names({{"pn"}, kQuestion}));
    partNumber = PartNumberOf(p.Get("pn"));
    const sizing::Question q = sizing::ReadQuestion(p.lookup(), kSpelling);
    // The catalogue is given away here; later steps reach it through ctx.
    Context ctx(std::move(catalog));
    const OptionCodes options = LoadOptionCodes(ctx.data);
    const sizing::PartLookup found = sizing::LookUpCylinder(ctx, options, partNumber);
    if (!found.cylinder) {
      return Json(422, sizing::RefusalJson(partNumber, found.error, found.refused));
    }
    // A part number that was found can still be refused for the question asked, hence the second
    // 422.
    const sizing::Report report = sizing::Size(*found.cylinder, q);
    if (!report.refused.empty())
      return Json(422, sizing::RefusalJson(partNumber, 0, report.refused));
    return Json(200, sizing::SizingJson(report));
  } catch (const sizing::InputError& e) {
    return Json(400, sizing::InputErrorJson(e.parameter(), e.what()));
  }
}

RouteAnswer SelectAnswer(const QueryParameters& query, std::shared_ptr<const Catalog> catalog) {
  try {
    const Parameters p(query, Names({kRequirement, kQuestion}));
    const sizing::Requirement req = sizing::ReadRequirement(p.lookup(), kSpelling);
    const DataFolder data(std::move(catalog));
    const OptionCodes options = LoadOptionCodes(data);
    const sizing::Selection s = sizing::Select(sizing::ReadCombinations(data), req, options);
    // Only a filled refused list gives 422; a selection without candidates goes on to the 200.
    if (!s.refused.empty()) return Json(422, sizing::RefusalJson({}, 0, s.refused));
    return Json(200, sizing::SelectionJson(s, req));
  } catch (const sizing::InputError& e) {
    return Json(400, sizing::InputErrorJson(e.parameter(), e.what()));
  }
}

}  // namespace pistra::server
