#pragma once
// What is handed to the model program and taken back from it.
#include <cstdint>
#include <span>
#include <string>

namespace voxa {

// The longest one model run may take, in seconds (0: no limit); a run that
// takes longer is ended and stops the fit.
inline double model_timeout = 0;

// Writes "INPUT" from the template with the trial values substituted and the
// model mesh appended.
void wrinput(const std::string& tmpl, double emin, double emax, std::int32_t ntot,
             std::span<const double> x);

// Reads "mspect" into ycol[0..n-1] (model mesh rows mlo..mhi), returns its
// RMS size in `rms`, rescales to unit size when inorm is non-zero.
void file_read_model(double* ycol, std::int32_t n, double de, std::int32_t mskip, double& rms,
                     std::int32_t inorm);

}  // namespace voxa
