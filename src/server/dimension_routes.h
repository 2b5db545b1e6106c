#pragma once
// /api/dimensions: the dimensions of a drawing as a lettered table. Each value the drawing
// shows gets a letter (A, B, C, ...), its length in inches and in millimetres (the one
// rounding of millimetres shown to people) and the point of the drawing its text hangs from,
// so that a page can put the same letter on the drawing it shows. The drawing is built as
// /api/drawing.svg builds it for the same pn, stroke, units and dims.

#include <map>
#include <memory>
#include <string>

namespace pistra {
class Catalog;
}

namespace pistra::server {

struct DimensionsReply {
  int status = 200;  // 400 for a malformed query, 422 for a part number the catalogue refuses
  std::string body;  // JSON
};

DimensionsReply DimensionsAnswer(const std::multimap<std::string, std::string>& query,
                                 std::shared_ptr<const Catalog> catalog);

}  // namespace pistra::server
