/*
 * Defines the context's constructors and destructor where rout and tacc are complete, as its
 * unique_ptr members need.
 */
#include "cylinder/context.h"

#include "accessories/tacc.h"
#include "cylinder/rout.h"

namespace pistra {

Context::Context(std::filesystem::path dataFolder) : data(std::move(dataFolder)) {}

Context::Context(std::shared_ptr<const Catalog> catalog) : data(std::move(catalog)) {}

Context::~Context() = default;

}  // namespace pistra
