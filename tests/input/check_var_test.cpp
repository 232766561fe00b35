// The model template check: symbol references counted per declared symbol,
// undeclared ones reported, one summary line per template.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/check_var.hpp"
#include "input/fit_files.hpp"
#include "tables/voxa_data.hpp"

namespace voxa_test {
namespace {

using voxa::vd;

// Runs check_var on small template files and compares its console text and the counters it leaves
// in the global tables vd. Each test first fills the symbol tables through declare, then writes
// templates into the test's folder, and check wraps their names in a spectrum for the call. The
// counters stay in vd between calls, so counts keep growing until declare starts again from fresh
// tables. Symbols and names must be padded to the tables' fixed widths, 4 and 80, because
// comparisons and messages include the trailing blanks.
class CheckVar : public FitDir {
 protected:
  void SetUp() override {
    FitDir::SetUp();
    declare({"Ds", "10Dq"}, {"SOC"});
  }
  static void declare(const std::vector<std::string>& vars,
                      const std::vector<std::string>& consts) {
    // Replacing the whole structure clears the counts of an earlier call, which the loop over
    // cases relies on.
    vd = voxa::VoxaData{};
    vd.ndim0 = int(vars.size());
    vd.ndimc = int(consts.size());
    // A table keeps one blank element even when nothing is declared, while ndim0 or ndimc still
    // says 0.
    vd.varsymbol = voxa::Vec<std::string>(std::max(vd.ndim0, 1), "    ");
    vd.iuse = voxa::Vec<std::int32_t>(std::max(vd.ndim0, 1), 0);
    vd.constsymb = voxa::Vec<std::string>(std::max(vd.ndimc, 1), "    ");
    vd.juse = voxa::Vec<std::int32_t>(std::max(vd.ndimc, 1), 0);
    // The tables count from 1 and the std::vector from 0, hence the shift by one.
    for (int i = 1; i <= vd.ndim0; ++i) vd.varsymbol(i) = pad(vars[std::size_t(i - 1)], 4);
    for (int c = 1; c <= vd.ndimc; ++c) vd.constsymb(c) = pad(consts[std::size_t(c - 1)], 4);
  }
  static voxa::Spectr spectrum(const std::vector<std::string>& templates) {
    voxa::Spectr s;
    s.nmod = int(templates.size());
    s.tmpl = voxa::Vec<std::string>(s.nmod);
    for (int t = 1; t <= s.nmod; ++t) s.tmpl(t) = pad(templates[std::size_t(t - 1)], 80);
    return s;
  }
  CallOutcome check(const std::vector<std::string>& templates) {
    voxa::Spectr s = spectrum(templates);
    return call([&] { voxa::check_var(s); });
  }
};

TEST_F(CheckVar, SummaryLineInItsTwoForms) {
  write("tmpl_a.inp", "crystal field $10Dq\n  again $10Dq and $SOC\n");
  write("plain", "no references at all\n");
  const CallOutcome o = check({"tmpl_a.inp", "plain"});
  ASSERT_FALSE(o.ended);
  // The numbers are references, not distinct symbols: $10Dq appears twice and gives 2. The part
  // about constants is left out when a template refers to none.
  EXPECT_EQ(o.out,
            " tmpl_a.inp                uses   2 variables and   1 constants\n"
            " plain                     uses   0 variables\n");
  EXPECT_EQ(vd.iuse(1), 0);
  EXPECT_EQ(vd.iuse(2), 2);
  EXPECT_EQ(vd.juse(1), 1);
}

// A reference is "$" plus exactly four characters compared with the padded symbol, so "$Ds, "
// looks up "Ds, " and fails. All five characters must fit in 80 columns, which makes column 76 the
// last possible start.
TEST_F(CheckVar, WhatCountsAsAReference) {
  struct Case {
    std::string line;
    int ds;             // references counted for Ds
    std::string lines;  // reports of undeclared references
  };
  const std::vector<Case> cases{
      {"$Ds  ", 1, ""},
      {"$Ds  $Ds  two in one line", 2, ""},
      {"$Ds, comma", 0, "Error variable $Ds,  is not defined\n"},
      {"$ds  case counts", 0, "Error variable $ds   is not defined\n"},
      {"$Ds  # $Ds  after the comment sign", 1, ""},
      {"# $XX  only a comment", 0, ""},
      {std::string(75, 'x') + "$Ds  ", 1, ""},  // "$" in column 76 (the line is padded)
      {std::string(75, 'x') + "$Ds", 1, ""},    // the same, blanks added by the padding
      {std::string(76, 'x') + "$Ds ", 0, ""},   // column 77: not a reference
      {std::string(79, 'x') + "$", 0, ""},      // column 80
      {std::string(80, 'x') + "$Ds  ", 0, ""},  // beyond column 80: cut off
      {"$$Ds  ", 1, "Error variable $$Ds  is not defined\n"},  // the scan goes on after a "$"
      {"$", 0, "Error variable $     is not defined\n"},
  };
  for (const Case& c : cases) {
    declare({"Ds", "10Dq"}, {"SOC"});
    write("t", c.line + "\n");
    const CallOutcome o = check({"t"});
    ASSERT_FALSE(o.ended);
    EXPECT_EQ(vd.iuse(1), c.ds) << c.line;
    // Reports of undeclared symbols come before the summary line, which is written even when the
    // count is 0.
    EXPECT_EQ(o.out,
              cat(c.lines, " ", pad("t", 25), " uses   ", std::to_string(c.ds), " variables\n"))
        << c.line;
  }
}

// check_var doesn't reject repeated symbols: the single reference raises both variable counters
// and the constant's, giving 2 and 1 in the summary.
TEST_F(CheckVar, SymbolDeclaredTwiceCountsForEach) {
  declare({"A", "A"}, {"A"});
  write("t", "$A   \n");
  const CallOutcome o = check({"t"});
  EXPECT_EQ(o.out, " t                         uses   2 variables and   1 constants\n");
  EXPECT_EQ(vd.iuse(1), 1);
  EXPECT_EQ(vd.iuse(2), 1);
  EXPECT_EQ(vd.juse(1), 1);
}

TEST_F(CheckVar, CountsAddUpOverTemplatesAndSpectra) {
  write("t", "$Ds  \n");
  // Naming the template twice in one spectrum counts it twice, so this call adds 2 and the next
  // adds 1.
  check({"t", "t"});
  check({"t"});  // a template named by another spectrum is examined again
  EXPECT_EQ(vd.iuse(1), 3);
  // A spectrum without model entries opens nothing and writes nothing.
  const CallOutcome o = check({});
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(vd.iuse(1), 3);
}

TEST_F(CheckVar, MissingTemplateStops) {
  write("t", "$Ds  \n");
  fs::create_directory(dir / "adir");
  for (const char* name : {"absent", "adir"}) {
    // The first "t" is still summarised, the bad name ends the run, and the last "t" gives no
    // line. The tables aren't reset between the two rounds, yet the summary says 1 each time,
    // since it counts within one template.
    const CallOutcome o = check({"t", name, "t"});
    ASSERT_TRUE(o.ended) << name;
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, cat(" ", pad("t", 25), " uses   1 variables\n", "Error missing model file ",
                         pad(name, 80), "\n"));
    EXPECT_EQ(o.err, "STOP Error-file\n");
  }
}

}  // namespace
}  // namespace voxa_test
