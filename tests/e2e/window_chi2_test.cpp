// Windows, uncertainties and chi-square end to end, on synthetic spectra of
// known truth fitted with the stand-in model: a window that leaves out a
// distorted region recovers the true values that the full range misses;
// with one uncertainty for all points chi-square has the best point of the
// RMS misfit, and data with the noise that the uncertainties say give a
// reduced chi-square near 1; a bad window stops the run before anything is
// deleted; --check notes lines that begin with the new keywords.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "support/workdir.hpp"

namespace {

namespace fs = std::filesystem;
using voxa_test::Outcome;
using voxa_test::Sandbox;

// A Lorentzian line at 705 of FWHM 2 on a flat background, as the template
// below computes it with E1 705 and W1 2; from 711 to 715 a glitch the
// model lacks (+0.6); `noise` scaled normal deviates on every point, from a
// fixed stream; the third column the uncertainty `sigma`.
std::string spectrum(double noise, double sigma) {
  std::string s = "# energy  intensity  sigma\nE I S\n";
  unsigned long long state = 12345;
  auto uniform = [&state] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return (double((state >> 11) & ((1ULL << 53) - 1)) + 0.5) / double(1ULL << 53);
  };
  char buf[80];
  for (int k = 0; k < 81; ++k) {
    const double e = 695.0 + 0.25 * k, x = e - 705.0;
    double y = 0.1 + 1.0 / (1.0 + x * x);
    if (e >= 711.0 && e <= 715.0) y += 0.6;
    const double u1 = uniform(), u2 = uniform();
    y += noise * std::sqrt(-2 * std::log(u1)) * std::cos(2 * M_PI * u2);
    std::snprintf(buf, sizeof buf, "%.3f %.6f %.4f\n", e, y, sigma);
    s += buf;
  }
  return s;
}

void prepare(const Sandbox& s, const std::string& entries, double noise) {
  voxa_test::spit(s / "exp.dat", spectrum(noise, 0.02));
  voxa_test::spit(s / "t.inp", "background 0.1\npeak $E1  $H1  $W1 \n");
  voxa_test::spit(s / "input_voxa", "spectrum 2  0.0  0.0  XASR  exp.dat\nmodel  1.0  t.inp\n" +
                                        entries +
                                        "variable E1   704.6  703.0  702.0  707.0  708.0\n"
                                        "variable W1   1.6  0.5  0.1  3.0  4.0\n"
                                        "constant H1   1.0\n");
}

// The values of the variables in the best-result log.
std::map<std::string, double> best(const Sandbox& s) {
  std::map<std::string, double> v;
  for (const std::string& l : voxa_test::lines_of(voxa_test::slurp(s / "inp_lo"))) {
    char sym[8];
    double x = 0;
    if (std::sscanf(l.c_str(), "variable %4s %lf", sym, &x) == 2) v[sym] = x;
  }
  return v;
}

Outcome fit(const Sandbox& s, const std::vector<std::string>& args = {}) {
  const Outcome o = s.run(300, nullptr, args);
  EXPECT_FALSE(o.timed_out);
  EXPECT_EQ(o.exit_status, 0) << o.out << o.err;
  return o;
}

TEST(Window, LeavesOutADistortedRegionAndRecoversTheTruth) {
  Sandbox full("window_full"), part("window_part");
  prepare(full, "", 0.0);
  // chi-square without a sigma entry: one uncertainty from the scatter at
  // the start point
  prepare(part, "window  695.0  710.0\n", 0.0);
  fit(full);
  const Outcome o = fit(part, {"--misfit", "chi2"});
  const auto f = best(full), p = best(part);
  // the glitch pulls the full-range fit away from the truth
  EXPECT_GT(std::fabs(f.at("W1") - 2.0), 0.1);
  EXPECT_NEAR(p.at("W1"), 2.0, 0.005);
  EXPECT_NEAR(p.at("E1"), 705.0, 0.005);
  // the header lines, the window and the estimated uncertainty are said
  EXPECT_NE(o.out.find("        2 lines before the first point passed over\n"), std::string::npos);
  EXPECT_NE(o.out.find("  window   695.000   710.000:    61 points compared\n"), std::string::npos);
  EXPECT_NE(
      o.out.find("  sigma of exp.dat from its residual scatter at the first point evaluated:"),
      std::string::npos);
  // fewer model points: the mesh covers the window only
  EXPECT_NE(voxa_test::slurp(part / "INPUT").find("spect_numpts     61\n"), std::string::npos)
      << voxa_test::slurp(part / "INPUT");
  EXPECT_NE(o.out.find("chi2 = "), std::string::npos);
  EXPECT_EQ(full.run(60).out.find("chi2"), std::string::npos);
}

