// Placeholder until this part is built.
#include "run/stop.hpp"
#include "spectra/spectra.hpp"

namespace voxa {
void init_spectr(Spectr&, std::int32_t, std::int32_t, std::int32_t, const Vec<double>&,
                 const std::string&, const std::string&, rec::LineFile&) {
  runtime_error("init_spectr", "not built yet");
}
}  // namespace voxa
