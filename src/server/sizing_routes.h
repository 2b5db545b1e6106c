#pragma once
// /api/sizing and /api/select: the sizing of one part number and the selection over the
// catalogue, answered with the JSON of `pistra-cli sizing --json` and `select --json`. The
// routes are functions from the query's parameters to an answer, apart from the connection
// layer, which only registers them.

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pistra {
class Catalog;
}

namespace pistra::server {

struct RouteAnswer {
  int status = 200;
  std::string contentType = "application/json; charset=utf-8";
  std::string body;
};

// The query's parameters by name, as the HTTP library parses them (a name given twice is
// there twice).
using QueryParameters = std::multimap<std::string, std::string>;

struct SizingRoute {
  const char* path;
  RouteAnswer (*answer)(const QueryParameters& query, std::shared_ptr<const Catalog> catalog);
};

// The routes: 200 with the answer; 400 naming the parameter for a malformed question (a bare
// number, an unknown unit or parameter, a negative pressure, a zero stroke, a value twice);
// 422 with the reason for one the catalogue refuses (an accessory, a part number refused or
// not offered, a pressure outside the rated range, an unknown option code). A selection that
// finds nothing is an answer: 200 with no candidates and the nearest that fail.
const std::vector<SizingRoute>& SizingRoutes();

RouteAnswer SizingAnswer(const QueryParameters& query, std::shared_ptr<const Catalog> catalog);
RouteAnswer SelectAnswer(const QueryParameters& query, std::shared_ptr<const Catalog> catalog);

}  // namespace pistra::server
