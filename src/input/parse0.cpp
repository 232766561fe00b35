// Placeholder until this part is built.
#include "run/stop.hpp"
#include "input/parse0.hpp"

namespace voxa {
void parse0() { runtime_error("parse0", "not built yet"); }
}  // namespace voxa
