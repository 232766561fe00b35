#pragma once
// The objective function, the bound penalty, the grid scan and the downhill
// simplex minimiser.
#include <cstdint>
#include <span>

#include "run/arrays.hpp"

namespace voxa {

void penalty(double& pen, std::int32_t& hard, std::span<const double> x);
// Whether penalty would find x at or beyond a hard bound (it writes nothing).
bool beyond_hard_bound(std::span<const double> x);

void afun(double& value, std::span<const double> x, std::int32_t iprint);

void scanit(std::int32_t& n, double& ybest, std::span<double> best, std::span<double> cur,
            const Vec<double>& pmin, const Vec<double>& pmax, const Vec<std::int32_t>& iuse,
            std::int32_t ndim);

void simplex_minimize(Mat<double>& p, Vec<double>& y, std::int32_t ndim, std::int32_t ndi1,
                      std::int32_t itmax, double ptol, double ftol, double ygain, Vec<double>& pr,
                      Vec<double>& prr, Vec<double>& pbar);

}  // namespace voxa
