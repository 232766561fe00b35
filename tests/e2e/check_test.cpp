// voxa --check on the real binary: each slip of a fit description, measured
// file or template gives its finding on its line and nothing else; the
// examples give none; nothing is run, written or deleted.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "e2e/slips.hpp"
#include "support/workdir.hpp"

namespace {

namespace fs = std::filesystem;
using voxa_test::Outcome;
using voxa_test::Sandbox;
using namespace voxa_test::slips;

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
  if (c.says) {
    EXPECT_NE(first_finding(o.out).find(c.says), std::string::npos) << o.out;
  }
  EXPECT_EQ(lines.back().rfind("voxa --check: ", 0), 0u) << o.out;
  EXPECT_EQ(o.err, "");
  // runs nothing, writes nothing, deletes nothing
  EXPECT_EQ(voxa_test::snapshot(s.work()), before);
}

INSTANTIATE_TEST_SUITE_P(Slips, CheckFinds, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           return std::string(i.param.name);
                         });

// The note on the scanned variable of the demo and of the base.
std::string scan_note(int line) {
  return "input_voxa:" + std::to_string(line) +
         ": note: SHFT will be scanned in 5 steps from -1 to 1; a negative whole number as the "
         "start value asks for a scan: write it with a decimal point (-4.0) to start the fit "
         "from it\n";
}

TEST(Check, ExamplesAndTheBaseHaveNoFinding) {
  for (const char* example : {"demo", "constant"}) {
    Sandbox s(std::string("check_example_") + example);
    fs::copy(fs::path(VOXA_SOURCE_DIR) / "examples" / example, s.work(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const Outcome o = voxa_test::run_with_args(s.work(), {"--check"});
    EXPECT_EQ(o.exit_status, 0) << example;
    EXPECT_EQ(o.out, (std::string(example) == "demo" ? scan_note(13) : "") +
                         "voxa --check: 0 errors, 0 warnings\n")
        << example;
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
  EXPECT_EQ(o.out, scan_note(6) + "voxa --check: 0 errors, 0 warnings\n");
}

TEST(Check, SeveralFindingsAreCountedInTheSummary) {
  Sandbox s("check_summary");
  Fit fit;
  prepare(s, fit);
  fit.set(4, "spectrum 2  0.3  0.0  XMDC  l3_xmcd.dat");
  fit.set(7, "variable WID    1.00   2.50   0.30   0.50   3.00");
  fit.add("variable WID    1.00   0.50   0.30   2.50   3.00");
  write_description(fit);
  const Outcome o = voxa_test::run_with_args(s.work(), {"--check"});
  EXPECT_EQ(o.exit_status, 1);
  EXPECT_EQ(places(o.out),
            (std::vector<std::string>{"input_voxa:4: warning", "input_voxa:7: warning",
                                      "input_voxa:12: error"}));
  // notes are shown but not counted
  EXPECT_EQ(voxa_test::lines_of(o.out).back(), "voxa --check: 1 error, 2 warnings");
}

}  // namespace
