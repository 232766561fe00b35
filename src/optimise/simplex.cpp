// The downhill simplex minimiser on the objective function, reporting on the
// console.
#include "optimise/simplex.hpp"

#include "base/format.hpp"
#include "optimise/afun.hpp"
#include "optimise/prefetch.hpp"
#include "optimise/simplex_core.hpp"

namespace voxa {

void simplex_minimize(Run& run, Mat<double>& p, const optimise::SimplexSettings& settings) {
  auto objective = [&run](double& value, std::span<const double> x, std::int32_t iprint) {
    afun(run, value, x, iprint);
  };
  auto hint = [&run](std::span<const TrialPoint> points, std::size_t certain) {
    prefetch(run.model(), points, certain);
  };
  Vec<double> y(p.cols());
  optimise::simplex_run_hinted(objective, hint, rec::console(), rec::depose, p, y, settings);
}

}  // namespace voxa
