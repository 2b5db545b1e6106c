/*
 * Answers repeated text measurements from a map, calling the measurer only on a miss.
 */
#include "drawing/textwidths.h"

namespace pistra {

MeasuredText TextWidths::Get(std::string_view font, std::string_view text,
                             const std::function<MeasuredText()>& measure) {
  key_.assign(font);
  // Keeps "a" with "bc" distinct from "ab" with "c".
  key_ += '\0';
  key_ += text;
  if (const auto it = map_.find(key_); it != map_.end()) return it->second;
  ++misses_;
  if (map_.size() >= kLimit) map_.clear();
  const MeasuredText measured = measure();
  map_.emplace(key_, measured);
  return measured;
}

}  // namespace pistra
