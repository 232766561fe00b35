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

// The measured file with line `at` (from 1) ending in `sigma` instead of
// its uncertainty.
std::string with_sigma_at(int at, const std::string& sigma) {
  const std::vector<std::string> lines = voxa_test::lines_of(spectrum(0.0, 0.02));
  std::string t;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    std::string l = lines[k];
    if (int(k) + 1 == at) l = l.substr(0, l.rfind(' ') + 1) + sigma;
    t += l + "\n";
  }
  return t;
}

// Each bad window or uncertainty stops the run with the file and line where
// it stands, before anything is deleted, and --check says so on that line.
TEST(PointEntries, EachBadOneStopsWithItsLineInTheRunAndInCheck) {
  const struct {
    const char* name;
    const char* entries;
    std::string measured;  // empty: the spectrum as prepared
    const char* says;      // the beginning of the run's line
  } cases[] = {
      {"outside", "window  800.0  900.0\n", "",
       "Error input_voxa:3: the window 800 to 900 lies outside the measured points"},
      {"two_points", "window  700.0  700.4\n", "", "Error input_voxa:3: the window 700 to 700.4 "},
      {"no_column", "sigma 4\n", "", "Error exp.dat:3: this point has no uncertainty in column 4"},
      {"zero", "sigma 3\n", with_sigma_at(12, "0.0000"),
       "Error exp.dat:12: the uncertainty in column 3 is 0, not above 0"},
      {"negative", "sigma 3\n", with_sigma_at(20, "-0.02"),
       "Error exp.dat:20: the uncertainty in column 3 is -0.02, not above 0"},
      {"not_finite", "sigma 3\n", with_sigma_at(30, "nan"), "Error exp.dat:30: "},
      {"missing_in_window", "window  697.0  700.0\nsigma 3\n", with_sigma_at(15, ""),
       "Error exp.dat:15: this point has no uncertainty in column 3"},
  };
  for (const auto& c : cases) {
    Sandbox s(std::string("points_bad_") + c.name);
    prepare(s, c.entries, 0.0);
    if (!c.measured.empty()) voxa_test::spit(s / "exp.dat", c.measured);
    voxa_test::spit(s / "t_1111t.inp", "an archive of an earlier run\n");
    const auto before = voxa_test::snapshot(s.work());
    const Outcome o = s.run(60);
    EXPECT_EQ(o.exit_status, 1) << c.name << o.out;
    EXPECT_NE(o.out.find(c.says), std::string::npos) << c.name << "\n" << o.out;
    EXPECT_EQ(voxa_test::snapshot(s.work()), before) << c.name;
    // --check: an error on the same file and line
    const std::string where = std::string(c.says).substr(6, std::string(c.says).find(": ") - 6);
    const Outcome k = voxa_test::run_with_args(s.work(), {"--check"});
    EXPECT_EQ(k.exit_status, 1) << c.name << k.out;
    EXPECT_NE(k.out.find(where + ": error: "), std::string::npos) << c.name << "\n" << k.out;
  }
}

// A bad uncertainty outside the window is no fault: only the compared points
// need one.
TEST(PointEntries, AnUncertaintyOutsideTheWindowIsNotNeeded) {
  Sandbox s("points_sigma_outside_window");
  prepare(s, "window  700.0  710.0\nsigma 3\n", 0.0);
  voxa_test::spit(s / "exp.dat", with_sigma_at(5, "0.0000"));
  const Outcome k = voxa_test::run_with_args(s.work(), {"--check"});
  EXPECT_EQ(k.exit_status, 0) << k.out;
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
