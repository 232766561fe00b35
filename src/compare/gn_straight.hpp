#pragma once
// Background, broadening and least-squares scale: the fit spectrum of one
// measured spectrum and its misfit.
#include <cstdint>
#include <span>

#include "compare/trace.hpp"
#include "tables/spectr.hpp"

namespace voxa {

// Returns the misfit (rms-fit); leaves the scaled fit spectrum in work
// (nt values), writes "pspect"; the gap background's outcome goes to
// `trace`.
double gn_straight(Spectr& self, std::span<double> work, std::int32_t iprint, CompareTrace& trace);

}  // namespace voxa
