#pragma once
// Template weights fitted at a trial point ("weights free"): the weights of
// the templates that, with the least-squares scale, come closest to the
// measured spectrum, none of them negative. Found from the model spectra
// already made: no model run, no variable of the simplex.
#include <span>
#include <vector>

#include "base/arrays.hpp"
#include "tables/spectr.hpp"

namespace voxa {

// Puts the fitted weights into the comparison settings `aa` (from element
// 5 on) and into self.wfit: the spectrum's first template keeps its start
// weight (with sum1 the weights sum to one instead). When no combination
// with positive weights comes closer than none, the start weights stay.
// The fit spectrum must be a sum of its broadened templates: no integrated
// background. `sigma`: the uncertainty of each compared point, whose
// 1/sigma^2 weighs the sums (under chi-square); empty: all points alike.
void fit_template_weights(Spectr& self, Vec<double>& aa, std::span<const double> sigma = {});

// The weights shown for the least-squares combination c (c >= 0) of a
// spectrum whose start weights are `start`.
Vec<double> shown_weights(const std::vector<double>& c, const Vec<double>& start, bool sum1);

// The standard errors of the weights shown, with the variables held: from
// the least-squares covariance of the positive elements of c (their normal
// matrix within G, the noise from the residuals of the template columns
// `cols`, weighed as G is by `sigma`), carried over to the weights shown.
// NaN for a weight at 0.
Vec<double> weight_errors(const std::vector<double>& c, const std::vector<double>& G,
                          const std::vector<std::vector<double>>& cols, const Spectr& self,
                          const Vec<double>& start, bool sum1, std::span<const double> sigma = {});

}  // namespace voxa
