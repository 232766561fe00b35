#pragma once
// The driver of one run of the fit.
#include "run/options.hpp"

namespace voxa {
// One run in the working directory, as the command line asks; always ends by
// a stop, which unwinds to the entry point as a RunEnd.
[[noreturn]] void run_voxa(const Options& options);
}  // namespace voxa
