#pragma once
// The bound penalty of a trial point.
#include <cstdint>
#include <span>
#include <vector>

namespace voxa {

void penalty(double& pen, std::int32_t& hard, std::span<const double> x);
// Whether penalty would find x at or beyond a hard bound (it writes nothing).
bool beyond_hard_bound(std::span<const double> x);
// For each variable, how deep x lies in its soft zone: 0 within the free
// range, growing linearly to 1 at the hard bound; the penalty of a point
// inside the hard bounds is the sum of their squares.
std::vector<double> soft_zone_depths(std::span<const double> x);

}  // namespace voxa
