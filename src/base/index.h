#pragma once

#include <cstddef>

namespace starmantle {

// A table index from the int the classic rules count in. The rules check
// their ranges themselves; this only spells the conversion short.
constexpr std::size_t u(int i) { return static_cast<std::size_t>(i); }

}  // namespace starmantle
