#pragma once
// The fit parameter tables: declared variables and constants, which variables
// are free, their start values and bounds, scan requests, and the combined
// list that the best-result log shows. Filled once at start-up by the fit
// description reader; read by everything that evaluates a trial point.
#include <cstdint>
#include <string>

#include "base/arrays.hpp"

namespace voxa {

struct VoxaData {
  std::int32_t ndim0 = 0;   // variable entries
  std::int32_t ndimc = 0;   // constant entries
  std::int32_t ndimv = 0;   // ndim0 + ndimc
  std::int32_t ndim = 0;    // free variables
  std::int32_t ndi1 = 1;    // ndim + 1, vertices of the simplex
  std::int32_t ndimvc = 0;  // rows of the compacted combined list
  std::int32_t scan = 0;    // 1 when some free variable is scanned

  Vec<std::string> varsymbol;            // 1..ndim0, four characters each
  Vec<std::int32_t> iuse;                // 1..ndim0
  Vec<std::int32_t> ivar;                // 1..ndim0
  Mat<double> p;                         // ndim rows by ndi1 columns (1 by 1 when ndim is 0)
  Vec<double> pmin, pminb, pmax, pmaxb;  // 1..ndim (one element when ndim is 0)
  Vec<std::string> constsymb;            // 1..ndimc, four characters each
  Mat<double> constval;                  // ndimc rows by 5 columns
  Vec<std::int32_t> juse;                // 1..ndimc
  Vec<std::int32_t> ivc;                 // 1..ndimv
  Vec<std::int32_t> jvc;                 // 1..ndimv
  Vec<std::string> gensymb;              // 1..ndimv, five characters each
  Mat<double> genval;                    // ndimv rows by 5 columns
};

// The one table of the run ("voxa_data").
inline VoxaData vd;

}  // namespace voxa
