// The downhill simplex minimiser on the objective function, reporting on the
// console.
#include "optimise/simplex.hpp"

#include "base/format.hpp"
#include "optimise/afun.hpp"
#include "optimise/prefetch.hpp"
#include "optimise/simplex_core.hpp"

namespace voxa {

void simplex_minimize(Run& run, Mat<double>& p, Vec<double>& y, std::int32_t ndim,
                      std::int32_t ndi1, std::int32_t itmax, double ptol, double ftol, double ygain,
                      Vec<double>& pr, Vec<double>& prr, Vec<double>& pbar) {
  auto objective = [&run](double& value, std::span<const double> x, std::int32_t iprint) {
    afun(run, value, x, iprint);
  };
  auto hint = [&run](std::span<const TrialPoint> points, std::size_t certain) {
    prefetch(run.model(), points, certain);
  };
  optimise::simplex_run_hinted(objective, hint, rec::console(), rec::depose, p, y, ndim, ndi1,
                               itmax, ptol, ftol, ygain, pr, prr, pbar);
}

}  // namespace voxa
