#pragma once
// Text extents measured once per font and string. Measuring a text in a real font is the
// dearest step of a vector picture (the font engine under its process-wide lock), and the
// same texts come again and again: the title block's rows, the dimension values, from one
// picture to the next. A cache belongs to one drawing context (one thread's drawer), never to
// the process, so threads share no state; it forgets everything once it has grown large.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace pistra {

struct MeasuredText {
  int width = 0, height = 0, ascent = 0;
};

class TextWidths {
 public:
  // The extent of `text` in the font `font` names (family, size and the surface's
  // resolution, as the canvas spells it), from `measure` the first time.
  MeasuredText Get(std::string_view font, std::string_view text,
                   const std::function<MeasuredText()>& measure);

  std::size_t size() const { return map_.size(); }
  std::size_t misses() const { return misses_; }

  // More entries than this, and the cache starts again: a long batch of many fonts sizes
  // keeps a bounded memory.
  static constexpr std::size_t kLimit = 8192;

 private:
  std::unordered_map<std::string, MeasuredText> map_;
  std::string key_;
  std::size_t misses_ = 0;
};

}  // namespace pistra
