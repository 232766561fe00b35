#pragma once
// The downhill simplex minimiser on the objective function.
#include <cstdint>

#include "base/arrays.hpp"
#include "fit/run.hpp"

namespace voxa {

void simplex_minimize(Run& run, Mat<double>& p, Vec<double>& y, std::int32_t ndim,
                      std::int32_t ndi1, std::int32_t itmax, double ptol, double ftol, double ygain,
                      Vec<double>& pr, Vec<double>& prr, Vec<double>& pbar);

}  // namespace voxa
