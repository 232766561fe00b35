// Derived symbols and fitted template weights in the report.
#include "report/extras_report.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/listread.hpp"
#include "model/derived_values.hpp"
#include "optimise/fitted_weights.hpp"
#include "tables/derived_data.hpp"

namespace voxa {

namespace {

// The standard error of derived symbol d at x: its gradient (central
// differences of the expression, no model run) through the covariance.
double propagated(const DerivedSymbol& d, const Estimate& e) {
  const std::size_t n = e.x.size();
  // NAN here ends as a row without a standard error, since derived_rows keeps finite errors only.
  if (e.cov.cov.rows() != n) return NAN;
  std::vector<double> g(n, 0.0);
  std::vector<double> x = e.x;
  for (std::size_t q = 0; q < n; ++q) {
    // The step is relative for values beyond 1 and absolute below: x = 250 moves by 2.5e-4, x =
    // 0.01 by 1e-6, so a variable at zero still gets a step.
    const double h = 1e-6 * std::max(1.0, std::fabs(e.x[q]));
    x[q] = e.x[q] + h;
    const double up = derived_value(d.symbol, x).value_or(NAN);
    x[q] = e.x[q] - h;
    const double down = derived_value(d.symbol, x).value_or(NAN);
    // Put back from e.x, not by adding h again, so that no rounding carries into the next
    // variable's difference.
    x[q] = e.x[q];
    g[q] = (up - down) / (2 * h);
  }
  double var = 0;
  for (std::size_t p = 0; p < n; ++p) {
    for (std::size_t q = 0; q < n; ++q) {
      // Skipping is more than a saving: a covariance element that is not finite, times a zero
      // gradient, would make the whole sum NaN.
      if (g[p] == 0 || g[q] == 0) continue;  // a variable it does not use
      var += g[p] * e.cov.cov(p, q) * g[q];
    }
  }
  // With g = (1, -1), variances 4 and 9 and covariance 1, var is 4 - 1 - 1 + 9 = 11 and the error
  // about 3.32. A NaN gradient comes through as NaN.
  return std::sqrt(var);
}

}  // namespace

std::vector<DerivedRow> derived_rows(const Estimate& e) {
  std::vector<DerivedRow> rows;
  if (!e.made) return rows;
  for (const DerivedSymbol& d : derived_symbols) {
    if (d.refs == 0) continue;
    DerivedRow row;
    row.symbol = std::string(rec::trim_right(d.symbol));
    row.value = derived_value(d.symbol, e.x).value_or(NAN);
    const double err = propagated(d, e);
    if (std::isfinite(err)) row.std_error = err;
    row.expression = d.expression;
    rows.push_back(std::move(row));
  }
  return rows;
}

bool weight_errors_free(const Estimate& e) {
  const std::vector<FittedWeight>& best = best_fitted_weights();
  // Equal sizes let weight_rows read e.weights with the index of the best weights.
  return e.made && !best.empty() && e.weights.size() == best.size();
}

std::vector<WeightRow> weight_rows(const Estimate& e) {
  std::vector<WeightRow> rows;
  const std::vector<FittedWeight>& best = best_fitted_weights();
  const bool from_estimate = weight_errors_free(e);
  for (std::size_t j = 0; j < best.size(); ++j) {
    WeightRow row;
    row.spectrum = best[j].spectrum;
    row.tmpl = best[j].tmpl;
    row.weight = from_estimate ? e.weights[j] : best[j].weight;
    // the first template's weight is kept (only the ratios are fitted)
    row.kept = best[j].held_error == 0;
    // The kept test above reads held_error in both cases, so a kept weight shows no error even
    // when the estimate supplies one. NaN fails err > 0 too.
    const double err = from_estimate ? e.weight_errors[j] : best[j].held_error;
    if (!row.kept && err > 0) row.std_error = err;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string extras_report(const ReportView& v) {
  std::string t;
  if (!v.derived.empty()) t += "\nderived       best value  standard error  expression\n";
  for (const DerivedRow& d : v.derived) {
    char line[256];
    // The dash is padded to the width of %15.6g, which keeps the expressions aligned.
    char se[32] = "              -";
    if (d.std_error) std::snprintf(se, sizeof se, "%15.6g", *d.std_error);
    std::snprintf(line, sizeof line, "%-8s %15.7g %s  ", d.symbol.c_str(), d.value, se);
    // The expression is appended outside the buffer, so a long one is not cut off.
    t += line + d.expression + "\n";
  }
  if (v.weights.empty()) return t;
  char head[160];
  std::snprintf(head, sizeof head, "  %3s %-24s %15s %15s\n", "no.", "template", "weight",
                "standard error");
  t += v.weight_errors_free
           ? "\nFitted template weights (errors with the variables free):\n"
           : "\nFitted template weights (errors with the variables held at their best values):\n";
  t += head;
  for (const WeightRow& w : v.weights) {
    char line[160];
    char err[32];
    // err is filled only when there is an error, and the choice below reads it only then.
    if (w.std_error) std::snprintf(err, sizeof err, "%.6g", *w.std_error);
    std::snprintf(line, sizeof line, "  %3d %-24s %15.7g %15s\n", int(w.spectrum), w.tmpl.c_str(),
                  w.weight,
                  w.std_error ? err
                  : w.kept    ? "(kept)"
                              : "-");
    t += line;
  }
  return t;
}

}  // namespace voxa
