// Fitted template weights, derived symbols and a model program named with
// --model, on synthetic spectra of known truth made by the stand-in model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/workdir.hpp"

namespace {

namespace fs = std::filesystem;
using voxa_test::Outcome;
using voxa_test::Sandbox;
using voxa_test::slurp;
using voxa_test::spit;

// A measured file on the mesh of the synthetic spectra, 695 to 715 eV.
void placeholder(const Sandbox& s, const std::string& name) {
  std::string t;
  char buf[64];
  for (int i = 0; i <= 80; ++i) {
    std::snprintf(buf, sizeof buf, "%8.2f %12.6f\n", 695 + 0.25 * i, 1 + 0.01 * i);
    t += buf;
  }
  spit(s / name, t);
}

// The fitted spectrum of an all-constant evaluation, as a measured file: a
// spectrum of known truth (no noise).
std::string truth_of(const std::string& name, const std::string& description,
                     const std::vector<std::pair<std::string, std::string>>& templates) {
  Sandbox s(name);
  for (const auto& [file, text] : templates) spit(s / file, text);
  placeholder(s, "m.dat");
  spit(s / "input_voxa", description);
  const Outcome o = s.run();
  EXPECT_EQ(o.exit_status, 0) << o.out << o.err;
  std::istringstream in(slurp(s / "p101"));
  std::string t;
  double e = 0, y = 0;
  char buf[64];
  std::string rest;
  while (in >> e >> y && std::getline(in, rest)) {
    std::snprintf(buf, sizeof buf, "%8.2f %14.7e\n", e, y);
    t += buf;
  }
  return t;
}

const std::vector<std::pair<std::string, std::string>> kReferences = {
    {"a.tmpl", "# reference A\npeak  700.00  1.0  $WID\n"},
    {"b.tmpl", "# reference B\npeak  706.00  1.0  $WID\n"}};

// The weights of inp_weights, in order.
std::vector<double> weights_of(const std::string& text) {
  std::vector<double> w;
  std::istringstream in(text);
  int spectrum = 0;
  std::string name;
  double v = 0;
  while (in >> spectrum >> name >> v) w.push_back(v);
  return w;
}

double variable_in(const std::string& inp_lo, const std::string& symbol) {
  std::istringstream in(inp_lo);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("variable " + symbol, 0) == 0) return std::stod(line.substr(13, 10));
  }
  return NAN;
}

struct WeightsFit {
  Outcome o;
  std::string inp_lo, inp_weights;
  int model_runs = 0;
  std::string report, json;  // with --report
};

// Fits the mixture with the given entries under the spectrum; the model runs
// are counted by a model program named with --model that calls the stand-in.
WeightsFit fit_mixture(
    const std::string& name, const std::string& measured, const std::string& under_spectrum,
    const std::vector<std::pair<std::string, std::string>>& references = kReferences,
    const std::vector<std::string>& options = {}, const std::string& after_variable = "") {
  Sandbox s(name);
  for (const auto& [file, text] : references) spit(s / file, text);
  spit(s / "m.dat", measured);
  spit(s / "input_voxa", "spectrum 2  0.3  0.0  XASR  m.dat\n" + under_spectrum +
                             "variable WID   1.20  0.5  0.3  3.0  4.0\n" + after_variable);
  voxa_test::script(s.bin() / "counting", "echo run >> " + (s.root() / "runs").string() +
                                              "\nexec " VOXA_STANDINS "/kelvor \"$@\"\n");
  std::vector<std::string> args = {"--model", "../bin/counting"};
  args.insert(args.end(), options.begin(), options.end());
  WeightsFit f;
  f.o = s.run(600, nullptr, args);
  f.inp_lo = slurp(s / "inp_lo");
  f.inp_weights = fs::exists(s / "inp_weights") ? slurp(s / "inp_weights") : "";
  f.model_runs = int(voxa_test::lines_of(slurp(s.root() / "runs")).size());
  if (fs::exists(s / "voxa_report.json")) {
    f.report = slurp(s / "voxa_report.txt");
    f.json = slurp(s / "voxa_report.json");
  }
  return f;
}

