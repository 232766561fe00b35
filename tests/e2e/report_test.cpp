// voxa --report end to end: the fit leaves every file and its output as
// without the option, the report follows the listing of the best-result
// log; standard errors and correlations of a model that is linear in its
// free variables agree with the closed form; a variable without effect is
// named as not determined; a model run that fails during the estimate
// leaves the fit's result in place.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "model/model_pool.hpp"
#include "support/workdir.hpp"

namespace {

namespace fs = std::filesystem;
using voxa_test::Sandbox;

const char* const kReportFiles[] = {"voxa_report.txt", "voxa_report.json"};

std::map<std::string, std::string> files_of(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    files[fs::relative(e.path(), dir).string()] =
        e.is_directory() ? "(folder)" : voxa_test::slurp(e.path());
  }
  return files;
}

void copy_example(Sandbox& s, const char* example) {
  for (const auto& e : fs::directory_iterator(fs::path(VOXA_SOURCE_DIR) / "examples" / example)) {
    if (e.is_regular_file()) fs::copy_file(e.path(), s / e.path().filename().string());
  }
}

// --- the linear model ---------------------------------------------------
// Three Lorentzian lines of one width on 41 points; the heights of the
// second and third are free, the first fixes the size; voxa fits the scale
// of the whole inside every evaluation.
constexpr double kW = 1.5, kE[3] = {705.0, 708.0, 711.5};
constexpr double kTrue[2] = {0.5, 0.8};

double line(int k, double e) {
  const double g = kW / 2, x = e - kE[k];
  return g * g / (x * x + g * g);
}
double energy(int i) { return 700.0 + 0.5 * i; }
constexpr int kPoints = 41;

std::string measured_linear(double noise_size = 0.01) {
  std::mt19937 gen(20261217);
  std::string s;
  char buf[64];
  for (int i = 0; i < kPoints; ++i) {
    const double u1 = (double(gen()) + 1) / 4294967297.0, u2 = double(gen()) / 4294967296.0;
    const double noise =
        noise_size * std::sqrt(-2 * std::log(u1)) * std::cos(6.283185307179586 * u2);
    const double e = energy(i);
    const double y = 2.0 * (line(0, e) + kTrue[0] * line(1, e) + kTrue[1] * line(2, e)) + noise;
    std::snprintf(buf, sizeof buf, "%.3f %.6f\n", e, y);
    s += buf;
  }
  return s;
}

void linear_fit(Sandbox& s, bool dead_variable, double noise_size = 0.01) {
  voxa_test::spit(
      s / "input_voxa",
      std::string("spectrum 2  0.0  0.0  XASR  exp.dat\n"
                  "model  1.0  lines.inp\n"
                  "variable HGT2  0.3   0.0  -1.0  3.0  4.0\n"
                  "variable HGT3  1.0   0.0  -1.0  3.0  4.0\n") +
          (dead_variable ? "variable HDED  0.5   0.0  -1.0  3.0  4.0\nconstant WDED  0.0\n" : "") +
          "constant WDTH  1.5\nconstant ENE2  708.0\nconstant ENE3  711.5\n");
  voxa_test::spit(s / "lines.inp", std::string("# three lines\npeak 705.000 1.000 $WDTH\npeak "
                                               "$ENE2 $HGT2 $WDTH\npeak $ENE3 $HGT3 $WDTH\n") +
                                       (dead_variable ? "peak $ENE3 $HDED $WDED\n" : ""));
  voxa_test::spit(s / "exp.dat", measured_linear(noise_size));
}

// The few numbers the tests read from the JSON report.
double json_number(const std::string& json, const std::string& key, std::size_t from = 0) {
  const std::size_t at = json.find("\"" + key + "\": ", from);
  if (at == std::string::npos) return std::nan("");
  const std::string rest = json.substr(at + key.size() + 4);
  return rest.rfind("null", 0) == 0 ? std::nan("") : std::stod(rest);
}
std::size_t variable_at(const std::string& json, const std::string& sym) {
  return json.find("{\"symbol\": \"" + sym + "\"");
}

