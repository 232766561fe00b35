#pragma once
// Axis ranges with round tick values and their labels.
#include <string>
#include <vector>

namespace plt {

struct Axis {
  double lo = 0, hi = 1;      // the range the axis spans
  std::vector<double> ticks;  // tick values within [lo, hi]
  int decimals = 0;           // digits after the point in the labels
  std::string label(double v) const;
};

// An axis over [vmin, vmax] with about `target` ticks at multiples of 1, 2 or
// 5 times a power of ten; `pad` widens the range by that fraction on each
// side. An empty or non-finite range gives the axis 0..1.
Axis make_axis(double vmin, double vmax, int target, double pad);

}  // namespace plt
