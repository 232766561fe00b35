#pragma once
// The model input writer: "INPUT" for one template and one trial point.
#include <cstdint>
#include <span>
#include <string>

namespace voxa {

// The step between the values that reach the model input: a value is written
// with three decimals above -999 and below 9999, with one otherwise.
double input_resolution(double v);

// Writes "INPUT" from the template with the trial values substituted and the
// model mesh appended.
void wrinput(const std::string& tmpl, double emin, double emax, std::int32_t ntot,
             std::span<const double> x);

// The bytes that wrinput would write to "INPUT" for the same arguments, for
// model runs started ahead of need. False, with nothing written and nothing
// said, when the template cannot be read or wrinput would stop on it.
bool model_input_text(const std::string& tmpl, double emin, double emax, std::int32_t ntot,
                      std::span<const double> x, std::string& text);

}  // namespace voxa