// Closed form at (h2, h3): the least-squares problem in the two heights and
// the overall scale c, linearised, with r = fitted - measured; covariance
// s^2 (J^T J)^-1 restricted to the heights, s^2 = r.r / (points - nfree).
struct Closed {
  double se[2], corr;
};
Closed closed_form(const std::string& data, double h2, double h3, int nfree) {
  std::vector<double> y;
  for (const std::string& l : voxa_test::lines_of(data))
    y.push_back(std::stod(l.substr(l.find(' '))));
  std::vector<double> m(kPoints), l2(kPoints), l3(kPoints);
  double mm = 0, my = 0;
  for (int i = 0; i < kPoints; ++i) {
    const double e = energy(i);
    l2[std::size_t(i)] = line(1, e);
    l3[std::size_t(i)] = line(2, e);
    m[std::size_t(i)] = line(0, e) + h2 * l2[std::size_t(i)] + h3 * l3[std::size_t(i)];
    mm += m[std::size_t(i)] * m[std::size_t(i)];
    my += m[std::size_t(i)] * y[std::size_t(i)];
  }
  const double c = my / mm;
  double rr = 0, a[3][3] = {};
  for (int i = 0; i < kPoints; ++i) {
    const std::size_t k = std::size_t(i);
    const double r = c * m[k] - y[k];
    rr += r * r;
    const double j[3] = {c * l2[k], c * l3[k], m[k]};
    for (int p = 0; p < 3; ++p) {
      for (int q = 0; q < 3; ++q) a[p][q] += j[p] * j[q];
    }
  }
  const double s2 = rr / (kPoints - nfree);
  // the height block of the inverse: the inverse of its Schur complement
  const double b00 = a[0][0] - a[0][2] * a[2][0] / a[2][2],
               b01 = a[0][1] - a[0][2] * a[2][1] / a[2][2],
               b11 = a[1][1] - a[1][2] * a[2][1] / a[2][2];
  const double det = b00 * b11 - b01 * b01;
  const double c00 = s2 * b11 / det, c11 = s2 * b00 / det, c01 = -s2 * b01 / det;
  return Closed{{std::sqrt(c00), std::sqrt(c11)}, c01 / std::sqrt(c00 * c11)};
}

void expect_closed_form(const Sandbox& s, int nfree) {
  const std::string json = voxa_test::slurp(s / "voxa_report.json");
  ASSERT_NE(json.find("\"estimate_made\": true"), std::string::npos) << json;
  const double h2 = json_number(json, "value", variable_at(json, "HGT2"));
  const double h3 = json_number(json, "value", variable_at(json, "HGT3"));
  // the model sees the heights to three decimals
  const Closed c = closed_form(voxa_test::slurp(s / "exp.dat"), std::round(h2 * 1e3) / 1e3,
                               std::round(h3 * 1e3) / 1e3, nfree);
  const double se2 = json_number(json, "std_error", variable_at(json, "HGT2"));
  const double se3 = json_number(json, "std_error", variable_at(json, "HGT3"));
  EXPECT_NEAR(se2 / c.se[0], 1.0, 0.02) << json;
  EXPECT_NEAR(se3 / c.se[1], 1.0, 0.02) << json;
  const std::size_t corr = json.find("\"correlation\": [");
  ASSERT_NE(corr, std::string::npos);
  const std::size_t row1 = json.find('[', corr + 17);
  const double r01 = std::stod(json.substr(json.find(", ", row1) + 2));
  EXPECT_NEAR(r01, c.corr, 0.02 * std::fabs(c.corr)) << json;
  // and the fit found the heights within a few standard errors
  EXPECT_NEAR(h2, kTrue[0], 5 * c.se[0]);
  EXPECT_NEAR(h3, kTrue[1], 5 * c.se[1]);
}

