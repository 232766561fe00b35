#pragma once
// Evaluating one spectrum at a trial point.
#include <cstdint>
#include <span>

#include "fit/run.hpp"
#include "tables/spectr.hpp"

namespace voxa {

// Evaluates spectrum `ispec` for the parameter vector x: model result (from
// the run's model runner) or archived result per template, then the
// comparison fit. A model run that takes longer than the run's time limit
// stops the fit.
void eval_spectr(Run& run, Spectr& self, double& misfit, std::span<const double> x,
                 std::int32_t iprint, std::int32_t ispec);

}  // namespace voxa
