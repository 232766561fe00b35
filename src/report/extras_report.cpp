// Derived symbols and fitted template weights in the report.
#include "report/extras_report.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/files.hpp"
#include "model/derived_values.hpp"
#include "optimise/fitted_weights.hpp"
#include "tables/derived_data.hpp"

namespace voxa {

namespace {

// The standard error of derived symbol d at x: its gradient (central
// differences of the expression, no model run) through the covariance.
double propagated(const DerivedSymbol& d, const Estimate& e) {
  const std::size_t n = e.x.size();
  if (e.cov.cov.rows() != n) return NAN;
  std::vector<double> g(n, 0.0);
  std::vector<double> x = e.x;
  for (std::size_t q = 0; q < n; ++q) {
    const double h = 1e-6 * std::max(1.0, std::fabs(e.x[q]));
    x[q] = e.x[q] + h;
    const double up = derived_value(d.symbol, x).value_or(NAN);
    x[q] = e.x[q] - h;
    const double down = derived_value(d.symbol, x).value_or(NAN);
    x[q] = e.x[q];
    g[q] = (up - down) / (2 * h);
  }
  double var = 0;
  for (std::size_t p = 0; p < n; ++p) {
    for (std::size_t q = 0; q < n; ++q) {
      if (g[p] == 0 || g[q] == 0) continue;  // a variable it does not use
      var += g[p] * e.cov.cov(p, q) * g[q];
    }
  }
  return std::sqrt(var);
}

}  // namespace

std::string extras_report(const Estimate& e) {
  std::string t;
  if (e.made && std::any_of(derived_symbols.begin(), derived_symbols.end(),
                            [](const DerivedSymbol& d) { return d.refs > 0; })) {
    t += "\nderived       best value  standard error  expression\n";
    for (const DerivedSymbol& d : derived_symbols) {
      if (d.refs == 0) continue;
      const double v = derived_value(d.symbol, e.x).value_or(NAN);
      const double err = propagated(d, e);
      char line[256];
      char se[32] = "              -";
      if (std::isfinite(err)) std::snprintf(se, sizeof se, "%15.6g", err);
      std::snprintf(line, sizeof line, "%-8s %15.7g %s  ",
                    std::string(rec::trim_right(d.symbol)).c_str(), v, se);
      t += line + d.expression + "\n";
    }
  }
  return t + fitted_weights_report();
}

}  // namespace voxa
