// Placeholder until this part is built.
#include "run/stop.hpp"
#include "model/model.hpp"

namespace voxa {
void file_read_model(double*, std::int32_t, double, std::int32_t, double&, std::int32_t) {
  runtime_error("file_read_model", "not built yet");
}
}  // namespace voxa
