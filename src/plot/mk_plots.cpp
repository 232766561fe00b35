// Placeholder until this part is built.
#include "run/stop.hpp"
#include "plot/plot.hpp"

namespace voxa {
void mk_plots() { runtime_error("mk_plots", "not built yet"); }
}  // namespace voxa
