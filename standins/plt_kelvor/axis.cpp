/*
 * Chooses an axis range, round ticks within it and the number of decimals that label then uses to
 * print each tick.
 */
#include "axis.hpp"

#include <cmath>
#include <cstdio>

namespace plt {

std::string Axis::label(double v) const {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  std::string s = buf;
  if (s.find_first_not_of("-0.") == std::string::npos && s[0] == '-') s.erase(0, 1);  // no "-0"
  return s;
}

Axis make_axis(double vmin, double vmax, int target, double pad) {
  Axis a;
  if (!std::isfinite(vmin) || !std::isfinite(vmax) || vmin > vmax) {
    vmin = 0;
    vmax = 1;
  }
  if (vmax == vmin) {
    // A single value gets a range around it: 50 becomes 45 to 55, and 0 becomes -1 to 1.
    const double half = vmin == 0 ? 1.0 : std::fabs(vmin) * 0.1;
    vmin -= half;
    vmax += half;
  }
  const double span = vmax - vmin;
  a.lo = vmin - pad * span;
  a.hi = vmax + pad * span;

  const double raw = (a.hi - a.lo) / target;
  const double mag = std::pow(10.0, std::floor(std::log10(raw)));
  const double frac = raw / mag;
  // For 700 to 720 without padding and a target of 6, raw is 3.33, so the step is 2 and 11 ticks
  // result.
  const double step = (frac < 1.5 ? 1 : frac < 3.5 ? 2 : frac < 7.5 ? 5 : 10) * mag;
  const int exponent = int(std::floor(std::log10(step) + 1e-9));
  a.decimals = exponent < 0 ? -exponent : 0;

  // The small tolerances keep a tick that rounding puts just outside an end.
  for (long i = long(std::ceil(a.lo / step - 1e-9)); double(i) * step <= a.hi + step * 1e-9; ++i)
    a.ticks.push_back(double(i) * step);
  return a;
}

}  // namespace plt
