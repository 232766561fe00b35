#pragma once
// Files of a fit for the reader's tests, written into the test's own work
// folder: measured spectra, a model program that computes nothing, and the
// fit description of several spectra that the reader's tests share.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "support/workdir.hpp"

namespace voxa_test {

// The parts joined (in place of chains of + on literals).
template <class... T>
std::string cat(const T&... parts) {
  std::string s;
  (s.append(parts), ...);
  return s;
}

inline const std::string kBanner =
    "VOXA_kelvor gn_straight version 231010_XQ ZJ\n\n"
    "utility to fit kelvor parameters to exp spectra\n\n";

class FitDir : public WorkDir {
 protected:
  // A measured spectrum: energy e0 + k*de and the given intensities.
  void write_spectrum(const std::string& name, double e0, double de,
                      const std::vector<double>& intensities) {
    std::string text;
    char buf[64];
    for (std::size_t k = 0; k < intensities.size(); ++k) {
      std::snprintf(buf, sizeof buf, "%.4f %.6g\n", e0 + double(k) * de, intensities[k]);
      text += buf;
    }
    write(name, text);
  }

  // A model program that computes nothing: the first evaluation after the
  // reading then stops the run at once, which keeps end-to-end runs of the
  // reader short whatever the fit description asks for.
  void no_model_program() { script(bin() / "kelvor", "exit 0\n"); }
};

// Console output of a run up to the end of the fit description reader: the
// run goes on after it, so only this beginning of standard output is fixed
// by the reader.
#define EXPECT_OUTPUT_BEGINS(result, expected)    \
  do {                                            \
    const std::string& out_ = (result).out;       \
    const std::string& exp_ = (expected);         \
    EXPECT_EQ(out_.substr(0, exp_.size()), exp_); \
  } while (0)

inline const std::string kExample =
    "spectrum 2  0.35  1.0  XMCD  exp_mcd.dat\n"
    "model  1.0  tmpl_a.inp\n"
    "model  0.5  tmpl_b.inp\n"
    "spectrum 2  0.35  0.0  XMLD  exp_mld.dat\n"
    "model  1.0  tmpl_c.inp\n"
    "free parameters and fixed values\n"
    "variable 10Dq  1.80  1.00  0.50  2.50  3.00\n"
    "variable Ds   -4    -0.20 -0.50  0.20  0.50\n"
    "constant SOC  0.32  0.0  0.0  0.0  0.0\n";

// The free-format "ck_ndim" line: each integer right-justified in eleven
// columns after one blank.
inline std::string ck_ndim(int a, int b, int c) {
  auto i11 = [](int v) {
    return std::string(" ") + pad("", 11 - std::to_string(v).size()) + std::to_string(v);
  };
  return " ck_ndim" + i11(a) + i11(b) + i11(c) + "\n";
}

inline std::string reading(const std::string& fname, const std::string& stype) {
  return " Reading " + pad(fname, 80) + pad(stype, 8) + " ,finding it has e1,e2,de,nt:\n";
}

// The fit description of two spectra with their models and templates.
class Parse0 : public FitDir {
 protected:
  void SetUp() override {
    FitDir::SetUp();
    no_model_program();
  }
  void write_example() {
    write("input_voxa", kExample);
    write_spectrum("exp_mcd.dat", 700.0, 0.25, {3, 4});
    write_spectrum("exp_mld.dat", 710.0, 0.5, {1, 1, 1, 1});
    write("tmpl_a.inp", "10Dq $10Dq\nagain $10Dq  spin-orbit $SOC\n");
    write("tmpl_b.inp", "tetragonal $Ds  # not $SOC here\n");
    write("tmpl_c.inp", "$Ds  $10Dq\n");
  }
};

}  // namespace voxa_test
