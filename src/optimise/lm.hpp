#pragma once
// The Levenberg-Marquardt minimiser on the model runs (voxa --method lm).
#include "base/arrays.hpp"
#include "fit/run.hpp"
#include "optimise/lm_core.hpp"

namespace voxa {

// The search from the point in column 1 of p, which it leaves holding the
// best point found. Its trial points are evaluated in batches through the
// run's model runner, away from the fit directory; every new best point is
// written to the best-result log at once, and the best point ends with a
// reporting evaluation, as a cycle of the simplex does.
void lm_minimize(Run& run, Mat<double>& p, const optimise::LmSettings& settings = {});

}  // namespace voxa
