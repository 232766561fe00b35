#pragma once
// Derived symbols and fitted template weights in the report: their rows in
// the view, and their lines in the text.
#include <string>
#include <vector>

#include "report/estimate.hpp"
#include "report/report_view.hpp"

namespace voxa {

// The derived symbols that the templates use, at the best point, each with
// its error propagated from the covariance of the free variables; none when
// the estimate was not made.
std::vector<DerivedRow> derived_rows(const Estimate& e);

// Whether the fitted template weights come with the errors of the estimate
// (the variables free): where it was made, with the weights of each of its
// trial points.
bool weight_errors_free(const Estimate& e);

// The fitted template weights of the best point: with the errors of the
// estimate where weight_errors_free, else with those of the fit, the
// variables held; none without fitted weights.
std::vector<WeightRow> weight_rows(const Estimate& e);

// The text lines of both; empty when the view has neither.
std::string extras_report(const ReportView& v);

}  // namespace voxa