// The number after "KEY": in the JSON text, from the first place where
// `within` stands on.
double json_after(const std::string& json, const std::string& within, const std::string& key) {
  const std::size_t at = json.find(within);
  if (at == std::string::npos) return NAN;
  const std::size_t k = json.find("\"" + key + "\": ", at);
  if (k == std::string::npos) return NAN;
  const std::string rest = json.substr(k + key.size() + 4);
  return rest.rfind("null", 0) == 0 ? NAN : std::stod(rest);
}

// The measured file with noise of a known size added (a fixed sequence).
std::string with_noise(const std::string& measured, double size) {
  std::istringstream in(measured);
  std::string t;
  double e = 0, y = 0;
  unsigned state = 12345;
  char buf[64];
  while (in >> e >> y) {
    state = state * 1103515245u + 12345u;
    const double u = double((state >> 8) & 0xffff) / 65535.0 * 2 - 1;  // -1 to 1
    std::snprintf(buf, sizeof buf, "%8.2f %14.7e\n", e, y + size * u);
    t += buf;
  }
  return t;
}

TEST(FittedWeights, RecoverTheTrueMixtureWithNoMoreModelRunsThanFixedWeights) {
  const std::string measured = truth_of("weights_truth",
                                        "spectrum 2  0.3  0.0  XASR  m.dat\n"
                                        "model  0.3  a.tmpl\nmodel  0.7  b.tmpl\n"
                                        "constant WID   1.50\n",
                                        kReferences);
  const WeightsFit fixed =
      fit_mixture("weights_fixed", measured, "model  0.3  a.tmpl\nmodel  0.7  b.tmpl\n");
  ASSERT_EQ(fixed.o.exit_status, 0) << fixed.o.err;
  EXPECT_EQ(fixed.inp_weights, "");
  const WeightsFit free = fit_mixture("weights_free", measured,
                                      "model  0.5  a.tmpl\nmodel  0.5  b.tmpl\nweights free\n");
  ASSERT_EQ(free.o.exit_status, 0) << free.o.err;
  const WeightsFit sum1 = fit_mixture(
      "weights_sum1", measured, "model  0.5  a.tmpl\nmodel  0.5  b.tmpl\nweights free sum1\n");
  ASSERT_EQ(sum1.o.exit_status, 0) << sum1.o.err;

  // the first template keeps its start weight: 0.5 and 0.5 * 0.7 / 0.3
  const std::vector<double> w = weights_of(free.inp_weights);
  ASSERT_EQ(w.size(), 2u) << free.inp_weights;
  EXPECT_EQ(w[0], 0.5);
  EXPECT_NEAR(w[1], 0.5 * 0.7 / 0.3, 0.01);
  const std::vector<double> u = weights_of(sum1.inp_weights);
  ASSERT_EQ(u.size(), 2u) << sum1.inp_weights;
  EXPECT_NEAR(u[0], 0.3, 0.002);
  EXPECT_NEAR(u[1], 0.7, 0.002);
  EXPECT_NEAR(u[0] + u[1], 1.0, 1e-6);
  for (const WeightsFit* f : {&fixed, &free, &sum1}) {
    EXPECT_NEAR(variable_in(f->inp_lo, "WID"), 1.5, 0.01) << f->inp_lo;
    // one free variable in every fit: the weights add none
    EXPECT_EQ(f->inp_lo.substr(24, 6), "     1") << f->inp_lo;
  }
  EXPECT_LE(free.model_runs, fixed.model_runs);
  EXPECT_LE(sum1.model_runs, fixed.model_runs);
  // shown after the listing of inp_lo, as in the file
  EXPECT_NE(free.o.out.find("  1.50\n\n" + free.inp_weights), std::string::npos) << free.o.out;
}

