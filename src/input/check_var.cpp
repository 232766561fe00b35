// Placeholder until this part is built.
#include "run/stop.hpp"
#include "input/parse0.hpp"

namespace voxa {
void check_var(Spectr&) { runtime_error("check_var", "not built yet"); }
}  // namespace voxa
