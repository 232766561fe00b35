// Building a spectrum record from a spectrum entry: the model mesh around
// the measured one, the result-column code, the model entries of the block.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/files.hpp"
#include "input/fit_files.hpp"
#include "spectra/init_spectr.hpp"

namespace voxa_test {
namespace {

class InitSpectr : public FitDir {
 protected:
  void SetUp() override {
    FitDir::SetUp();
    std::vector<double> y(100, 1.0);
    write_spectrum("m.dat", 400.0, 0.25, y);
  }
  // Builds the record from measured file m.dat with the given entry fields;
  // `block` holds the lines of the fit description after the entry line.
  CallOutcome build(voxa::Spectr& s, double width, const std::string& stype, std::int32_t nmod,
                    const std::string& block = "") {
    write("block", block);
    return call([&] {
      std::optional<voxa::rec::LineFile> in = voxa::rec::LineFile::open("block");
      voxa::Vec<double> fitpar(4);
      fitpar(1) = width;
      fitpar(3) = width;
      fitpar(4) = 0.5;
      voxa::init_spectr(s, 1, 2, nmod, fitpar, pad("m.dat", 80), pad(stype, 8), *in);
    });
  }
};

TEST_F(InitSpectr, ModelMeshMargin) {
  struct Case {
    double width;
    std::int32_t nmarg;
  };
  // 5*1.0/0.25 + 1 = 21; 5*0.375/0.25 + 1 = 8.5, truncated
  for (const Case& c : std::vector<Case>{{1.0, 21}, {0.375, 8}, {0.0, 0}, {-1.0, 0}}) {
    voxa::Spectr s;
    ASSERT_FALSE(build(s, c.width, "XAS", 0).ended);
    EXPECT_EQ(s.nmarg, c.nmarg) << c.width;
    EXPECT_EQ(s.nt, 100);
    EXPECT_EQ(s.ntot, 100 + 2 * c.nmarg);
    EXPECT_EQ(s.mlo, 1 - c.nmarg);
    EXPECT_EQ(s.mhi, 100 + c.nmarg);
    EXPECT_EQ(s.emin, 400.0 - c.nmarg * 0.25);
    EXPECT_EQ(s.emax, 424.75 + c.nmarg * 0.25);
    EXPECT_EQ(s.ymod.rlo(), s.mlo);
    EXPECT_EQ(s.ymod.rhi(), s.mhi);
    EXPECT_EQ(s.yexp.size(), 100);
    EXPECT_EQ(s.fitpar(3), c.width);
    EXPECT_EQ(s.fitpar(4), 0.5);
  }
  voxa::Spectr s;
  build(s, 0.375, "XAS", 0);
  EXPECT_EQ(s.ntot, 116);
  EXPECT_EQ(s.mlo, -7);
  EXPECT_EQ(s.mhi, 108);

  // A width that puts the model mesh beyond any memory ends the run.
  const CallOutcome o = build(s, 1e300, "XAS", 0);
  ASSERT_TRUE(o.ended);
  EXPECT_EQ(o.status, 2);
}

TEST_F(InitSpectr, ResultColumnCodeAndConsoleLines) {
  struct Case {
    const char* stype;
    std::int32_t mskip;
  };
  const std::vector<Case> cases{{"RIXS", 1}, {"XASR", 0}, {"XASL", 1},  {"XAS2", 1}, {"XMCD", 2},
                                {"XMLD", 2}, {"XASS", 3}, {"XD12", -1}, {"XLD", -2}, {"xld", 0},
                                {"XAS", 0},  {"", 0},     {"XLDX", 0}};
  for (const Case& c : cases) {
    voxa::Spectr s;
    ASSERT_FALSE(build(s, 0, c.stype, 0).ended);
    EXPECT_EQ(s.mskip, c.mskip) << c.stype;
  }
  voxa::Spectr s;
  CallOutcome o = build(s, 0, "XASL", 0);
  EXPECT_EQ(o.out, cat(" Reading ", pad("m.dat", 80), "XASL     ,finding it has e1,e2,de,nt:\n",
                       "  400.000  424.750    0.250  100  ", pad("m.dat", 80), "\n",
                       "  mskip = 1 for XASL    \n", "  RMS  5.0000E+00  multiplier  2.0000E-01  ",
                       pad("m.dat", 80), "\n"));
  o = build(s, 0, "XLD", 0);
  EXPECT_NE(o.out.find("\n  mskip =-2 for XLD     \n"), std::string::npos) << o.out;
  EXPECT_EQ(s.stype, "XLD     ");
  EXPECT_EQ(s.fname, pad("m.dat", 80));
}

TEST_F(InitSpectr, ModelEntries) {
  voxa::Spectr s;
  CallOutcome o = build(s, 0, "XAS", 2, "model 0.5 tmplA\nmodel 2,'b c'\nmodel 9 not read\n");
  ASSERT_FALSE(o.ended);
  ASSERT_EQ(s.nmod, 2);
  EXPECT_EQ(s.tmpl(1), pad("tmplA", 80));
  EXPECT_EQ(s.tmpl(2), pad("b c", 80));
  for (int row = 1; row <= 3; ++row) EXPECT_EQ(s.wgt(row, 1), 0.5);
  EXPECT_EQ(s.wgt(1, 2), 2.0);
  EXPECT_EQ(s.inorm(1), 1);
  EXPECT_EQ(s.inorm(2), 1);
  EXPECT_EQ(s.ymod.cols(), 2);
  const std::string echo = cat(pad("model 0.5 tmplA", 70), "\n", pad("model 2,'b c'", 70), "\n");
  EXPECT_EQ(o.out.substr(o.out.size() - echo.size()), echo);

  // Without model entries nothing is read.
  o = build(s, 0, "XAS", 0, "model 1 x\n");
  EXPECT_EQ(s.nmod, 0);
  EXPECT_EQ(s.tmpl.size(), 0);
  EXPECT_EQ(s.wgt.cols(), 0);
  EXPECT_EQ(s.ymod.cols(), 0);
  EXPECT_EQ(o.out.find("model"), std::string::npos);
}

TEST_F(InitSpectr, UnreadableModelEntryStops) {
  for (const char* line : {"model 0.5", "models 1 tmplA", "model x tmplA", "model"}) {
    voxa::Spectr s;
    const CallOutcome o = build(s, 0, "XAS", 1, std::string(line) + "\n");
    ASSERT_TRUE(o.ended) << line;
    EXPECT_EQ(o.status, 1);
    const std::string tail = cat(pad(line, 70), "\nError reading: ", pad(line, 70), "\n");
    ASSERT_GE(o.out.size(), tail.size());
    EXPECT_EQ(o.out.substr(o.out.size() - tail.size()), tail) << line;
    EXPECT_EQ(o.err, "STOP Error\n");
  }
}

// "spect_emin" and "spect_emax" carry an energy in nine columns with three
// decimals: a model mesh beyond them stops the run when it is built, the
// margin of the broadening included.
TEST_F(InitSpectr, ModelMeshEnergyTheModelInputCannotCarryStops) {
  const struct {
    double e1;     // the first measured energy; 100 points 0.25 apart
    double width;  // 0.375: a margin of 8 points, 2.0 on each side
    bool stops;
  } cases[] = {
      {99975.0, 0.0, false},  {99975.25, 0.0, true}, {99973.0, 0.375, false},
      {99975.0, 0.375, true}, {-9999.0, 0.0, false}, {-9997.0, 0.375, false},
      {-9999.0, 0.375, true}, {-10000.0, 0.0, true},
  };
  for (const auto& c : cases) {
    write_spectrum("m.dat", c.e1, 0.25, std::vector<double>(100, 1.0));
    voxa::Spectr s;
    const CallOutcome o = build(s, c.width, "XAS", 0);
    EXPECT_EQ(o.ended, c.stops) << c.e1 << " " << c.width;
    if (!c.stops) continue;
    EXPECT_EQ(o.status, 1);
    const std::string tail = "\nError model mesh energy out of range for m.dat\n";
    ASSERT_GE(o.out.size(), tail.size());
    EXPECT_EQ(o.out.substr(o.out.size() - tail.size()), tail) << c.e1 << " " << c.width;
    EXPECT_EQ(o.err, "STOP Error\n");
  }
}

TEST_F(InitSpectr, FitDescriptionEndingInsideTheModelBlock) {
  voxa::Spectr s;
  const CallOutcome o = build(s, 0, "XAS", 2, "model 1 a\n");
  ASSERT_TRUE(o.ended);
  EXPECT_EQ(o.status, 2);
  EXPECT_NE(o.err.find("block"), std::string::npos) << o.err;
}

}  // namespace
}  // namespace voxa_test
