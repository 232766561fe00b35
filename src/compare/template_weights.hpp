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

// The weights fitted for the model spectra `ymod` of spectrum `self` with
// the comparison settings `aa` (broadening and gap; the weights in it are
// not used): the non-negative least-squares combination c of the broadened
// templates, its normal matrix G, the broadened templates one by one, and
// the weights shown. The first template keeps its start weight (with sum1
// the weights sum to one instead); when no combination with positive
// weights comes closer than none, the start weights stay. The fit spectrum
// must be a sum of its broadened templates: no integrated background.
// `sigma`: the uncertainty of each compared point, whose 1/sigma^2 weighs
// the sums (under chi-square); empty: all points alike.
struct TemplateFit {
  std::vector<double> c;
  std::vector<double> G;
  std::vector<std::vector<double>> cols;
  Vec<double> start;
  Vec<double> shown;
};
TemplateFit solve_template_weights(const Spectr& self, const Mat<double>& ymod,
                                   const Vec<double>& aa, std::span<const double> sigma = {});

// Puts the weights fitted for the spectrum's last model spectra into the
// comparison settings `aa` (from element 5 on) and into self.wfit, their
// errors with the variables held into self.werr. `noise2`: the variance of
// a point of unit weight where it is known (1 under chi-square with each
// point's sigma, the scatter squared for one sigma of all points); 0: from
// the residuals.
void fit_template_weights(Spectr& self, Vec<double>& aa, std::span<const double> sigma = {},
                          double noise2 = 0);

// The weights shown for the least-squares combination c (c >= 0) of a
// spectrum whose start weights are `start`.
Vec<double> shown_weights(const std::vector<double>& c, const Vec<double>& start, bool sum1);

// The standard errors of the weights shown, with the variables held: from
// the least-squares covariance of the positive elements of c (their normal
// matrix within G, the noise from the residuals of the template columns
// `cols`, weighed as G is by `sigma`, unless `noise2` gives it), carried
// over to the weights shown. NaN for a weight at 0.
Vec<double> weight_errors(const TemplateFit& f, const Spectr& self, bool sum1,
                          std::span<const double> sigma = {}, double noise2 = 0);

}  // namespace voxa
