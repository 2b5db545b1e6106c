#pragma once
// Placeholder until the accessory classes land.
namespace pistra {
class tacc {
 public:
  virtual ~tacc() = default;
};
}  // namespace pistra
