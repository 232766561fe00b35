#pragma once
// Chi-square: the misfit of a spectrum whose points have known standard
// uncertainties. What `voxa --misfit chi2` minimises, what the error
// estimate's residuals are under it, and the figures printed at the end.
#include <cstdint>
#include <span>

#include "tables/spectr.hpp"

namespace voxa {

// What the objective sums over the spectra: each spectrum's RMS misfit (the
// default), or its chi-square.
enum class Misfit { rms, chi2 };

// The scale of the fit spectrum that minimises chi-square, and chi-square.
struct Chi2Fit {
  double scale = 0;
  double chi2 = 0;
};

// The residuals whose sum of squares is chi-square, at every compared point
// i: r_i = (scale * fit_i - measured_i) / sigma_i, with the scale that
// minimises that sum (the least-squares scale weighted by 1/sigma^2).
// `sigma` holds one uncertainty per point, or one for all. `r` is left
// alone when empty, else it receives the residuals (as many as points).
// A fit spectrum that is zero at every point gives a scale of 0.
Chi2Fit chi2_residuals(std::span<const double> measured, std::span<const double> fit,
                       std::span<const double> sigma, std::span<double> r = {});

// One uncertainty for every point from the scatter of the residuals about
// the unweighted least-squares scale: sqrt(sum d^2 / (n - 1)), the scale
// being the one value fitted. Never 0: an exact fit gives a millionth of
// the RMS of the measured values, so that chi-square stays finite.
double residual_scatter(std::span<const double> measured, std::span<const double> fit);

// The uncertainties of the compared points of spectrum `self`: its sigma
// column, or, without one, the scatter of the residuals of `fit`, taken
// once, at its first evaluation (said on the console), and kept.
std::span<const double> point_sigmas(Spectr& self, std::span<const double> fit);

// Whether chi-square is worked out at every evaluation: under --misfit
// chi2, or when a spectrum has a sigma entry.
bool chi2_wanted(Misfit misfit);

// The figures printed at the end of a run and written to the report:
// chi-square over all spectra at the best point, the points compared, the
// free variables and the scales (one per spectrum), and chi-square per
// degree of freedom (points less free variables less scales less fitted
// template weights).
struct Chi2Summary {
  double chi2 = 0;
  std::int64_t points = 0;
  std::int32_t free_variables = 0;
  std::int32_t scales = 0;
  // the template weights fitted beside each scale ("weights free"): one
  // fewer than the spectrum's templates, since the scale takes the rest
  std::int32_t weights = 0;
  double reduced() const;
};

// The console line of the summary.
std::string chi2_line(const Chi2Summary& s);

}  // namespace voxa
