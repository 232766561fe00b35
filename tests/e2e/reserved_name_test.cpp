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
    fit.replace(fit.find("exp.dat"), 7, c.measured);
    fit.replace(fit.find("t.inp"), 5, c.tmpl);
    voxa_test::spit(s / "input_voxa", fit);
    voxa_test::spit(s / c.measured, voxa_test::measured());
    voxa_test::spit(s / c.tmpl, voxa_test::kTemplate);
    voxa_test::spit(s / "s_1111t.inp", "an archive of an earlier run\n");
    const auto before = voxa_test::snapshot(s.work());

    const Outcome o = s.run(60);
    EXPECT_EQ(o.exit_status, 1) << c.reported;
    EXPECT_EQ(o.out, std::string("VOXA_kelvor gn_straight version 231010_XQ ZJ\n\n"
                                 "utility to fit kelvor parameters to exp spectra\n\n"
                                 "Error reserved file name ") +
                         c.reported + "\n")
        << c.reported;
    EXPECT_EQ(o.err, "STOP Error-file\n") << c.reported;
    EXPECT_EQ(voxa_test::snapshot(s.work()), before) << c.reported;
  }
}

}  // namespace
