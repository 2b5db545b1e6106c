#include "cylinder/context.h"

#include "accessories/tacc.h"
#include "cylinder/rout.h"

namespace pistra {

Context::Context(std::filesystem::path dataFolder) : data(std::move(dataFolder)) {}

Context::~Context() = default;

}  // namespace pistra
