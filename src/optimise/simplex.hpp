#pragma once
// The downhill simplex minimiser on the objective function.
#include "base/arrays.hpp"
#include "fit/run.hpp"
#include "optimise/simplex_core.hpp"

namespace voxa {

// The search from the point in column 1 of p (ndim rows, ndim + 1 columns),
// which it leaves holding the best point found.
void simplex_minimize(Run& run, Mat<double>& p, const optimise::SimplexSettings& settings = {});

}  // namespace voxa
