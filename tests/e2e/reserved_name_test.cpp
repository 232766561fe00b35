// A measured file or template under a name that a run deletes or overwrites
// stops the run before anything is deleted.
#include <gtest/gtest.h>

#include <string>

#include "e2e/small_fit.hpp"
#include "support/workdir.hpp"

namespace {

namespace fs = std::filesystem;
using voxa_test::Outcome;
using voxa_test::Sandbox;

TEST(ReservedName, StopsBeforeTheClearingCommands) {
  // One name in each row is reserved, and reported repeats it: the first three rows put it on the
  // measured file, the last four on the template.
  const struct {
    const char* measured;
    const char* tmpl;
    const char* reported;
  } cases[] = {
      {"s_xas.dat", "t.inp", "s_xas.dat"}, {"spectrum_xmcd.dat", "t.inp", "spectrum_xmcd.dat"},
      {"pspect", "t.inp", "pspect"},       {"exp.dat", "INPUT", "INPUT"},
      {"exp.dat", "p150", "p150"},         {"exp.dat", "gn_trace", "gn_trace"},
      {"exp.dat", "u_model", "u_model"},
  };
  for (const auto& c : cases) {
    Sandbox s(std::string("reserved_") + c.reported);
    std::string fit = voxa_test::kFit;
    // 7 and 5 are the lengths of exp.dat and t.inp. Only the first occurrence of each is replaced,
    // and replace throws if kFit does not hold the name.
    fit.replace(fit.find("exp.dat"), 7, c.measured);
    fit.replace(fit.find("t.inp"), 5, c.tmpl);
    voxa_test::spit(s / "input_voxa", fit);
    voxa_test::spit(s / c.measured, voxa_test::measured());
    voxa_test::spit(s / c.tmpl, voxa_test::kTemplate);
    // Bait for the clearing commands: had they run, this archive would be gone and the two
    // snapshots would differ.
    voxa_test::spit(s / "s_1111t.inp", "an archive of an earlier run\n");
    const auto before = voxa_test::snapshot(s.work());

    const Outcome o = s.run(60);
    EXPECT_EQ(o.exit_status, 1) << c.reported;
    // The whole output is compared, so an extra line between the banner and the error fails the
    // test too.
    EXPECT_EQ(o.out, std::string("VOXA_kelvor gn_straight version 231010_XQ ZJ\n\n"
                                 "utility to fit kelvor parameters to exp spectra\n\n"
                                 "Error reserved file name ") +
                         c.reported + "\n")
        << c.reported;
    EXPECT_EQ(o.err, "STOP Error-file\n") << c.reported;
    EXPECT_EQ(voxa_test::snapshot(s.work()), before) << c.reported;
  }
}

// The file of the fitted weights is claimed only where a weights entry
// makes a run write it.
TEST(ReservedName, InpWeightsWhereTheWeightsAreFitted) {
  Sandbox s("reserved_inp_weights");
  std::string fit = voxa_test::kFit;
  fit.replace(fit.find("exp.dat"), 7, "inp_weights");
  voxa_test::spit(s / "inp_weights", voxa_test::measured());
  voxa_test::spit(s / "t.inp", voxa_test::kTemplate);
  voxa_test::spit(s / "input_voxa", fit);
  // Without a weights entry only the absence of the message is tested; the exit status is left
  // open.
  const Outcome plain = voxa_test::run_with_args(s.work(), {"--check"});
  EXPECT_EQ(plain.out.find("reserved file name"), std::string::npos) << plain.out;

  // The entry goes in front of the first variable. The measured file keeps its name, so the
  // weights entry alone makes that name reserved.
  fit.insert(fit.find("variable"), "weights free\n");
  voxa_test::spit(s / "input_voxa", fit);
  voxa_test::spit(s / "s_1111t.inp", "an archive of an earlier run\n");
  const auto before = voxa_test::snapshot(s.work());
  const Outcome o = s.run(60);
  EXPECT_EQ(o.exit_status, 1);
  EXPECT_NE(o.out.find("\nError reserved file name inp_weights\n"), std::string::npos) << o.out;
  EXPECT_EQ(voxa_test::snapshot(s.work()), before);
  const Outcome k = voxa_test::run_with_args(s.work(), {"--check"});
  EXPECT_EQ(k.exit_status, 1);
  EXPECT_NE(k.out.find("input_voxa:1: error: reserved file name"), std::string::npos) << k.out;
}

}  // namespace