// The error estimate solves the weights at each of its trial points, as the
// fit does: the width's error is about that of the fit with the true
// weights held (not one inflated by the misfit of the start weights), the
// weights' errors hold the truth, and a derived symbol's error is the one
// propagated from the width's, in both report files.
TEST(FittedWeights, ReportSolvesTheWeightsAtEveryTrialPoint) {
  const std::vector<std::pair<std::string, std::string>> references = {
      {"a.tmpl", "# reference A\npeak  700.00  1.0  $WID\n"},
      {"b.tmpl", "# reference B\npeak  706.00  1.0  $WB\n"}};
  const std::string measured = with_noise(truth_of("report_weights_truth",
                                                   "spectrum 2  0.3  0.0  XASR  m.dat\n"
                                                   "model  0.3  a.tmpl\nmodel  0.7  b.tmpl\n"
                                                   "constant WID   1.50\nconstant WB    3.00\n",
                                                   references),
                                          0.02);
  const std::string derived = "derived WB = WID * 2\n";
  const WeightsFit fixed =
      fit_mixture("report_weights_fixed", measured, "model  0.3  a.tmpl\nmodel  0.7  b.tmpl\n",
                  references, {"--report"}, derived);
  ASSERT_EQ(fixed.o.exit_status, 0) << fixed.o.out << fixed.o.err;
  const WeightsFit free = fit_mixture("report_weights_free", measured,
                                      "model  0.5  a.tmpl\nmodel  0.5  b.tmpl\nweights free\n",
                                      references, {"--report"}, derived);
  ASSERT_EQ(free.o.exit_status, 0) << free.o.out << free.o.err;

  const std::string wid = "{\"symbol\": \"WID\"";
  const double se_fixed = json_after(fixed.json, wid, "std_error");
  const double se_free = json_after(free.json, wid, "std_error");
  ASSERT_GT(se_fixed, 0) << fixed.json;
  // fitting the weights beside it may widen the width's error a little (the
  // start weights held at the trial points would make it near five times)
  EXPECT_GT(se_free, 0.9 * se_fixed) << free.json;
  EXPECT_LT(se_free, 1.5 * se_fixed) << free.json;
  for (const WeightsFit* f : {&fixed, &free}) {
    const double x = json_after(f->json, wid, "value");
    const double se = json_after(f->json, wid, "std_error");
    EXPECT_NEAR(json_after(f->json, "\"derived\": [", "value"), 2 * x, 1e-9) << f->json;
    EXPECT_NEAR(json_after(f->json, "\"derived\": [", "std_error"), 2 * se, 1e-3 * se);
    EXPECT_NE(f->json.find("\"expression\": \"WID * 2\"}"), std::string::npos) << f->json;
    EXPECT_NE(f->report.find("\nderived       best value  standard error  expression\nWB   "),
              std::string::npos)
        << f->report;
  }
  EXPECT_EQ(fixed.json.find("template_weights"), std::string::npos);

  // the weights of the best point, the first kept, the second's error
  // holding the true 0.5 * 0.7 / 0.3
  const std::vector<double> w = weights_of(free.inp_weights);
  ASSERT_EQ(w.size(), 2u) << free.inp_weights;
  EXPECT_NE(free.json.find("\"errors_with_variables\": \"free\""), std::string::npos);
  EXPECT_NE(free.json.find("\"template\": \"a.tmpl\", \"weight\": 0.5, \"std_error\": null, "
                           "\"kept\": true}"),
            std::string::npos)
      << free.json;
  const std::string second = "\"template\": \"b.tmpl\"";
  const double w2 = json_after(free.json, second, "weight");
  const double e2 = json_after(free.json, second, "std_error");
  EXPECT_NEAR(w2, w[1], 1e-4 * w[1]);
  ASSERT_GT(e2, 0) << free.json;
  EXPECT_LT(e2, 0.05 * w2) << free.json;
  EXPECT_NEAR(w2, 0.5 * 0.7 / 0.3, 4 * e2) << free.json;
  EXPECT_NE(free.report.find("Fitted template weights (errors with the variables free):"),
            std::string::npos)
      << free.report;
}