// With --jobs 3 the estimate's model runs go at once and take results the
// fit made before: its accounting differs, and goes to standard error, so
// that the report files are byte for byte those of --jobs 1.
TEST(Report, LinearModelMatchesTheClosedForm) {
  std::map<std::string, std::string> first;
  for (const char* jobs : {"1", "3"}) {
    Sandbox s(std::string("report_linear_") + jobs);
    linear_fit(s, false);
    const voxa_test::Outcome o = s.run(300, nullptr, {"--report", "--jobs", jobs});
    ASSERT_EQ(o.exit_status, 0) << o.err;
    SCOPED_TRACE(std::string("jobs ") + jobs);
    expect_closed_form(s, 2);
    EXPECT_FALSE(fs::exists(s / voxa::kRunFolder));
    EXPECT_NE(o.err.find("voxa --report: model runs for the estimate "), std::string::npos);
    std::map<std::string, std::string> reports;
    for (const char* f : kReportFiles) reports[f] = voxa_test::slurp(s / f);
    if (first.empty()) {
      first = reports;
    } else {
      EXPECT_EQ(reports, first);
    }
  }
}

// With --profile the heights of the linear model, held at each value with
// the other refitted, give intervals as wide as one and two straight-line
// errors (the model sees three decimals, so the ends agree to a few per
// cent), centred where the fit ended.
TEST(Report, ProfileIntervalsOfALinearModel) {
  Sandbox s("report_profile");
  linear_fit(s, false);
  const voxa_test::Outcome o = s.run(300, nullptr, {"--report", "--profile=HGT3", "--jobs", "2"});
  ASSERT_EQ(o.exit_status, 0) << o.err;
  const std::string json = voxa_test::slurp(s / "voxa_report.json");
  const std::size_t at = json.find("{\"symbol\": \"HGT3\", \"lower_1\": ");
  ASSERT_NE(at, std::string::npos) << json;
  const double x = json_number(json, "value", variable_at(json, "HGT3"));
  const double se = json_number(json, "std_error", variable_at(json, "HGT3"));
  const double lo1 = json_number(json, "lower_1", at), hi1 = json_number(json, "upper_1", at);
  const double lo2 = json_number(json, "lower_2", at), hi2 = json_number(json, "upper_2", at);
  EXPECT_NEAR((hi1 - lo1) / 2 / se, 1.0, 0.05) << json;
  EXPECT_NEAR((hi2 - lo2) / 4 / se, 1.0, 0.05) << json;
  // centred on the best point up to how closely the fit found the minimum
  EXPECT_NEAR((hi1 + lo1) / 2, x, 0.3 * se) << json;
  EXPECT_NEAR((hi2 + lo2) / 2, x, 0.3 * se) << json;
  EXPECT_EQ(json.find("{\"symbol\": \"HGT2\", \"lower_1\": "), std::string::npos);
  const std::string text = voxa_test::slurp(s / "voxa_report.txt");
  EXPECT_NE(text.find("Profile intervals"), std::string::npos) << text;
}

// A profile asked for a name that is no free variable (a typo, lower case,
// a constant) would cost the whole fit and give nothing: the run refuses it
// at its start as a bad option, before anything is deleted, and --check
// says the same.
TEST(Report, AProfileOfNoFreeVariableIsRefusedAtTheStart) {
  const struct {
    const char* asked;
    const char* refused;
  } cases[] = {{"NONE", "NONE"}, {"hgt3", "hgt3"}, {"HGT2,WDTH", "WDTH"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.asked);
    Sandbox s(std::string("report_profile_refused_") + c.refused);
    linear_fit(s, false);
    voxa_test::spit(s / "s_1111lines.inp", "an archive of an earlier run\n");
    const auto before = voxa_test::snapshot(s.work());
    const std::vector<std::string> args = {"--report", std::string("--profile=") + c.asked};
    const voxa_test::Outcome o = s.run(60, nullptr, args);
    EXPECT_EQ(o.exit_status, 2);
    EXPECT_EQ(o.out, "");
    const std::string line = std::string("voxa: option '--profile': '") + c.refused +
                             "' is no free variable of the fit (free: HGT2, HGT3)";
    EXPECT_EQ(o.err, line + "; see voxa --help\n");
    EXPECT_EQ(voxa_test::snapshot(s.work()), before);

    std::vector<std::string> check = args;
    check.push_back("--check");
    const voxa_test::Outcome k = voxa_test::run_with_args(s.work(), check);
    EXPECT_EQ(k.exit_status, 1) << k.out;
    EXPECT_NE(k.out.find(std::string("input_voxa:1: error: --profile names '") + c.refused + "'"),
              std::string::npos)
        << k.out;
    EXPECT_NE(k.out.find(line), std::string::npos) << k.out;
  }
}

