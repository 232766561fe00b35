// Placeholder until this part is built.
#include "run/stop.hpp"
#include "spectra/spectra.hpp"

namespace voxa {
void file_read_err(const std::string&, std::int32_t, double&, double&, double&, std::int32_t&) {
  runtime_error("file_read_err", "not built yet");
}
void file_read_dat(Vec<double>&, std::int32_t, double, double, const std::string&, std::int32_t) {
  runtime_error("file_read_dat", "not built yet");
}
}  // namespace voxa
