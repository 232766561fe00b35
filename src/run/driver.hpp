#pragma once
// The driver of one run of the fit.
namespace voxa {
// One run in the working directory; always ends by a stop, which unwinds to
// the entry point as a RunEnd.
[[noreturn]] void run_voxa();
}  // namespace voxa
