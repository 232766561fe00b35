#pragma once
// The bound penalty of a trial point.
#include <cstdint>
#include <span>

namespace voxa {

void penalty(double& pen, std::int32_t& hard, std::span<const double> x);

}  // namespace voxa
