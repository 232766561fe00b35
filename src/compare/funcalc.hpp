#pragma once
// The fit spectrum before scaling: the weighted template sum with the gap
// background and the Gaussian broadening.
#include <cstdint>
#include <span>

#include "base/arrays.hpp"
#include "compare/trace.hpp"

namespace voxa {

// aa: bg(0), bg(e), instr-br, gap-bgr, then one scale_m per template.
// ymod has the rows 1 - nmarg to nt + nmarg. Fills y (nt values) and
// b_spec (rows 1 - nmarg to nt + nmarg, the gap background). The gap
// background's outcome goes to `trace`; null for evaluations outside the fit.
void funcalc(const Mat<double>& ymod, std::int32_t nmarg, std::int32_t nmod, double de,
             std::int32_t nt, const Vec<double>& aa, std::span<double> y, Vec<double>& b_spec,
             CompareTrace* trace);

}  // namespace voxa
