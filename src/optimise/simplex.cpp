// The downhill simplex minimiser on the objective function, reporting on the
// console.
#include "optimise/simplex.hpp"

#include "base/format.hpp"
#include "optimise/afun.hpp"
#include "optimise/prefetch.hpp"
#include "optimise/simplex_core.hpp"

namespace voxa {

void simplex_minimize(Mat<double>& p, const optimise::SimplexSettings& settings) {
  auto hint = [](std::span<const TrialPoint> points, std::size_t certain) {
    prefetch(points, certain);
  };
  Vec<double> y(p.cols());
  optimise::simplex_run_hinted(afun, hint, rec::console(), rec::depose, p, y, settings);
}

}  // namespace voxa
