/*
 * Answers a dimension table request as JSON in three steps: the query is read strictly, the
 * drawing is built through a jobs::Drawer, and its dimension values are written out with letters.
 * A malformed query travels as a thrown BadQuery and becomes a 400, while a part number the check
 * refuses comes back as a null drawer and a code, and becomes a 422. A millimetre drawing is built
 * a second time in inches, and the two lists are paired by index, so the table depends on both
 * builds giving their dimensions in the same order.
 */
#include "server/dimension_routes.h"

#include <optional>
#include <vector>

#include "data/format.h"
#include "drawing/dimvalues.h"
#include "jobs/drawjob.h"
#include "server/json.h"

namespace pistra::server {

namespace {

struct Asked {
  std::string partNumber;
  jobs::StrokeChoice stroke = jobs::StrokeChoice::Initial;
  int units = 0;
  // Empty when the query names no units; the answer then takes its units from the drawing once it
  // is built.
  std::optional<int> unitsAsked;
  bool dims = true;
};

// A 400 answer naming the parameter.
struct BadQuery {
  std::string parameter, text;
};

// Throws BadQuery at the first problem found. Names are checked before values and in the map's
// sorted order, so an unknown "zoom" is reported even when pn is missing too.
Asked Read(const std::multimap<std::string, std::string>& query) {
  static const char* const kKnown[] = {"pn", "stroke", "units", "dims"};
  for (const auto& [name, value] : query) {
    bool known = false;
    for (const char* k : kKnown) known = known || name == k;
    // The name is the client's own text and is echoed in the answer, so only its first 40
    // characters are kept.
    if (!known) throw BadQuery{name.substr(0, 40), "unknown parameter"};
    // Repeats must be refused before `get` runs, since its find would pick one of the values
    // silently.
    if (query.count(name) > 1) throw BadQuery{name, "given more than once"};
  }
  const auto get = [&](const char* name) -> std::optional<std::string> {
    const auto it = query.find(name);
    return it == query.end() ? std::nullopt : std::optional<std::string>(it->second);
  };
  Asked a;
  const auto pn = get("pn");
  // "pn=" with nothing after it counts as missing, so an empty part number never reaches the
  // check.
  if (!pn || pn->empty()) throw BadQuery{"pn", "is missing"};
  if (pn->size() > 64) throw BadQuery{"pn", "longer than 64 characters"};
  a.partNumber = *pn;
  if (const auto s = get("stroke")) {
    if (*s == "0") a.stroke = jobs::StrokeChoice::Retracted;
    else if (*s == "mid") a.stroke = jobs::StrokeChoice::Mid;
    else if (*s == "full") a.stroke = jobs::StrokeChoice::Full;
    else throw BadQuery{"stroke", "takes 0, mid or full"};
  }
  if (const auto u = get("units")) {
    if (*u != "in" && *u != "mm") throw BadQuery{"units", "takes in or mm"};
    a.unitsAsked = *u == "mm" ? 1 : 0;
  }
  if (const auto d = get("dims")) {
    if (*d != "on" && *d != "off") throw BadQuery{"dims", "takes on or off"};
    a.dims = *d == "on";
  }
  return a;
}

// The drawing as the picture routes build it; nothing when the catalogue refuses the number.
std::unique_ptr<jobs::Drawer> Built(const Asked& a, std::optional<int> units,
                                    std::shared_ptr<const Catalog> catalog, int& refusal) {
  // `refusal` is written only when null is returned. The settings go in before the check and the
  // build, and the build takes the check's result, so this order must stay.
  auto drawer = std::make_unique<jobs::Drawer>(std::move(catalog));
  jobs::DrawOptions options;
  options.units = units;
  drawer->UseSettings(jobs::DrawSettings(drawer->context().data, options));
  const TypedCheck checked = drawer->Check(a.partNumber);
  if (checked.code != 0) {
    refusal = checked.code;
    return nullptr;
  }
  drawer->Build(a.partNumber, checked, a.stroke);
  return drawer;
}

// There is no default case, so a compiler can warn when a new kind is added without a name here.
const char* KindName(DimensionValue::Kind kind) {
  switch (kind) {
    case DimensionValue::Kind::Diameter:
      return "diameter";
    case DimensionValue::Kind::Radius:
      return "radius";
    case DimensionValue::Kind::Length:
      break;
  }
  return "length";
}

}  // namespace

DimensionsReply DimensionsAnswer(const std::multimap<std::string, std::string>& query,
                                 std::shared_ptr<const Catalog> catalog) {
  DimensionsReply reply;
  JsonWriter json;
  Asked a;
  try {
    a = Read(query);
  } catch (const BadQuery& bad) {
    json.BeginObject().Key("error").BeginObject().Key("parameter").String(bad.parameter);
    json.Key("text").String(bad.text).EndObject().EndObject();
    return {400, json.text()};
  }
  int refusal = 0;
  const auto shown = Built(a, a.unitsAsked, catalog, refusal);
  if (!shown) {
    json.BeginObject().Key("partNumber").String(a.partNumber).Key("error").BeginObject();
    // Built has already dropped its own drawer, so a fresh one turns the code into text.
    json.Key("number").Integer(refusal).Key("text").String(
        jobs::Drawer(catalog).ErrorText(refusal));
    json.EndObject().EndObject();
    return {422, json.text()};
  }
  // Read from the drawing rather than the query, which may have left the units out.
  const bool metric = shown->drawing().units != 0;
  std::vector<DimensionValue> values;
  std::vector<DimensionValue> inches;
  if (a.dims) {
    values = DimensionValues(shown->drawing());
    // The inch values of a millimetre drawing come from the same drawing built in inches:
    // the same builders add the same dimensions in the same order.
    if (metric) {
      const auto inchDrawing = Built(a, 0, catalog, refusal);
      if (inchDrawing) inches = DimensionValues(inchDrawing->drawing());
      // The lists are paired by index below, so lists of different lengths cannot be matched: the
      // inch column is then left empty rather than filled with another dimension's value.
      if (inches.size() != values.size()) inches.clear();
    } else {
      inches = values;
    }
  }
  json.BeginObject().Key("partNumber").String(a.partNumber);
  json.Key("units").String(metric ? "mm" : "in");
  json.Key("dimensions").BeginArray();
  for (std::size_t i = 0; i < values.size(); ++i) {
    json.BeginObject().Key("letter").String(DimensionLetter(i));
    json.Key("kind").String(KindName(values[i].kind));
    if (!inches.empty()) {
      json.Key("in").String(inches[i].value);
      // Millimetres are worked out from the inch text even when the drawing shows millimetres, so
      // both unit choices go through the same rounding. Text that cannot be converted gives an
      // empty string.
      json.Key("mm").String(MillimetresFromDecimalInches(inches[i].value).value_or(""));
    } else {
      // Reached only for a millimetre drawing without usable inch values, so the drawing's own
      // text is already in millimetres.
      json.Key("in").String("").Key("mm").String(values[i].value);
    }
    json.Key("x").Number(values[i].x).Key("y").Number(values[i].y).EndObject();
  }
  json.EndArray().EndObject();
  reply.body = json.text();
  return reply;
}

}  // namespace pistra::server
