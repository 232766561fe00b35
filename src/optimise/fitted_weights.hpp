#pragma once
// The fitted template weights of the best point ("weights free"): kept at
// every improvement, written to "inp_weights" beside the best-result log and
// shown after its listing at the end. Nothing happens in a fit without
// fitted weights.
#include <string>

namespace voxa {

// Keeps the weights of the evaluation just made as the best point's and
// rewrites "inp_weights": one line per template of each spectrum with
// fitted weights (spectrum number, template name, weight).
void keep_best_weights();

// Shows the lines of "inp_weights" as last written.
void show_fitted_weights();

// The fitted weights of the best point with their standard errors (the
// variables held), one line per template; empty without fitted weights.
std::string fitted_weights_report();

}  // namespace voxa
