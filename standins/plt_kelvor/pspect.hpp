#pragma once
// Reading a fitted-spectrum file: one point per line with the energy, the
// fit, the difference and the measured value in the columns 1-10, 11-24,
// 25-38 and 39-52.
#include <optional>
#include <string>
#include <vector>

namespace plt {

struct Spectrum {
  std::vector<double> energy, fit, diff, measured;
};

// nullopt when the file cannot be read. Lines whose energy cannot be read
// are skipped; a value that cannot be read (asterisks, blanks) is NaN.
std::optional<Spectrum> read_spectrum(const std::string& name);

// One fixed-column number: fixed point, or exponent form with or without
// the letter E ("1.234E+05", "1.234+105"). NaN when it cannot be read.
double parse_field(const std::string& field);

}  // namespace plt