TEST(Derived, ASharedShiftIsRecoveredWithOneVariableFewer) {
  const std::vector<std::pair<std::string, std::string>> edges = {
      {"a.tmpl", "# edge A\npeak  700.00  1.0  1.2\nshift $SH1 \n"},
      {"b.tmpl", "# edge B\npeak  706.00  1.0  1.2\nshift $SH2 \n"}};
  const std::string models =
      "spectrum 2  0.3  0.0  XASR  m.dat\nmodel  0.4  a.tmpl\nmodel  0.6  b.tmpl\n";
  const std::string measured =
      truth_of("derived_truth", models + "constant SH1   0.40\nconstant SH2   1.20\n", edges);

  Sandbox s("derived_fit");
  for (const auto& [file, text] : edges) spit(s / file, text);
  spit(s / "m.dat", measured);
  const std::string derived = "derived SH2 = SH1 + DE\n";
  spit(s / "input_voxa",
       models + "variable SH1   0.00  -1.0  -2.0  1.0  2.0\nconstant DE    0.80\n" + derived);
  const Outcome o = s.run(600);
  ASSERT_EQ(o.exit_status, 0) << o.out << o.err;
  const std::string inp_lo = slurp(s / "inp_lo");
  EXPECT_NEAR(variable_in(inp_lo, "SH1"), 0.4, 0.005) << inp_lo;
  EXPECT_EQ(inp_lo.substr(24, 6), "     1") << inp_lo;  // one free variable
  EXPECT_NE(inp_lo.find("\n# derived SH2      1.20"), std::string::npos) << inp_lo;
  EXPECT_NE(o.out.find("\nderived  SH2  =     0.800   SH1 + DE\n"), std::string::npos);

  // inp_lo pasted back beside the derived entry defines nothing twice
  Sandbox again("derived_again");
  for (const auto& [file, text] : edges) spit(again / file, text);
  spit(again / "m.dat", measured);
  spit(again / "input_voxa", models + inp_lo + derived);
  const Outcome c = voxa_test::run_with_args(again.work(), {"--check"});
  EXPECT_EQ(c.exit_status, 0) << c.out;
  // only the note that a line beginning with "derived" is now an entry
  EXPECT_EQ(c.out,
            "input_voxa:13: note: this line begins with 'derived' in column 1 and is read as a "
            "derived entry; a voxa without such entries read it as a note: if it is one, begin "
            "it with a blank or '#'\nvoxa --check: 0 errors, 0 warnings\n");
}

// A model program named with --model gives the run of kelvor on PATH: the
// same console, the same model input, the same files.
TEST(ModelOption, NamesTheProgramThatRunsAsKelvor) {
  const char* const description =
      "spectrum 2  0.3  0.0  XASR  m.dat\nmodel  0.3  a.tmpl\nmodel  0.7  b.tmpl\n"
      "constant WID   1.50\n";
  std::vector<std::string> outs;
  for (const char* how : {"path", "name", "relative"}) {
    Sandbox s(std::string("model_option_") + how);
    for (const auto& [file, text] : kReferences) spit(s / file, text);
    placeholder(s, "m.dat");
    spit(s / "input_voxa", description);
    std::vector<std::string> args;
    if (std::string(how) == "name") {
      fs::copy_file(VOXA_STANDINS "/kelvor", s.bin() / "mykelvor");
      args = {"--model", "mykelvor"};
    } else if (std::string(how) == "relative") {
      fs::copy_file(VOXA_STANDINS "/kelvor", s / "model.exe");
      args = {"--model", "./model.exe"};
    }
    const Outcome o = s.run(120, nullptr, args);
    ASSERT_EQ(o.exit_status, 0) << how << o.err;
    outs.push_back(o.out + "\n--- INPUT\n" + slurp(s / "INPUT") + "\n--- inp_lo\n" +
                   slurp(s / "inp_lo") + "\n--- p101\n" + slurp(s / "p101"));
  }
  EXPECT_EQ(outs[1], outs[0]);
  EXPECT_EQ(outs[2], outs[0]);
}

