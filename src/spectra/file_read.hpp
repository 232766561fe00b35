#pragma once
// Loading a measured spectrum file: its energy mesh, then its intensities.
#include <cstdint>
#include <string>

#include "base/arrays.hpp"

namespace voxa {

// Energy mesh of a measured spectrum file; stops the run on failure.
void file_read_err(const std::string& fname, std::int32_t ecol, double& e1, double& e2,
                   double& de, std::int32_t& nt);
// Intensities of a measured spectrum file scaled to unit RMS; writes "nspect".
void file_read_dat(Vec<double>& yexp, std::int32_t nt, double de, double e1,
                   const std::string& fname, std::int32_t ncol);

}  // namespace voxa
