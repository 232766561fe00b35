// Placeholder until this part is built.
#include "run/stop.hpp"
#include "optimise/optimise.hpp"

namespace voxa {
void afun(double&, std::span<const double>, std::int32_t) { runtime_error("afun", "not built yet"); }
}  // namespace voxa
