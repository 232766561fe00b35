// `voxa --check` agrees with the run: every slip of the check's table is
// given to both, in fresh folders of the same contents. A check that finds
// an error goes with a run that stops on its input, at the latest at its
// first evaluation; a check without an error goes with a run that gets past
// its first evaluation (the run is then ended by an interrupt).
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "e2e/slips.hpp"
#include "support/workdir.hpp"

namespace {

namespace fs = std::filesystem;
using voxa_test::Outcome;
using voxa_test::Sandbox;
using namespace voxa_test::slips;

class CheckAgreesWithTheRun : public ::testing::TestWithParam<Case> {};

TEST_P(CheckAgreesWithTheRun, AnErrorIsAStopAndNoErrorIsNone) {
  const Case& c = GetParam();
  Sandbox checked(std::string("agree_check_") + c.name), run(std::string("agree_run_") + c.name);
  for (const Sandbox* s : {&checked, &run}) {
    Fit fit;
    prepare(*s, fit);
    c.spoil(fit);
    if (!fit.lines.empty()) write_description(fit);
  }

  const Outcome check = voxa_test::run_with_args(checked.work(), {"--check"});
  ASSERT_FALSE(check.timed_out);
  bool error = false;
  for (const std::string& p : places(check.out)) error = error || p.ends_with("error");
  EXPECT_EQ(check.exit_status, error ? 1 : 0) << check.out;

  // The first evaluation has ended once the best-result log is written; the
  // run is interrupted then, since what follows no longer reads its input.
  bool interrupted = false;
  const Outcome o = run.run(120, [&](pid_t pid) {
    if (!interrupted && fs::exists(run / "inp_lo")) {
      interrupted = true;
      ::kill(-pid, SIGINT);
    }
  });
  ASSERT_FALSE(o.timed_out) << c.name;
  const std::string seen = check.out + "--- run:\n" + o.out + o.err;
  if (error) {
    EXPECT_FALSE(interrupted) << seen;
    EXPECT_EQ(o.exit_status, c.run_status) << seen;
  } else {
    // on to the end, or interrupted after the first evaluation
    EXPECT_TRUE(o.exit_status == 0 || (interrupted && o.exit_status == 130)) << seen;
  }
}

INSTANTIATE_TEST_SUITE_P(Slips, CheckAgreesWithTheRun, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           return std::string(i.param.name);
                         });

}  // namespace
