// Placeholder until this part is built.
#include "run/stop.hpp"
#include "optimise/optimise.hpp"

namespace voxa {
void simplex_minimize(Mat<double>&, Vec<double>&, std::int32_t, std::int32_t, std::int32_t, double,
                      double, double, Vec<double>&, Vec<double>&, Vec<double>&) {
  runtime_error("simplex_minimize", "not built yet");
}
}  // namespace voxa
