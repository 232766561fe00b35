#pragma once
// Known objective functions shared by the simplex and scan tests. They are
// written term for term like the development-time Fortran references in
// reference/, so that both compute bit-identical values and the committed
// tables in data/ are the expected console output.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/format.hpp"
#include "support/files.hpp"

namespace voxa::testing {

// Collects console records in memory.
struct Capture final : rec::Sink {
  std::string text;
  void put(std::string_view records) override { text.append(records); }
};

inline std::string data_file(const std::string& name) {
  return std::string(VOXA_SOURCE_DIR) + "/tests/optimise/data/" + name;
}

inline double sq(double v) { return v * v; }

inline double simplex_function(int which, std::span<const double> x) {
  switch (which) {
    case 1: return sq(x[0] - 1.3) + 0.5;
    case 2: return sq(x[0] - 5.0) + 2.0 * sq(x[1] + 3.0);
    case 3: return 100.0 * sq(x[1] - sq(x[0])) + sq(1.0 - x[0]);
    case 4: {
      double v = 0;
      for (std::size_t k = 4; k <= x.size(); ++k)
        v = v + sq((x[k - 1] - 0.05 * double(k)) * (1.0 + 0.01 * double(k)));
      return 1.0 + 1e-6 * (v + sq(x[0] - 150.25) + sq(x[1] + 0.5) + sq(x[2] + 123.456));
    }
    case 5: return 0.75;
    case 6:
      return std::floor(4.0 * std::fabs(x[0] - 0.7)) +
             0.5 * std::floor(4.0 * std::fabs(x[1] + 0.3)) +
             0.25 * std::floor(2.0 * std::fabs(x[2] - 0.2));
    case 7: return sq(x[0] + 1.0);
    case 8: return sq(x[0] + 0.25);
    case 9: return std::fabs(x[0]) <= 0.05 ? std::fabs(x[0]) : 10.0 - std::fabs(x[0]);
    case 10: return 10.0 * std::fabs(x[0]) + 20.0 * std::max(x[1], 0.0);
    case 11: return std::max(1.0, 1.0 + 5.0 * x[0]);
    default: return 0;
  }
}

inline double scan_function(int which, std::span<const double> x) {
  switch (which) {
    case 1: return 4.0 * sq(x[0] - 0.25) + 0.75;
    case 2:
      return 0.25 * std::floor(std::fabs(x[0] - 1.0)) +
             0.5 * std::floor(std::fabs(x[2] + 2.0) / 3.0) + 0.01 * x[1] - 0.3;
    case 3: return 2000.0 + x[0];
    default: return 0;
  }
}

}  // namespace voxa::testing
