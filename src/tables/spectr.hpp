#pragma once
// The spectrum record: one measured spectrum with its mesh, the model mesh
// around it, its model templates and the model spectra of the last
// evaluation; and the spectrum table ("spectr_data").
#include <cstdint>
#include <string>

#include "base/arrays.hpp"

namespace voxa {

struct Spectr {
  std::int32_t nt = 0;     // measured points
  std::int32_t nmarg = 0;  // model mesh points added on each side
  std::int32_t ntot = 0;   // nt + 2*nmarg
  std::int32_t nmod = 0;   // model templates
  std::int32_t mlo = 1;    // 1 - nmarg
  std::int32_t mhi = 0;    // nt + nmarg
  std::int32_t mskip = 0;  // result-column code
  double e1 = 0, e2 = 0, de = 0, emin = 0, emax = 0;
  Vec<double> fitpar{4};    // 1: width, 2: unused, 3: copy of 1, 4: gap energy
  Vec<double> yexp;         // 1..nt
  Mat<double> ymod;         // rows mlo..mhi, columns 1..nmod
  std::string fname;        // 80 characters
  std::string stype;        // 8 characters
  Vec<std::string> tmpl;    // 1..nmod, 80 characters each
  Mat<double> wgt;          // 3 rows by nmod columns
  Vec<std::int32_t> inorm;  // 1..nmod
  // The standard uncertainty of each compared point (1..nt), scaled with
  // yexp; empty when the spectrum entry has no sigma entry.
  Vec<double> sig;
  // Without one: the uncertainty of every point, estimated from the
  // residual scatter at the first point the fit evaluates; 0 until then.
  double scatter = 0;
  double chi2 = 0;  // of the last evaluation, where chi-square is wanted
  // Template weights fitted at every trial point ("weights free"): 0 as
  // given, 1 fitted, 2 fitted and shown summing to one; the weights of the
  // last comparison (1..nmod, empty when not fitted).
  std::int32_t wfree = 0;
  Vec<double> wfit;
  // Their standard errors there, with the variables held (NaN: a weight at
  // 0 or one the spectrum does not determine).
  Vec<double> werr;
};

struct SpectrData {
  std::int32_t nspec = 0;  // 0 to 100
  Vec<Spectr> spect;       // 1..nspec
};

inline SpectrData sd;

}  // namespace voxa
