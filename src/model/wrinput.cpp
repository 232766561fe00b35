// Placeholder until this part is built.
#include "run/stop.hpp"
#include "model/model.hpp"

namespace voxa {
void wrinput(const std::string&, double, double, std::int32_t, std::span<const double>) {
  runtime_error("wrinput", "not built yet");
}
}  // namespace voxa
