#pragma once
// The objective function.
#include <cstdint>
#include <span>

#include "fit/run.hpp"

namespace voxa {

// The value of the objective at x, with the evaluation flag iprint (0
// ordinary, 1 reference, 2 and above reporting); keeps the run's objective
// state (Run::objective()).
void afun(Run& run, double& value, std::span<const double> x, std::int32_t iprint);

}  // namespace voxa
