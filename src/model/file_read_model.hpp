#pragma once
// The model result reader: "mspect" as taken back from the model program.
#include <cstdint>

namespace voxa {

// Reads "mspect" into ycol[0..n-1] (model mesh rows mlo..mhi), returns its
// RMS size in `rms`, rescales to unit size when inorm is non-zero.
void file_read_model(double* ycol, std::int32_t n, double de, std::int32_t mskip, double& rms,
                     std::int32_t inorm);

}  // namespace voxa
