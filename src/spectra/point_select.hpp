#pragma once
// Which measured points of a spectrum are compared (its window) and the
// standard uncertainty of each (its sigma column): what the window and sigma
// entries ask, decided once for the run and for `voxa --check`.
#include <cstdint>
#include <string>

#include "base/arrays.hpp"
#include "base/files.hpp"
#include "tables/point_entries.hpp"

namespace voxa {

// The fewest points a window may hold: fewer leave no room for a shape
// beside the scale and the gap background's two end points.
inline constexpr std::int32_t kWindowMinPoints = 3;

// The points of the mesh e1 + (k-1) de, k = 1..nt, with EMIN <= E <= EMAX:
// the first of them (from 1) and their count (0: none). A point within a
// millionth of a step of a bound counts as inside, so that a bound written
// as a measured energy holds that point whatever the rounding of the mesh.
struct WindowPoints {
  std::int32_t first = 1;
  std::int32_t count = 0;
};
WindowPoints window_points(double e1, double de, std::int32_t nt, const entry::Window& w);

// What is wrong with a window that holds `held` points of the measured mesh
// e1..e2 of file `fname`; empty when nothing is.
std::string window_fault(const entry::Window& w, std::int32_t held, double e1, double e2,
                         const std::string& fname);

// The uncertainties of `nt` points of a measured file, column `col`, the
// first of them `skip` points after the first point; on a point without a positive finite number
// there, `fault` says so and `fault_line` is its line in the file.
struct SigmaColumn {
  Vec<double> sig;  // 1..nt, as written (not yet scaled)
  int fault_line = 0;
  std::string fault;
};
SigmaColumn read_sigma_column(rec::LineFile& file, std::int32_t skip, std::int32_t nt,
                              std::int32_t col, int sigma_line);

// The line a run writes for a fault of these entries, FILE:LINE first.
std::string point_fault_line(const std::string& file, int line, const std::string& text);

}  // namespace voxa