// Each bad input stops the run with its line before anything is deleted,
// and --check reports it on the same line.
TEST(NewEntries, BadInputStopsWithItsLineAndDeletesNothing) {
  const std::string base =
      "spectrum 2  0.3  0.0  XASR  m.dat\nmodel  0.3  a.tmpl\nmodel  0.7  b.tmpl\n"
      "variable WID   1.20  0.5  0.3  3.0  4.0\n";
  const struct {
    const char* name;
    std::string description;
    std::vector<std::string> args;
    const char* says;   // the run's message
    const char* check;  // the line of --check's error
  } cases[] = {
      {"weights_first",
       "weights free\n" + base,
       {},
       "Error input_voxa:1: weights entry before any spectrum entry",
       "input_voxa:1: error"},
      {"weights_zero",
       "spectrum 2  0.3  0.0  XASR  m.dat\nmodel  0.0  a.tmpl\nmodel  0  b.tmpl\nweights free\n"
       "variable WID   1.20  0.5  0.3  3.0  4.0\n",
       {},
       "Error input_voxa:4: all model weights of spectrum 1 are zero",
       "input_voxa:4: error"},
      {"derived_first",
       "derived WID2 = WID * 2\n" + base,
       {},
       "Error input_voxa:1: derived WID2 names WID, which is defined only on line 5",
       "input_voxa:1: error"},
      {"derived_zero",
       base + "derived WID2 = 1 / (WID - 1.2)\n",
       {},
       "Error input_voxa:5: derived WID2 = 1 / (WID - 1.2) is not a finite number",
       "input_voxa:5: error"},
      {"derived_self",
       base + "derived WID2 = WID2 + WID\n",
       {},
       "Error input_voxa:5: derived WID2 depends on itself",
       "input_voxa:5: error"},
      {"derived_unknown",
       base + "derived WID2 = WQ + 1\n",
       {},
       "Error input_voxa:5: derived WID2 names WQ, which is no variable",
       "input_voxa:5: error"},
      {"weights_lm",
       "spectrum 2  0.3  0.0  XASR  m.dat\nmodel  0.3  a.tmpl\nmodel  0.7  b.tmpl\nweights free\n"
       "variable WID   1.20  0.5  0.3  3.0  4.0\n",
       {"--method", "lm"},
       "Error input_voxa:4: weights free is fitted along the simplex only",
       ""},
      {"model_missing",
       base,
       {"--model", "./nothing"},
       "Error model program ./nothing: No such file or directory",
       "./nothing:0: error"},
      {"model_not_executable",
       base,
       {"--model", "./m.dat"},
       "Error model program ./m.dat: not an executable file",
       "./m.dat:0: error"},
  };
  for (const auto& c : cases) {
    Sandbox s(std::string("bad_") + c.name);
    for (const auto& [file, text] : kReferences) spit(s / file, text);
    placeholder(s, "m.dat");
    spit(s / "input_voxa", c.description);
    spit(s / "s_1111a.tmpl", "an archive of an earlier run\n");
    const auto before = voxa_test::snapshot(s.work());
    const Outcome o = s.run(120, nullptr, c.args);
    EXPECT_EQ(o.exit_status, 1) << c.name << o.out << o.err;
    EXPECT_NE(o.out.find(c.says), std::string::npos) << c.name << "\n" << o.out;
    EXPECT_EQ(voxa_test::snapshot(s.work()), before) << c.name;
    if (*c.check == '\0') continue;
    std::vector<std::string> args = c.args;
    args.push_back("--check");
    const Outcome k = voxa_test::run_with_args(s.work(), args);
    EXPECT_EQ(k.exit_status, 1) << c.name << k.out;
    EXPECT_NE(k.out.find(c.check), std::string::npos) << c.name << "\n" << k.out;
  }
}

}  // namespace
