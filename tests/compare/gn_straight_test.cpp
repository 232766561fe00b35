// The comparison fit: theory factor and misfit in single precision, the gap
// background with both factor paths, the Gaussian kernel, "pspect", the
// summary lines and the trace file.
//
// The trace file is created by the first trace line of a process and stays
// open, so every call that writes trace lines runs in a child process of
// its own (in the test's directory).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "base/files.hpp"
#include "compare/funcalc.hpp"
#include "compare/gn_straight.hpp"
#include "support/as_program.hpp"
#include "support/workdir.hpp"

namespace {

using namespace voxa_test;
using voxa::Mat;
using voxa::Spectr;
using voxa::Vec;

const std::string kRef = VOXA_SOURCE_DIR "/tests/compare/reference/";

// A spectrum record with nt points from e1 in steps de, nmod templates with
// unit weights, broadening width and gap energy.
Spectr make_spectr(int nt, double e1, double de, int nmod, double width, double gap) {
  Spectr s;
  s.nt = nt;
  s.e1 = e1;
  s.de = de;
  s.e2 = e1 + (nt - 1) * de;
  s.nmarg = width > 0 ? int(5.0 * width / de + 1.0) : 0;
  s.ntot = nt + 2 * s.nmarg;
  s.mlo = 1 - s.nmarg;
  s.mhi = nt + s.nmarg;
  s.nmod = nmod;
  s.fitpar = Vec<double>(4);
  s.fitpar(1) = s.fitpar(3) = width;
  s.fitpar(4) = gap;
  s.yexp = Vec<double>(nt);
  s.ymod = Mat<double>(s.mlo, s.mhi, nmod, 0.0);
  s.wgt = Mat<double>(3, nmod, 1.0);
  s.inorm = Vec<std::int32_t>(nmod, 1);
  return s;
}

// Runs fn in a child process in the test's directory; it must not fail.
template <class Fn>
void in_child(Fn fn) {
  EXPECT_EXIT(voxa_test::as_program([&] {
                std::freopen("console.txt", "w", stdout);
                fn();
                voxa::rec::flush_all();
                std::exit(0);
              }),
              ::testing::ExitedWithCode(0), "^$");
}

class GnStraight : public WorkDir {};

TEST_F(GnStraight, MeasuredTwiceTheModelGivesFactorTwoAndNoMisfit) {
  Spectr s = make_spectr(3, 700.0, 0.25, 1, 0.0, 0.0);
  const double model[] = {1, 2, 2};
  for (int i = 1; i <= 3; ++i) {
    s.ymod(i, 1) = model[i - 1];
    s.yexp(i) = 2 * model[i - 1];
  }
  std::vector<double> work(3);
  Console con;
  voxa::CompareTrace trace;
  const double misfit = voxa::gn_straight(s, work, 1, trace);
  EXPECT_EQ(con.text(),
            "        rms-fit rms-exp  rms-th  th-fac   bg(0)   bg(e) instr-br gap-bgr  scale_m\n"
            "opt_fun  0.0000  3.0000  3.0000  2.0000   0.0000  0.0000  0.0000  0.0000  1.0000\n");
  EXPECT_EQ(misfit, 0.0);
  EXPECT_EQ(work, (std::vector<double>{2, 4, 4}));
  EXPECT_EQ(slurp("pspect"),
            "   700.000     2.000E+00     0.000E+00     2.000E+00\n"
            "   700.250     4.000E+00     0.000E+00     4.000E+00\n"
            "   700.500     4.000E+00     0.000E+00     4.000E+00\n");
  EXPECT_FALSE(fs::exists("gn_trace"));
}

TEST_F(GnStraight, OrdinaryEvaluationPrintsNothing) {
  Spectr s = make_spectr(2, 1.0, 1.0, 1, 0.0, 0.0);
  s.ymod(1, 1) = 1;
  s.ymod(2, 1) = 0;
  s.yexp(1) = 0;
  s.yexp(2) = 1;
  std::vector<double> work(2);
  Console con;
  // The fit spectrum (1, 0) is orthogonal to the measured one: factor 0,
  // misfit the size of the measured spectrum.
  voxa::CompareTrace trace;
  EXPECT_EQ(voxa::gn_straight(s, work, 0, trace), 1.0);
  EXPECT_EQ(con.text(), "");
}

// Two templates with a gap background and a broadening, against a reference
// computed independently with single-precision sums (reference/*.f90).
TEST_F(GnStraight, MatchesTheSinglePrecisionReference) {
  in_child([] {
    // Gap 0.75 over step 0.1 is 7.4999...: 7 points.
    Spectr s = make_spectr(201, 700.0, 0.1, 2, 0.3, 0.75);
    for (int r = s.mlo; r <= s.mhi; ++r) {
      s.ymod(r, 1) = 1.0 / (1.0 + ((r - 100) / 40.0) * ((r - 100) / 40.0));
      s.ymod(r, 2) = 0.25 + r / 400.0;
    }
    for (int i = 1; i <= 201; ++i) {
      s.yexp(i) = 1.0 / (1.0 + ((i - 120) / 50.0) * ((i - 120) / 50.0)) + 0.005 * i;
    }
    s.wgt(1, 1) = 0.7;
    s.wgt(1, 2) = 0.4;
    std::vector<double> work(201);
    voxa::CompareTrace trace;
    const double misfit = voxa::gn_straight(s, work, 2, trace);
    std::FILE* f = std::fopen("values.txt", "w");
    std::fprintf(f, "%.17g\n", misfit);
    for (double v : work) std::fprintf(f, "%.17g\n", v);
    std::fclose(f);
  });
  EXPECT_EQ(slurp("pspect"), slurp(kRef + "pspect_ref.txt"));
  EXPECT_EQ(slurp("console.txt"), slurp(kRef + "console_ref.txt"));
  EXPECT_EQ(slurp("gn_trace"), slurp(kRef + "trace_ref.txt"));
  auto ref = lines_of(slurp(kRef + "values_ref.txt"));
  auto got = lines_of(slurp("values.txt"));
  ASSERT_EQ(ref.size(), 203u);
  ASSERT_EQ(got.size(), 202u);
  EXPECT_EQ(std::stod(got[0]), std::stod(ref[0]));  // misfit, a widened float
  for (std::size_t i = 1; i < got.size(); ++i) {
    EXPECT_EQ(std::stod(got[i]), std::stod(ref[i + 1])) << "point " << i;
  }
}

TEST_F(GnStraight, SummaryContinuesAfterNineteenSettings) {
  for (int nmod : {15, 16}) {
    Spectr s = make_spectr(2, 1.0, 1.0, nmod, 0.0, 0.0);
    for (int k = 1; k <= nmod; ++k) {
      s.ymod(1, k) = 1;
      s.wgt(1, k) = k / 100.0;
    }
    s.yexp(1) = 1;
    std::vector<double> work(2);
    Console con;
    voxa::CompareTrace trace;
    voxa::gn_straight(s, work, 1, trace);
    auto out = lines_of(con.text());
    std::string tail;
    for (int k = 1; k <= nmod; ++k) {
      char buf[16];
      std::snprintf(buf, sizeof buf, "%8.4f", k / 100.0);
      tail += buf;
    }
    if (nmod == 15) {
      ASSERT_EQ(out.size(), 2u);
      EXPECT_EQ(out[1].substr(72), tail);
    } else {
      ASSERT_EQ(out.size(), 3u);
      EXPECT_EQ(out[1].size(), 7u + 32 + 1 + 19 * 8);
      EXPECT_EQ(out[1].substr(72), tail.substr(0, 15 * 8));
      EXPECT_EQ(out[2], std::string(40, ' ') + tail.substr(15 * 8));
    }
  }
}

class Funcalc : public WorkDir {};

// nt = 3, no margin, step 1, template sum S = (1, 1, 1) times the weight.
std::vector<double> three_points(double weight, double bg0, double bge, double gap, Vec<double>& b,
                                 voxa::CompareTrace& trace) {
  Mat<double> ymod(1, 3, 1, 1.0);
  Vec<double> aa(5);
  aa(1) = bg0;
  aa(2) = bge;
  aa(3) = 0;
  aa(4) = gap;
  aa(5) = weight;
  std::vector<double> y(3);
  b = Vec<double>(1, 3, 0.0);
  voxa::funcalc(ymod, 0, 1, 1.0, 3, aa, y, b, &trace);
  return y;
}

TEST_F(Funcalc, GapBackgroundPathsAndTheirTraceLines) {
  in_child([] {
    Vec<double> b;
    voxa::CompareTrace trace;
    // Gap below the step: g = 0, the integral includes the current row; a
    // negative factor leaves S alone, the offset still applies.
    auto y = three_points(1, 2, 1, 0.5, b, trace);
    if (y != std::vector<double>{2, 2, 2} || b(1) != 1 || b(3) != 3) std::exit(1);
    // A positive factor (1) adds the background.
    y = three_points(1, 1, 4, 0.5, b, trace);
    if (y != std::vector<double>{1, 2, 3}) std::exit(2);
    // Nothing to integrate: only the offset.
    y = three_points(0, 1, 4, 0.5, b, trace);
    if (y != std::vector<double>{1, 1, 1}) std::exit(3);
    // A gap of two points: row r integrates S up to row r - 2; factor 2.
    y = three_points(1, 1, 3, 2.5, b, trace);
    if (b(1) != 0 || b(2) != 0 || b(3) != 2 || y != std::vector<double>{1, 1, 3}) std::exit(4);
  });
  EXPECT_EQ(slurp("gn_trace"),
            "    0    3    3       3.000000      -0.333333       2.000000       1.000000\n"
            "    0    3    3       3.000000       1.000000       1.000000       4.000000"
            "       2.000000       4.000000\n"
            "    0    3    3       0.000000\n"
            "    2    3    3       2.000000       2.000000       1.000000       3.000000"
            "       1.000000       3.000000\n");
}

TEST_F(Funcalc, KernelReachesPlusMinusMarginRowsOnly) {
  // Width 1 and step 0.5: nmarg = 11. A unit spike at row r reaches points
  // r - 11 to r + 11 with the weights of an unnormalised Gaussian.
  const int nt = 30, nmarg = 11, spike = 15;
  const double de = 0.5, sigma = 1.0;
  Mat<double> ymod(1 - nmarg, nt + nmarg, 1, 0.0);
  ymod(spike, 1) = 1;
  Vec<double> aa(5);
  aa(3) = sigma;
  aa(5) = 1;
  std::vector<double> y(nt);
  Vec<double> b(1 - nmarg, nt + nmarg, 0.0);
  voxa::funcalc(ymod, nmarg, 1, de, nt, aa, y, b, nullptr);
  double sum = 0;
  for (int i = 1; i <= nt; ++i) {
    const int j = spike - i;
    const double gauss = de / (std::sqrt(2 * M_PI) * sigma) * std::exp(-(j * de) * (j * de) / 2);
    if (std::abs(j) > nmarg) {
      EXPECT_EQ(y[i - 1], 0.0) << i;
    } else {
      EXPECT_NEAR(y[i - 1], gauss, 1e-7) << i;
      if (2 * spike - i <= nt) {
        EXPECT_EQ(y[i - 1], y[2 * spike - i - 1]) << i;
      }
    }
    sum += y[i - 1];
  }
  EXPECT_NEAR(sum, 1.0, 1e-6);
  // The first point takes model rows from outside the measured range.
  ymod(spike, 1) = 0;
  ymod(1 - nmarg, 1) = 1;
  std::fill(y.begin(), y.end(), 0.0);
  voxa::funcalc(ymod, nmarg, 1, de, nt, aa, y, b, nullptr);
  EXPECT_GT(y[0], 0.0);
  EXPECT_EQ(y[1], 0.0);
}

}  // namespace
