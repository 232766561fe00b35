#pragma once
// Loading a measured spectrum file: its energy mesh, then its intensities.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/arrays.hpp"
#include "base/files.hpp"

namespace voxa {

// Takes numbers 1 to `col` of a line into one value, keeping the last one
// taken, and stops at the first that cannot be read.
rec::Status read_column(std::string_view line, std::int32_t col, double& value);

// What the energy column of a measured file gives, before any verdict.
struct MeshScan {
  bool empty = true;                          // the file holds no line
  std::string first;                          // its first line, 80 characters
  bool first_ok = false;                      // a line holds a readable energy: there are points
  std::int32_t header = 0;                    // lines before the first point
  std::int32_t count = 0;                     // number of points
  double e1 = 0, e2 = 0;                      // energies of the first and the last point
  double smallest = 1.0e9, largest = -1.0e9;  // steps between neighbours
  bool finite_steps = true;
  bool equidistant() const;
};
// The points begin at the first line whose energy can be read; the lines
// before it (column titles, comments, blank lines) are passed over.
MeshScan scan_mesh(rec::LineFile& file, std::int32_t ecol);

// Puts the file at its first point (from its start): the number of lines
// passed over, or -1 when no line holds a readable energy.
std::int32_t pass_header(rec::LineFile& file, std::int32_t ecol);

// Reads the intensities of points 1 to nt (number `ncol` of each line, from
// where the file stands) into yexp; returns 0, or the first point that lacks
// that number.
std::int32_t read_intensities(rec::LineFile& file, std::int32_t nt, std::int32_t ncol,
                              Vec<double>& yexp);

// Energy mesh of a measured spectrum file; stops the run on failure.
void file_read_err(const std::string& fname, std::int32_t ecol, double& e1, double& e2, double& de,
                   std::int32_t& nt);
// Intensities of a measured spectrum file scaled to unit RMS; writes "nspect".
// `skip`: points passed over before the nt that are read (those before a
// window). Returns the multiplier that scaled them.
double file_read_dat(Vec<double>& yexp, std::int32_t nt, double de, double e1,
                     const std::string& fname, std::int32_t ncol, std::int32_t skip = 0);

}  // namespace voxa
