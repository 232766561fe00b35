#pragma once
// Building spectrum records, loading measured spectra, evaluating a spectrum.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "records/files.hpp"
#include "spectra/spectr.hpp"

namespace voxa {

// Builds the record from a spectrum entry; goes on reading the fit
// description `in` for the entry's nmod model lines.
void init_spectr(Spectr& self, std::int32_t ecol, std::int32_t ncol, std::int32_t nmod,
                 const Vec<double>& fitpar, const std::string& fname, const std::string& stype,
                 rec::LineFile& in);

// Energy mesh of a measured spectrum file; stops the run on failure.
void file_read_err(const std::string& fname, std::int32_t ecol, double& e1, double& e2,
                   double& de, std::int32_t& nt);

// Takes numbers 1 to `col` of a line into one value, keeping the last one
// taken, and stops at the first that cannot be read.
rec::Status read_column(std::string_view line, std::int32_t col, double& value);

// What the energy column of a measured file gives, before any verdict.
struct MeshScan {
  bool empty = true;       // the file holds no line
  std::string first;       // its first line, 80 characters
  bool first_ok = false;   // the first line holds a readable energy
  std::int32_t count = 0;  // number of points
  double e1 = 0, e2 = 0;   // energies of the first and the last point
  double smallest = 1.0e9, largest = -1.0e9;  // steps between neighbours
  bool finite_steps = true;
  bool equidistant() const;
};
MeshScan scan_mesh(rec::LineFile& file, std::int32_t ecol);

// Reads the intensities of points 1 to nt (number `ncol` of each line) into
// yexp; returns 0, or the first point that lacks that number.
std::int32_t read_intensities(rec::LineFile& file, std::int32_t nt, std::int32_t ncol,
                              Vec<double>& yexp);

// Result-column code of a spectrum type code; `known` tells whether the
// code is one of the table's or taken as any other text.
std::int32_t mskip_of(std::string_view stype, bool* known = nullptr);

// Intensities of a measured spectrum file scaled to unit RMS; writes "nspect".
void file_read_dat(Vec<double>& yexp, std::int32_t nt, double de, double e1,
                   const std::string& fname, std::int32_t ncol);

// Evaluates spectrum `ispec` for the parameter vector x: model program or
// archived result per template, then the comparison fit.
void eval_spectr(Spectr& self, double& misfit, std::span<const double> x, std::int32_t iprint,
                 std::int32_t ispec);

}  // namespace voxa