// Two heights of one line enter the spectra only as their sum: each is not
// determined, the sum is, with the error of the one height of the same fit
// (three free variables, as here).
TEST(Report, APureSumGetsItsDeterminedError) {
  Sandbox s("report_sum");
  linear_fit(s, false);
  std::string input = voxa_test::slurp(s / "input_voxa");
  const std::string hgt2 = "variable HGT2  0.3   0.0  -1.0  3.0  4.0\n";
  input.replace(
      input.find(hgt2), hgt2.size(),
      "variable HGTA  0.2   0.0  -1.0  3.0  4.0\nvariable HGTB  0.1   0.0  -1.0  3.0  4.0\n");
  voxa_test::spit(s / "input_voxa", input);
  voxa_test::spit(s / "lines.inp",
                  "# three lines\npeak 705.000 1.000 $WDTH\npeak $ENE2 $HGTA "
                  "$WDTH\npeak $ENE2 $HGTB $WDTH\npeak $ENE3 $HGT3 $WDTH\n");
  const voxa_test::Outcome o = s.run(300, nullptr, {"--report"});
  ASSERT_EQ(o.exit_status, 0) << o.err;
  const std::string json = voxa_test::slurp(s / "voxa_report.json");
  for (const char* sym : {"HGTA", "HGTB"}) {
    EXPECT_NE(json.find("\"std_error\": null", variable_at(json, sym)), std::string::npos) << json;
  }
  const std::size_t sum = json.find("{\"combination\": {\"HGTA\": 1, \"HGTB\": ");
  ASSERT_NE(sum, std::string::npos) << json;
  const double a = json_number(json, "value", variable_at(json, "HGTA"));
  const double b = json_number(json, "value", variable_at(json, "HGTB"));
  const double h3 = json_number(json, "value", variable_at(json, "HGT3"));
  EXPECT_NEAR(json_number(json, "value", sum), a + b, 1e-12);
  // the model sees each height to three decimals
  const Closed c = closed_form(voxa_test::slurp(s / "exp.dat"),
                               std::round(a * 1e3) / 1e3 + std::round(b * 1e3) / 1e3,
                               std::round(h3 * 1e3) / 1e3, 3);
  EXPECT_NEAR(json_number(json, "std_error", sum) / c.se[0], 1.0, 0.02) << json;
  EXPECT_NE(voxa_test::slurp(s / "voxa_report.txt").find("    determined: +1 HGTA +1 HGTB = "),
            std::string::npos);
}

// A fit pinned just below a soft bound that a hard bound 0.0001 beyond it
// makes a wall: within the model's resolution of the bound it is at the
// bound, and no error is given for it.
TEST(Report, AVariablePinnedAtASoftBoundHasNoError) {
  Sandbox s("report_pinned");
  linear_fit(s, false);
  std::string input = voxa_test::slurp(s / "input_voxa");
  const std::string hgt2 = "variable HGT2  0.3   0.0  -1.0  3.0  4.0\n";
  input.replace(input.find(hgt2), hgt2.size(), "variable HGT2  0.3   0.0  -1.0  0.45  0.4501\n");
  voxa_test::spit(s / "input_voxa", input);
  const voxa_test::Outcome o = s.run(300, nullptr, {"--report"});
  ASSERT_EQ(o.exit_status, 0) << o.err;
  const std::string json = voxa_test::slurp(s / "voxa_report.json");
  const std::size_t at = variable_at(json, "HGT2");
  const double x = json_number(json, "value", at);
  EXPECT_GT(x, 0.449);
  EXPECT_LE(x, 0.45);
  EXPECT_NE(json.find("\"std_error\": null", at), std::string::npos) << json;
  EXPECT_NE(json.find("\"flag\": \"at bound\"", at), std::string::npos) << json;
  EXPECT_TRUE(std::isfinite(json_number(json, "std_error", variable_at(json, "HGT3")))) << json;
}

