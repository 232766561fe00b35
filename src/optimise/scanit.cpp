// Placeholder until this part is built.
#include "run/stop.hpp"
#include "optimise/optimise.hpp"

namespace voxa {
void scanit(std::int32_t&, double&, std::span<double>, std::span<double>, const Vec<double>&,
            const Vec<double>&, const Vec<std::int32_t>&, std::int32_t) {
  runtime_error("scanit", "not built yet");
}
}  // namespace voxa
