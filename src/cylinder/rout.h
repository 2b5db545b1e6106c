#pragma once
// Placeholder until the cylinder drawing state lands.
namespace pistra {
class rout {};
}  // namespace pistra
