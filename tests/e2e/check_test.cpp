// voxa --check on the real binary: each slip of a fit description, measured
// file or template gives its finding on its line and nothing else; the
// examples give none; nothing is run, written or deleted.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/workdir.hpp"

namespace {

namespace fs = std::filesystem;
using voxa_test::Outcome;
using voxa_test::Sandbox;

// A valid description over the demo's measured files and templates; the
// line numbers below refer to it.
const std::vector<std::string> kBase = {
    "spectrum 2  0.0  3.0  XASS  l3_xas.dat",            // 1
    "model  0.3  l3_edge.tmpl",                          // 2
    "model  0.6  l3_lines.tmpl",                         // 3
    "spectrum 2  0.3  0.0  XMCD  l3_xmcd.dat",           // 4
    "model  1.0  l3_lines.tmpl",                         // 5
    "variable SHFT  -4     -1.00  -1.50   1.00   1.50",  // 6
    "variable WID    1.00   0.50   0.30   2.50   3.00",  // 7
    "constant EL3   707.50  0.0  0.0  0.0  0.0",         // 8
    "variable DIC    0.60   0.00  -0.20   1.00   1.20",  // 9
    "variable RAT    0.80   0.20   0.10   1.20   1.50",  // 10
    "constant DL2    0.25  0.0  0.0  0.0  0.0",          // 11
};

struct Fit {
  std::vector<std::string> lines = kBase;
  fs::path dir;
  void set(int n, const std::string& text) { lines[std::size_t(n - 1)] = text; }
  void add(const std::string& text) { lines.push_back(text); }
  void append_to(const std::string& file, const std::string& text) {
    voxa_test::spit(dir / file, voxa_test::slurp(dir / file) + text);
  }
};

void prepare(Sandbox& s, Fit& fit) {
  const fs::path demo = fs::path(VOXA_SOURCE_DIR) / "examples" / "demo";
  for (const char* f : {"l3_xas.dat", "l3_xmcd.dat", "l3_edge.tmpl", "l3_lines.tmpl"}) {
    fs::copy_file(demo / f, s / f);
  }
  fit.dir = s.work();
}

void write_description(const Fit& fit) {
  std::string text;
  for (const std::string& l : fit.lines) text += l + "\n";
  voxa_test::spit(fit.dir / "input_voxa", text);
}

// The findings as "FILE:LINE: kind", and the texts.
std::vector<std::string> places(const std::string& out) {
  std::vector<std::string> v;
  for (const std::string& l : voxa_test::lines_of(out)) {
    const std::size_t k =
        l.find(": error: ") != std::string::npos ? l.find(": error: ") : l.find(": warning: ");
    if (k == std::string::npos) continue;
    v.push_back(l.substr(0, l.find(':', k + 2)));
  }
  return v;
}

struct Case {
  const char* name;
  std::function<void(Fit&)> spoil;
  std::vector<std::string> findings;  // "FILE:LINE: kind", in order
  const char* says;                   // in the first finding's text
};

std::vector<Case> cases() {
  // clang-format off
  return {
      // ---- slips that give a wrong fit without a word
      {"constant_value_one_column_early", [](Fit& f) { f.set(8, "constant EL3 853.00  0.0"); },
       {"input_voxa:8: warning"}, "the run uses the value 53"},
      {"keyword_misspelt", [](Fit& f) { f.set(4, "spectrun 2  0.3  0.0  XMCD  l3_xmcd.dat"); },
       {"input_voxa:4: warning"}, "'spectrun' is not the keyword"},
      {"keyword_capitalised", [](Fit& f) { f.add("Variable XTRA   0.5  0.0  0.0  1.0  1.0"); },
       {"input_voxa:12: warning"}, "read as a note"},
      {"keyword_indented", [](Fit& f) { f.add(" constant XTRA   0.25"); },
       {"input_voxa:12: warning"}, "does not begin in column 1"},
      {"bounds_swapped", [](Fit& f) { f.set(7, "variable WID    1.00   2.50   0.30   0.50   3.00"); },
       {"input_voxa:7: warning"}, "wrong order"},
      {"start_outside_bounds", [](Fit& f) { f.set(9, "variable DIC    1.10   0.00  -0.20   1.00   1.20"); },
       {"input_voxa:9: warning"}, "start value 1.1 lies outside 0 to 1"},
      {"type_code_misspelt", [](Fit& f) { f.set(4, "spectrum 2  0.3  0.0  XMDC  l3_xmcd.dat"); },
       {"input_voxa:4: warning"}, "unknown type code 'XMDC' is taken as XASR"},
      {"text_after_last_symbol", [](Fit& f) { f.append_to("l3_edge.tmpl", "edge  $EL3  1.0\n"); },
       {"l3_edge.tmpl:4: warning"}, "'1.0'"},
      {"variable_unreferenced", [](Fit& f) { f.add("variable XTRA   0.5  0.0  0.0  1.0  1.0"); },
       {"input_voxa:12: warning"}, "stays out of the fit"},
      {"constant_unreferenced", [](Fit& f) { f.add("constant XTRA   0.5"); },
       {"input_voxa:12: warning"}, "referenced by no template"},
      {"symbol_too_long", [](Fit& f) { f.set(9, "variable DICHRO 0.60   0.00  -0.20   1.00   1.20"); },
       // DICH is then referenced by no template, and the templates' $DIC no longer resolves
       {"input_voxa:9: warning", "input_voxa:9: warning", "l3_lines.tmpl:4: error"},
       "'DICHRO' is longer than 4 characters and is read as 'DICH'"},
      {"text_beyond_column_80",
       [](Fit& f) { f.set(10, "variable RAT    0.80   0.20   0.10   1.20   1.50" + std::string(40, ' ') + "0.9"); },
       {"input_voxa:10: warning"}, "text after column 80 is not read: '0.9'"},
      {"model_entry_before_any_spectrum", [](Fit& f) { f.lines.insert(f.lines.begin(), "model  1.0  l3_edge.tmpl"); },
       {"input_voxa:1: warning"}, "follows no spectrum entry"},
      {"archive_prefix_of_a_user_file", [](Fit& f) { voxa_test::spit(f.dir / "s_notes.txt", "mine\n"); },
       {"s_notes.txt:1: warning"}, "a run deletes this file"},

      // ---- what stops a run before or at its first evaluation
      {"no_description", [](Fit& f) { f.lines.clear(); fs::remove(f.dir / "input_voxa"); },
       {"input_voxa:1: error"}, "no readable fit description"},
      {"measured_file_missing", [](Fit& f) { fs::remove(f.dir / "l3_xmcd.dat"); },
       {"input_voxa:4: error"}, "measured file 'l3_xmcd.dat' is missing"},
      {"template_missing", [](Fit& f) { fs::remove(f.dir / "l3_edge.tmpl"); },
       {"input_voxa:2: error"}, "template 'l3_edge.tmpl' is missing"},
      {"symbol_undeclared", [](Fit& f) { f.append_to("l3_lines.tmpl", "peak  $EL2  1.0  $WID  $DIC\n"); },
       {"l3_lines.tmpl:7: error"}, "'$EL2 ' names no variable or constant"},
      {"variable_twice", [](Fit& f) { f.add("variable WID    1.00   0.50   0.30   2.50   3.00"); },
       {"input_voxa:12: error"}, "declared again (first on line 7)"},
      {"constant_also_variable", [](Fit& f) { f.add("constant WID    1.00"); },
       {"input_voxa:12: error"}, "declared as a variable too (line 7)"},
      {"hard_bound_inside_range", [](Fit& f) { f.set(10, "variable RAT    0.80   0.20   0.30   1.20   1.50"); },
       {"input_voxa:10: error"}, "min 0.2 is below the hard min 0.3"},
      {"free_variable_without_bounds", [](Fit& f) { f.set(10, "variable RAT    0.80"); },
       {"input_voxa:10: error"}, "needs six fields"},
      {"spectrum_fields_unreadable", [](Fit& f) { f.set(4, "spectrums 2  0.3  0.0  XMCD  l3_xmcd.dat"); },
       {"input_voxa:4: error"}, "cannot all be read"},
      {"model_entry_unreadable", [](Fit& f) { f.set(5, "model  l3_lines.tmpl"); },
       {"input_voxa:5: error"}, "cannot be read"},
      {"reserved_measured_name",
       [](Fit& f) {
         fs::rename(f.dir / "l3_xas.dat", f.dir / "spectrum_xas.dat");
         f.set(1, "spectrum 2  0.0  3.0  XASS  spectrum_xas.dat");
       },
       {"input_voxa:1: error"}, "reserved file name 'spectrum_xas.dat'"},
      {"reserved_template_name",
       [](Fit& f) {
         fs::rename(f.dir / "l3_edge.tmpl", f.dir / "INPUT");
         f.set(2, "model  0.3  INPUT");
       },
       {"input_voxa:2: error"}, "reserved file name 'INPUT'"},
      {"measured_mesh_uneven", [](Fit& f) { f.append_to("l3_xas.dat", "  721.00     0.05\n"); },
       {"l3_xas.dat:1: error"}, "equal steps"},
      {"measured_column_missing", [](Fit& f) { f.set(1, "spectrum 3  0.0  3.0  XASS  l3_xas.dat"); },
       {"l3_xas.dat:1: error"}, "no number in column 3"},
      {"measured_one_point", [](Fit& f) { voxa_test::spit(f.dir / "l3_xas.dat", "700.0 1.0\n"); },
       {"l3_xas.dat:1: error"}, "only one point"},
      {"measured_all_zero", [](Fit& f) { voxa_test::spit(f.dir / "l3_xas.dat", "700.0 0\n700.5 0\n"); },
       {"l3_xas.dat:1: error"}, "all zero"},
  };
  // clang-format on
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CheckFinds : public ::testing::TestWithParam<Case> {};

TEST_P(CheckFinds, EachSlipOnItsLineAndNothingElse) {
  const Case& c = GetParam();
  Sandbox s(std::string("check_") + c.name);
  Fit fit;
  prepare(s, fit);
  c.spoil(fit);
  if (!fit.lines.empty()) write_description(fit);
  const auto before = voxa_test::snapshot(s.work());

  const Outcome o = voxa_test::run_with_args(s.work(), {"--check"});
  ASSERT_FALSE(o.timed_out);
  EXPECT_EQ(places(o.out), c.findings) << o.out;
  bool error = false;
  for (const std::string& p : c.findings) error = error || p.ends_with("error");
  EXPECT_EQ(o.exit_status, error ? 1 : 0) << o.out;
  const std::vector<std::string> lines = voxa_test::lines_of(o.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.front().find(c.says), std::string::npos) << o.out;
  EXPECT_EQ(lines.back().rfind("voxa --check: ", 0), 0u) << o.out;
  EXPECT_EQ(o.err, "");
  // runs nothing, writes nothing, deletes nothing
  EXPECT_EQ(voxa_test::snapshot(s.work()), before);
}

INSTANTIATE_TEST_SUITE_P(Slips, CheckFinds, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           return std::string(i.param.name);
                         });

TEST(Check, ExamplesAndTheBaseHaveNoFinding) {
  for (const char* example : {"demo", "constant"}) {
    Sandbox s(std::string("check_example_") + example);
    fs::copy(fs::path(VOXA_SOURCE_DIR) / "examples" / example, s.work(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const Outcome o = voxa_test::run_with_args(s.work(), {"--check"});
    EXPECT_EQ(o.exit_status, 0) << example;
    EXPECT_EQ(o.out, "voxa --check: 0 errors, 0 warnings\n") << example;
    EXPECT_EQ(o.err, "") << example;
  }
  // notes that merely begin with a keyword's word are left alone
  Sandbox s("check_base");
  Fit fit;
  prepare(s, fit);
  for (const char* note : {"Model spectra come from kelvor", "Constant values follow",
                           "Spectrum 2 is the dichroism", " models: two"}) {
    fit.add(note);
  }
  write_description(fit);
  const Outcome o = voxa_test::run_with_args(s.work(), {"--check"});
  EXPECT_EQ(o.exit_status, 0);
  EXPECT_EQ(o.out, "voxa --check: 0 errors, 0 warnings\n");
}

TEST(Check, SeveralFindingsAreCountedInTheSummary) {
  Sandbox s("check_summary");
  Fit fit;
  prepare(s, fit);
  fit.set(4, "spectrum 2  0.3  0.0  XMDC  l3_xmcd.dat");
  fit.set(8, "constant EL3 853.00  0.0");
  fit.add("variable WID    1.00   0.50   0.30   2.50   3.00");
  write_description(fit);
  const Outcome o = voxa_test::run_with_args(s.work(), {"--check"});
  EXPECT_EQ(o.exit_status, 1);
  EXPECT_EQ(places(o.out),
            (std::vector<std::string>{"input_voxa:4: warning", "input_voxa:8: warning",
                                      "input_voxa:12: error"}));
  EXPECT_EQ(voxa_test::lines_of(o.out).back(), "voxa --check: 1 error, 2 warnings");
}

}  // namespace
