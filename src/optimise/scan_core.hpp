#pragma once
// The grid scan over the scanned free variables, written over any objective
// with the calling convention of afun: fun(value, x, iprint). scanit runs it
// on afun and the console; tests run it on known functions.
#include <cstdint>
#include <span>

#include "base/arrays.hpp"
#include "base/format.hpp"

namespace voxa::optimise {

// One level of the scan. `n` is the highest free-variable index still to be
// stepped; it is lowered past variables that are not scanned, and the caller
// sees the lowered value. The scanned variable with the highest index is the
// outermost loop; each runs from its top grid value down to pmin. At every
// full grid point the objective is evaluated, a strictly lower value becomes
// the best (copied into `best`), and one console record is written. `nspec`
// chooses the tags: a value below a quarter of the number of spectra gets the
// narrower format.
template <class Fun>
void scan_run(Fun&& fun, rec::Sink& sink, std::int32_t nspec, std::int32_t& n, double& ybest,
              std::span<double> best, std::span<double> cur, const Vec<double>& pmin,
              const Vec<double>& pmax, const Vec<std::int32_t>& iuse, std::int32_t ndim) {
  while (n > 0 && iuse(n) == 0) --n;

  if (n > 0) {
    const std::int32_t m = iuse(n);
    std::int32_t level = n - 1;
    for (std::int32_t j = m; j >= 0; --j) {
      cur[std::size_t(n - 1)] = pmin(n) + j * ((pmax(n) - pmin(n)) / m);
      scan_run(fun, sink, nspec, level, ybest, best, cur, pmin, pmax, iuse, ndim);
    }
    return;
  }

  double value = 0;
  fun(value, std::span<const double>(cur.data(), std::size_t(ndim)), 0);
  const bool new_best = value < ybest;
  if (new_best) {
    ybest = value;
    for (std::int32_t k = 0; k < ndim; ++k) best[std::size_t(k)] = cur[std::size_t(k)];
  }
  const float quarter = float(nspec) * 0.25f;
  const bool low = value < double(quarter);
  const char* tag = new_best ? (low ? "SCAN_" : "SCAn") : (low ? "scaN_" : "scan");
  rec::write(sink, low ? "(a,f10.6,(t16,30f6.2))"_fmt : "(a,f11.6,(t16,30f6.2))"_fmt, tag, value,
             std::span<const double>(cur.data(), std::size_t(ndim)));
}

}  // namespace voxa::optimise
