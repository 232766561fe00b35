#pragma once
// Building spectrum records, loading measured spectra, evaluating a spectrum.
#include <cstdint>
#include <span>
#include <string>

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

// Intensities of a measured spectrum file scaled to unit RMS; writes "nspect".
void file_read_dat(Vec<double>& yexp, std::int32_t nt, double de, double e1,
                   const std::string& fname, std::int32_t ncol);

// Evaluates spectrum `ispec` for the parameter vector x: model program or
// archived result per template, then the comparison fit.
void eval_spectr(Spectr& self, double& misfit, std::span<const double> x, std::int32_t iprint,
                 std::int32_t ispec);

}  // namespace voxa
