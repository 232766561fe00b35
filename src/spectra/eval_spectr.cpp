// Placeholder until this part is built.
#include "run/stop.hpp"
#include "spectra/spectra.hpp"

namespace voxa {
void eval_spectr(Spectr&, double&, std::span<const double>, std::int32_t, std::int32_t) {
  runtime_error("eval_spectr", "not built yet");
}
}  // namespace voxa
