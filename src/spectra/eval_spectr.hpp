#pragma once
// Evaluating one spectrum at a trial point.
#include <cstdint>
#include <span>

#include "tables/spectr.hpp"

namespace voxa {

// Evaluates spectrum `ispec` for the parameter vector x: model program or
// archived result per template, then the comparison fit.
void eval_spectr(Spectr& self, double& misfit, std::span<const double> x, std::int32_t iprint,
                 std::int32_t ispec);

}  // namespace voxa
