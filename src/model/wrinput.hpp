#pragma once
// The model input writer: "INPUT" for one template and one trial point.
#include <cstdint>
#include <span>
#include <string>

namespace voxa {

// Writes "INPUT" from the template with the trial values substituted and the
// model mesh appended.
void wrinput(const std::string& tmpl, double emin, double emax, std::int32_t ntot,
             std::span<const double> x);

}  // namespace voxa
