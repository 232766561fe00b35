#pragma once
// The bound penalty of a trial point.
#include <cstdint>
#include <span>

namespace voxa {

void penalty(double& pen, std::int32_t& hard, std::span<const double> x);
// Whether penalty would find x at or beyond a hard bound (it writes nothing).
bool beyond_hard_bound(std::span<const double> x);

}  // namespace voxa
