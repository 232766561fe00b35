#pragma once
// Background, broadening and least-squares scale: the fit spectrum of one
// measured spectrum and its misfit.
#include <cstdint>
#include <span>

#include "compare/chi2.hpp"
#include "compare/trace.hpp"
#include "tables/spectr.hpp"

namespace voxa {

// Returns the misfit (rms-fit; under Misfit::chi2 the spectrum's
// chi-square, with the scale that minimises it); leaves the scaled fit
// spectrum in work (nt values), writes "pspect"; the gap background's
// outcome goes to `trace`. Where chi-square is wanted it is left in
// self.chi2.
double gn_straight(Spectr& self, std::span<double> work, std::int32_t iprint, CompareTrace& trace,
                   Misfit misfit = Misfit::rms);

}  // namespace voxa
