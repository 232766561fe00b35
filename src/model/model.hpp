#pragma once
// What is handed to the model program and taken back from it.
#include <cstdint>
#include <span>
#include <string>

namespace voxa {

// Writes "INPUT" from the template with the trial values substituted and the
// model mesh appended.
void wrinput(const std::string& tmpl, double emin, double emax, std::int32_t ntot,
             std::span<const double> x);

// The bytes that wrinput would write to "INPUT" for the same arguments, for
// model runs started ahead of need. False, with nothing written and nothing
// said, when the template cannot be read or wrinput would stop on it.
bool model_input_text(const std::string& tmpl, double emin, double emax, std::int32_t ntot,
                      std::span<const double> x, std::string& text);

// Reads "mspect" into ycol[0..n-1] (model mesh rows mlo..mhi), returns its
// RMS size in `rms`, rescales to unit size when inorm is non-zero.
void file_read_model(double* ycol, std::int32_t n, double de, std::int32_t mskip, double& rms,
                     std::int32_t inorm);

}  // namespace voxa
