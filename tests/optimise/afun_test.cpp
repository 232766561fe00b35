// The objective function without spectra: penalty, hard-bound path, the
// "afun=" line, the reference value and the best-result log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "optimise/afun.hpp"
#include "support/command_log.hpp"
#include "support/fit_tables.hpp"
#include "support/workdir.hpp"
#include "tables/spectr.hpp"

namespace {

using namespace voxa_test;
using voxa::vd;

// The line of a reporting evaluation's plot sheet (of no spectrum here).
const std::string kSheet = pad("mv gtmp.ps graph.ps ; gv graph.ps &", 80) + "\n";

class Afun : public WorkDir {
 protected:
  void SetUp() override {
    WorkDir::SetUp();
    // The plot sheet of a reporting evaluation reads the fit description
    // and starts the viewer.
    spit("input_voxa", "");
    path_first({VOXA_STANDINS});
    run_.emplace(voxa::RunSettings{});  // a fresh run
    voxa::sd = voxa::SpectrData{};
    // One constant and one free variable, in that order in the list; a soft
    // zone of width 1 on each side of [0, 200].
    set_tables({{"SOC", 0.32}}, {"10Dq"});
    for (int c = 2; c <= 5; ++c) vd.genval(1, c) = c;
    vd.pminb(1) = -1;
    vd.pmin(1) = 0;
    vd.pmax(1) = 200;
    vd.pmaxb(1) = 201;
  }
  double eval(double x, int iprint, std::string* console = nullptr) {
    double value = 0;
    std::vector<double> p{x};
    Console con;
    voxa::afun(*run_, value, p, iprint);
    const std::string text = con.text();
    if (console) *console = text;
    return value;
  }
  voxa::ObjectiveState& state() { return run_->objective(); }
  std::optional<voxa::Run> run_;
};

TEST_F(Afun, ReferenceEvaluationWritesLineAndLog) {
  std::string out;
  EXPECT_EQ(eval(150.25, 1, &out), 0.0);
  EXPECT_EQ(out, kSheet + "afun=  1      0.0000000      0.0000000\n");
  EXPECT_EQ(slurp("inp_lo"),
            "# yfun =       0.0000000     1   avg     0.0000   max     0.0000\n"
            "constant SOC      0.320     2.000     3.000     4.000     5.000\n"
            "variable 10Dq   150.250     0.000    -1.000   200.000   201.000\n"
            "\n"
            "    yfun    yavg\n"
            "  0.0000  0.0000\n"
            " _SOC   10Dq\n"
            "  0.32 50.25\n");
  EXPECT_EQ(vd.genval(2, 1), 150.25);
  EXPECT_EQ(state().yfun0, 0.0);
  EXPECT_EQ(state().yfunm, 0.0);
}

TEST_F(Afun, LogRewrittenOnlyOnStrictImprovementOrReference) {
  std::string out;
  EXPECT_EQ(eval(-0.5, 1), 0.25);  // reference: 0.25
  const std::string ref_log = slurp("inp_lo");
  EXPECT_NE(ref_log.find("variable 10Dq    -0.500"), std::string::npos);

  EXPECT_EQ(eval(200.5, 0, &out), 0.25);  // equal: no rewrite, nothing written
  EXPECT_EQ(out, "");
  EXPECT_EQ(slurp("inp_lo"), ref_log);

  EXPECT_DOUBLE_EQ(eval(-0.25, 0, &out), 0.0625);  // better: rewritten, silently
  EXPECT_EQ(out, "");
  EXPECT_NE(slurp("inp_lo").find("variable 10Dq    -0.250"), std::string::npos);

  EXPECT_EQ(eval(-0.5, 2, &out), 0.25);  // final evaluation, worse: line only
  EXPECT_EQ(out, kSheet + "afun=  2      0.2500000      0.2500000\n");
  EXPECT_NE(slurp("inp_lo").find("variable 10Dq    -0.250"), std::string::npos);

  EXPECT_EQ(eval(-0.5, 1), 0.25);  // a new reference always rewrites
  EXPECT_EQ(slurp("inp_lo"), ref_log);
  EXPECT_EQ(state().yfunm, 0.25);
}

TEST_F(Afun, HardBoundIsValuedWithoutRunningAnything) {
  // A spectrum that would need a model program: it must not be evaluated.
  voxa::sd.nspec = 1;
  voxa::sd.spect = voxa::Vec<voxa::Spectr>(1);
  state().yfun0 = 3.5;
  state().yfunm = 3.5;
  CommandLog log;
  std::string out;
  EXPECT_EQ(eval(-1.0, 0, &out), 4.5);  // exactly at the hard lower bound
  EXPECT_EQ(out, "Penalty<  1     1.000    -1.000     0.000    -1.000\n");
  EXPECT_TRUE(log.commands().empty());
  EXPECT_FALSE(fs::exists("inp_lo"));
}

TEST_F(Afun, HardBoundReferenceShowsZeroMaximum) {
  voxa::sd.nspec = 2;
  voxa::sd.spect = voxa::Vec<voxa::Spectr>(2);
  std::string out;
  EXPECT_EQ(eval(205.0, 1, &out), 1.0);
  EXPECT_EQ(out, "Penalty>  1     1.000   205.000   200.000   201.000\n" + kSheet +
                     "afun=  1      1.0000000      1.0000000\n");
  EXPECT_EQ(lines_of(slurp("inp_lo"))[0],
            "# yfun =       1.0000000     1   avg     0.5000   max     0.0000");
}

TEST_F(Afun, NoListEntriesGiveEmptyTableLines) {
  set_tables({}, {});
  double value = 0;
  Console con;
  voxa::afun(*run_, value, std::span<const double>(), 1);
  con.text();
  EXPECT_EQ(slurp("inp_lo"),
            "# yfun =       0.0000000     0   avg     0.0000   max     0.0000\n"
            "\n"
            "    yfun    yavg\n"
            "  0.0000  0.0000\n"
            "\n"
            "\n");
}

}  // namespace
