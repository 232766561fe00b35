#pragma once
// A small valid fit for end-to-end runs: one measured spectrum (a line on a
// flat background), one template, the line width free, position and height
// constant.
#include <cstdio>
#include <string>

namespace voxa_test {

// A small valid fit: one measured spectrum, one template, one free variable
// (the line width) and two constants.
inline const char* const kFit =
    "spectrum 2  0.0  0.0  XASR  exp.dat\n"
    "model  1.0  t.inp\n"
    "variable W1   1.5  0.5  0.1  3.0  4.0\n"
    "constant E1   705.0\n"
    "constant H1   1.0\n";
// The same with the width held constant: a single evaluation.
inline const char* const kConstantFit =
    "spectrum 2  0.0  0.0  XASR  exp.dat\n"
    "model  1.0  t.inp\n"
    "constant W1   2.0\n"
    "constant E1   705.0\n"
    "constant H1   1.0\n";
inline const char* const kTemplate = "# one line\npeak $E1  $H1  $W1 \n";

inline std::string measured(const char* eol = "\n") {
  std::string s;
  char buf[64];
  for (int k = 0; k < 41; ++k) {
    const double e = 695.0 + 0.5 * k;
    const double x = (e - 705.0) / 1.0;
    std::snprintf(buf, sizeof buf, "%.3f %.6f", e, 0.1 + 1.0 / (1.0 + x * x));
    s += buf;
    s += eol;
  }
  return s;
}

}  // namespace voxa_test
