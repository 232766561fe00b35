#pragma once
// The model result reader: "mspect" as taken back from the model program.
#include <cstdint>
#include <string>

namespace voxa {

// How reading a model result ended.
enum class ModelRead : std::uint8_t {
  ok,
  missing,          // the file cannot be opened
  unreadable,       // a point's number cannot be read (column code 0 or more)
  unreadable_pair,  // the same for a dichroism difference
  xld_scale,        // a column of a scaled difference has no positive value
  rms_zero,
  rms_not_finite,
};

// Reads the model result `path` into ycol[0..n-1] as file_read_model does,
// without a word or a stop: the outcome says what went wrong. For xld_scale
// `largest` holds the two columns' largest values.
ModelRead read_model_result(const std::string& path, double* ycol, std::int32_t n, double de,
                            std::int32_t mskip, double& rms, std::int32_t inorm,
                            double largest[2] = nullptr);

// What an outcome other than ok means, in a few words.
const char* model_read_text(ModelRead r);

// The console line and the stop of a model result that cannot be used (r
// other than ok).
[[noreturn]] void stop_for_model_read(ModelRead r, const double largest[2]);

// Reads "mspect" into ycol[0..n-1] (model mesh rows mlo..mhi), returns its
// RMS size in `rms`, rescales to unit size when inorm is non-zero.
void file_read_model(double* ycol, std::int32_t n, double de, std::int32_t mskip, double& rms,
                     std::int32_t inorm);

}  // namespace voxa
