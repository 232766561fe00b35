#pragma once
// Residuals of trial points evaluated away from the fit directory: the
// model runs go to the work directories of the model runner, their
// results are read from there, and the comparison fit of every spectrum
// (background, broadening, scale) is made in memory. Nothing in the fit
// directory is written, and nothing is said on standard output or error.
#include <cstdint>
#include <string>
#include <vector>

#include "compare/chi2.hpp"
#include "model/model_runner.hpp"

namespace voxa {

struct Trial {
  bool ok = false;
  std::string why;              // when not ok: what went wrong, one line
  std::vector<double> r;        // residuals of all spectra, in spectrum order
  std::vector<double> model;    // the model spectra as compared (unit size), one after another
  std::vector<double> quantum;  // for each of those values, half the last printed digit
  // The template weights fitted at this point ("weights free"), as shown,
  // of those spectra one after another; and their errors with the
  // variables held.
  std::vector<double> weights;
  std::vector<double> weights_held;
};

struct TrialCounts {
  std::int64_t points = 0;  // trial points evaluated
  std::int64_t needed = 0;  // model results needed
  std::int64_t reused = 0;  // of those, results of runs made before they were asked for
};

// Residual r of spectrum s at its point k: sqrt(de) times (fitted minus
// measured), so that the sum of squares of one spectrum's residuals is the
// square of its misfit; under Misfit::chi2 the residuals of chi-square
// (chi2_residuals), with the uncertainties the fit used. Template weights
// that the fit fits are fitted at each point as in the fit. All points start
// together, as far as the model runner has places.
std::vector<Trial> evaluate_trials(ModelRunner& model, const std::vector<std::vector<double>>& xs,
                                   TrialCounts& counts, Misfit misfit = Misfit::rms);

// The number of decimal significant digits with which v was printed, at
// least: the fewest that give back exactly v (0 for 0 and non-numbers).
int printed_digits(double v);

}  // namespace voxa
