// Placeholder until the summary sheet is built: draws nothing.
#include "plot/plot.hpp"
namespace voxa {
void mk_plots() {}
}  // namespace voxa
