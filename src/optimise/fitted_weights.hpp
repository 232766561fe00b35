#pragma once
// The fitted template weights of the best point ("weights free"): kept at
// every improvement, written to "inp_weights" beside the best-result log and
// shown after its listing at the end. Nothing happens in a fit without
// fitted weights.
#include <string>
#include <vector>

namespace voxa {

// Keeps the weights of the evaluation just made as the best point's and
// rewrites "inp_weights": one line per template of each spectrum with
// fitted weights (spectrum number, template name, weight).
void keep_best_weights();

// Shows the lines of "inp_weights" as last written.
void show_fitted_weights();

// A fitted template weight of the best point with its standard error, the
// variables held (NaN: a weight at 0 or one the spectrum does not
// determine; 0: the first template's, which is kept).
struct FittedWeight {
  int spectrum = 0;
  std::string tmpl;
  double weight = 0;
  double held_error = 0;
};

// Those of every template of each spectrum with fitted weights, spectrum
// after spectrum; empty without fitted weights.
const std::vector<FittedWeight>& best_fitted_weights();

}  // namespace voxa
