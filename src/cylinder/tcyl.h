#pragma once

#include <cstdint>
#include <string>

namespace pistra {

// The drawing request: what the window (or a CLI job) asks the build to draw.
struct tcyl {
  std::string partNumber = "0";  // "0": no drawing
  std::string title;             // shown after "Brevik Actuator - "
  char partKind = 'M';           // 'M' cylinder, anything else an accessory
  std::uint8_t strokePos = 0;    // 0 rod retracted, 1 rod out
  std::uint8_t midStroke = 0;    // with strokePos 1: 1 mid stroke, 0 full stroke
  std::int32_t optionFlags = 0;
};

}  // namespace pistra
