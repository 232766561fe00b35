#pragma once
// The best-result log "inp_lo".
#include <span>

namespace voxa {

// Replaces "inp_lo" as a whole (a failure while writing keeps the previous
// log) with the value, the largest single-spectrum misfit ymax, and every
// entry of the combined list at the point x; stores each free variable's
// value in column 1 of its genval row on the way.
void write_inp_lo(double value, double ymax, std::span<const double> x);

}  // namespace voxa
