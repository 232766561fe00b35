#pragma once
#include "run/options.hpp"

namespace voxa {
// One run in the working directory, as the command line asks; always ends by
// a stop.
[[noreturn]] void run_voxa(const Options& options);
}  // namespace voxa