TEST(Chi2, ConstantSigmaKeepsTheBestPointAndNoiseGivesReducedChi2NearOne) {
  Sandbox rms("chi2_rms"), chi2("chi2_chi2");
  const std::string entries = "window  695.0  710.0\nsigma 3\n";
  prepare(rms, entries, 0.02);
  prepare(chi2, entries, 0.02);
  const Outcome r = fit(rms);
  const Outcome c = fit(chi2, {"--misfit", "chi2", "--report"});
  const auto a = best(rms), b = best(chi2);
  EXPECT_NEAR(a.at("E1"), b.at("E1"), 0.002);
  EXPECT_NEAR(a.at("W1"), b.at("W1"), 0.002);
  // with a sigma entry chi-square is said under either misfit
  for (const Outcome* o : {&r, &c}) {
    const std::size_t at = o->out.find("chi2 = ");
    ASSERT_NE(at, std::string::npos) << o->out;
    EXPECT_NE(o->out.find(" over 61 points, 2 free variables and 1 scales: reduced chi2 = ", at),
              std::string::npos);
  }
  const std::size_t at = c.out.find("reduced chi2 = ");
  const double reduced = std::stod(c.out.substr(at + 15));
  // 58 degrees of freedom: a spread of sqrt(2/58) = 0.19
  EXPECT_NEAR(reduced, 1.0, 0.45) << c.out;
  const std::string report = voxa_test::slurp(chi2 / "voxa_report.txt");
  EXPECT_NE(report.find("reduced chi2 = "), std::string::npos);
  EXPECT_NE(report.find("not rescaled by the scatter"), std::string::npos);
  EXPECT_NE(voxa_test::slurp(chi2 / "voxa_report.json").find("\"misfit\": \"chi2\""),
            std::string::npos);
}

TEST(Window, ABadOneStopsTheRunBeforeAnythingIsDeleted) {
  Sandbox s("window_bad");
  prepare(s, "window  800.0  900.0\n", 0.0);
  voxa_test::spit(s / "t_1111t.inp", "an archive of an earlier run\n");
  voxa_test::spit(s / "voxa_report.txt", "a report of an earlier run\n");
  const Outcome o = s.run(60);
  EXPECT_EQ(o.exit_status, 1);
  EXPECT_NE(o.out.find("Error input_voxa:3: the window 800 to 900 lies outside the measured "
                       "points (the energies of exp.dat run from 695 to 715)\n"),
            std::string::npos)
      << o.out;
  EXPECT_TRUE(fs::exists(s / "t_1111t.inp"));
  EXPECT_TRUE(fs::exists(s / "voxa_report.txt"));
}

TEST(Check, NotesLinesThatBeginWithANewKeyword) {
  Sandbox s("check_new_keywords");
  prepare(s, "window  695.0  710.0\nsigma 3\n", 0.0);
  const Outcome o = voxa_test::run_with_args(s.work(), {"--check"});
  EXPECT_EQ(o.exit_status, 0) << o.out;
  EXPECT_NE(o.out.find("input_voxa:3: note: this line begins with 'window' in column 1 and is "
                       "read as a window entry"),
            std::string::npos)
      << o.out;
  EXPECT_NE(o.out.find("input_voxa:4: note: this line begins with 'sigma'"), std::string::npos);
  EXPECT_NE(o.out.find("voxa --check: 0 errors, 0 warnings\n"), std::string::npos);
}

}  // namespace