TEST(Report, AVariableWithoutEffectIsNotDetermined) {
  Sandbox s("report_dead");
  linear_fit(s, true);
  const voxa_test::Outcome o = s.run(300, nullptr, {"--report"});
  ASSERT_EQ(o.exit_status, 0) << o.err;
  const std::string json = voxa_test::slurp(s / "voxa_report.json");
  const std::size_t hx = variable_at(json, "HDED");
  EXPECT_NE(json.find("\"std_error\": null", hx), std::string::npos) << json;
  EXPECT_NE(json.find("\"flag\": \"not determined\"", hx), std::string::npos) << json;
  EXPECT_NE(json.find("{\"no_effect\": true, \"direction\": {\"HDED\": 1}}"), std::string::npos)
      << json;
  EXPECT_NE(voxa_test::slurp(s / "voxa_report.txt").find("  HDED: changes no spectrum at all\n"),
            std::string::npos);
  expect_closed_form(s, 3);
}

// The model sees a height to three decimals: an error below that is said to
// be finer than the fit can tell, beside the error in both files; a larger
// one has no note.
TEST(Report, AnErrorBelowTheInputResolutionIsSaidSo) {
  const std::string note =
      "below the input resolution 0.001: the fit cannot determine it more finely";
  for (const double noise : {0.0003, 0.01}) {
    SCOPED_TRACE(noise);
    Sandbox s("report_resolution");
    linear_fit(s, false, noise);
    const voxa_test::Outcome o = s.run(300, nullptr, {"--report"});
    ASSERT_EQ(o.exit_status, 0) << o.err;
    const std::string json = voxa_test::slurp(s / "voxa_report.json");
    const std::string text = voxa_test::slurp(s / "voxa_report.txt");
    const std::size_t at = variable_at(json, "HGT2");
    const double se = json_number(json, "std_error", at);
    EXPECT_EQ(json_number(json, "input_resolution", at), 0.001);
    std::string row;
    for (const std::string& l : voxa_test::lines_of(text)) {
      if (row.empty() && l.rfind("HGT2 ", 0) == 0) row = l;
    }
    if (noise < 0.001) {
      ASSERT_LT(se, 0.001) << json;
      EXPECT_NE(json.find("\"note\": \"" + note + "\"", at), std::string::npos) << json;
      EXPECT_NE(row.find("  " + note), std::string::npos) << text;
    } else {
      ASSERT_GT(se, 0.001) << json;
      EXPECT_EQ(json.find("\"note\": null", at), json.find("\"note\": ", at)) << json;
      EXPECT_EQ(row.find(note), std::string::npos) << text;
    }
  }
}

// The fit with and without --report: the same files but the two reports,
// the same standard error but the estimate's accounting, the same exit status, and standard output
// the same up to the report, which is the text file.
void expect_unchanged(const char* name, const std::function<void(Sandbox&)>& setup,
                      const std::vector<std::string>& args, const char* must_say) {
  Sandbox plain(std::string("report_plain_") + name), with(std::string("report_with_") + name);
  setup(plain);
  setup(with);
  std::vector<std::string> args_with = args;
  args_with.push_back("--report");
  const voxa_test::Outcome a = plain.run(900, nullptr, args), b = with.run(900, nullptr, args_with);
  SCOPED_TRACE(name);
  ASSERT_FALSE(a.timed_out || b.timed_out);
  EXPECT_EQ(b.exit_status, a.exit_status);
  // the estimate's accounting, one line, is all that --report adds there
  std::string err = b.err;
  const std::size_t acc = err.find("voxa --report: model runs for the estimate ");
  ASSERT_NE(acc, std::string::npos) << err;
  err.erase(acc, err.find('\n', acc) + 1 - acc);
  EXPECT_EQ(err, a.err);
  ASSERT_GE(b.out.size(), a.out.size());
  EXPECT_EQ(b.out.substr(0, a.out.size()), a.out);
  const std::string report = voxa_test::slurp(with / "voxa_report.txt");
  EXPECT_EQ(b.out.substr(a.out.size()), report);
  EXPECT_NE(report.find(must_say), std::string::npos) << report;
  std::map<std::string, std::string> fa = files_of(plain.work()), fb = files_of(with.work());
  for (const char* f : kReportFiles) EXPECT_EQ(fb.erase(f), 1u) << f;
  EXPECT_EQ(fa, fb);
}

