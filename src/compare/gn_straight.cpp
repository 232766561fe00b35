// Placeholder until this part is built.
#include "run/stop.hpp"
#include "compare/compare.hpp"

namespace voxa {
double gn_straight(Spectr&, std::span<double>, std::int32_t) { runtime_error("gn_straight", "not built yet"); }
}  // namespace voxa
