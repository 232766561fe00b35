#pragma once
// The report's lines for derived symbols and fitted template weights.
#include <string>

#include "report/estimate.hpp"

namespace voxa {

// The derived symbols at the best point, each with its error propagated
// from the covariance of the free variables, then the fitted template
// weights with theirs; empty when the fit has neither.
std::string extras_report(const Estimate& e);

}  // namespace voxa
