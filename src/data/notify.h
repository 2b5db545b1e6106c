#pragma once
// The core never shows anything itself. What the user must be told while a drawing is
// built (for example that a trim ran out of room for cut points) goes through this
// interface: the desktop program shows a message box, the CLI prints to stderr.

#include <string_view>

namespace pistra {

class Notifier {
 public:
  virtual ~Notifier() = default;
  virtual void Message(std::string_view text) = 0;
};

}  // namespace pistra
