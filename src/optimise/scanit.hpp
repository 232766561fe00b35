#pragma once
// The grid scan on the objective function.
#include <cstdint>
#include <span>

#include "base/arrays.hpp"
#include "fit/run.hpp"

namespace voxa {

void scanit(Run& run, std::int32_t& n, double& ybest, std::span<double> best, std::span<double> cur,
            const Vec<double>& pmin, const Vec<double>& pmax, const Vec<std::int32_t>& iuse,
            std::int32_t ndim);

}  // namespace voxa
