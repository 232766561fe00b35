// Placeholder until this part is built.
#include "run/stop.hpp"
#include "input/symbol_ref.hpp"

namespace voxa {
int next_symbol_ref(std::string_view, int) { runtime_error("next_symbol_ref", "not built yet"); }
}  // namespace voxa