TEST(Report, TheFitLeavesEverythingElseAsWithoutIt) {
  expect_unchanged(
      "demo", [](Sandbox& s) { copy_example(s, "demo"); }, {}, "Correlations:");
  expect_unchanged(
      "linear_jobs", [](Sandbox& s) { linear_fit(s, true); }, {"--jobs", "3"},
      "  HDED: changes no spectrum at all\n");
  // A model program that refuses to run anywhere but in the fit directory
  // itself: the estimate cannot be made, the fit's result stands.
  expect_unchanged(
      "refused",
      [](Sandbox& s) {
        linear_fit(s, false);
        // (a work folder lies beside the fit directory, named after it)
        voxa_test::script(
            s.bin() / "kelvor",
            "case \"$PWD\" in *.voxa_run_*) echo 'kelvor: not here' >&2; exit 1;; esac\n"
            "exec '" VOXA_STANDINS "/kelvor'\n");
      },
      {},
      "The estimate could not be made: the model program left no result file for template "
      "lines.inp (it said: kelvor: not here).");
}

// Where no work folder can be made beside the fit directory (a name that
// leaves no room for a folder's, a folder above it that cannot be written),
// the estimate's model runs are made in place, as the fit's are: the report
// is written, and the output and every file are those of the fit where
// folders can be made, but for one line on standard error that says so.
TEST(Report, WithoutWorkFoldersTheEstimateRunsInPlace) {
  Sandbox plain("report_no_folders");
  linear_fit(plain, false);
  const voxa_test::Outcome want = plain.run(600, nullptr, {"--report"});
  ASSERT_EQ(want.exit_status, 0);
  struct Case {
    const char* what;
    std::function<fs::path(const fs::path&)> make;  // the fit directory; empty: cannot
  };
  const Case cases[] = {
      {"long_name", [](const fs::path& root) { return root / std::string(245, 'f'); }},
      {"read_only",
       [](const fs::path& root) {
         const fs::path above = root / "above", dir = above / "fit";
         fs::create_directories(above);
         if (::mount("tmpfs", above.c_str(), "tmpfs", 0, "size=1m") != 0) return fs::path();
         fs::create_directories(dir);
         if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=8m") != 0 ||
             ::mount("tmpfs", above.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m") != 0) {
           return fs::path();
         }
         return dir;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sandbox s(std::string("report_no_folders_") + c.what);
    const fs::path dir = c.make(s.root());
    if (dir.empty()) {
      ::umount2((s.root() / "above/fit").c_str(), MNT_DETACH);
      ::umount2((s.root() / "above").c_str(), MNT_DETACH);
      ADD_FAILURE() << "no read-only folder can be made here";
      continue;
    }
    fs::create_directories(dir);
    for (const char* f : {"input_voxa", "lines.inp", "exp.dat"}) fs::copy_file(plain / f, dir / f);
    const voxa_test::Outcome o = voxa_test::run_program(
        dir, s.bin().string() + ":", s.root() / "out.txt", s.root() / "err.txt", {"--report"}, 600);
    const std::map<std::string, std::string> files = files_of(dir);
    ::umount2(dir.c_str(), MNT_DETACH);
    ::umount2(dir.parent_path().c_str(), MNT_DETACH);
    EXPECT_EQ(o.exit_status, 0) << o.err;
    EXPECT_EQ(o.out, want.out);
    EXPECT_EQ(o.err.rfind("voxa: no work folders beside the fit directory (", 0), 0U) << o.err;
    EXPECT_NE(o.err.find("): the model runs of the estimate are made in place\n"),
              std::string::npos);
    EXPECT_EQ(files, files_of(plain.work()));
  }
}

}  // namespace
