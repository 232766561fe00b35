// Placeholder until this part is built.
#include "run/stop.hpp"
#include "optimise/optimise.hpp"

namespace voxa {
void penalty(double&, std::int32_t&, std::span<const double>) { runtime_error("penalty", "not built yet"); }
}  // namespace voxa
