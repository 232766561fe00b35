// Ctrl-C (SIGINT) or the end of a job (SIGTERM) while the model program runs
// stops a fit at once: the interrupt line, exit status 130, the best result
// written before left whole in "inp_lo", and no model program left running.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "e2e/small_fit.hpp"
#include "support/workdir.hpp"

namespace {

using voxa_test::Sandbox;
namespace fs = std::filesystem;

pid_t read_pid(const fs::path& p) {
  const std::string s = voxa_test::slurp(p);
  return s.empty() ? 0 : pid_t(std::stol(s));
}

// The model program: the stand-in for the first `good_runs` runs, then one
// that records its process ids and sleeps.
void sleeping_model(Sandbox& s, int good_runs) {
  voxa_test::script(
      s.bin() / "kelvor",
      voxa_test::counted_model_start(good_runs) +
          "echo $$ > model.pid\n"
          "sh -c 'echo $$ > sleep.pid.tmp; mv sleep.pid.tmp sleep.pid; exec sleep 60'\n"
          "echo finished > model.finished\n");
}

class InterruptDuringModel : public ::testing::TestWithParam<int> {};

TEST_P(InterruptDuringModel, StopsAtOnceAndKeepsTheBestResult) {
  const int signo = GetParam();
  for (int good_runs : {1, 4}) {
    Sandbox s("interrupt_" + std::to_string(signo) + "_" + std::to_string(good_runs));
    voxa_test::spit(s / "input_voxa", voxa_test::kFit);
    voxa_test::spit(s / "exp.dat", voxa_test::measured());
    voxa_test::spit(s / "t.inp", voxa_test::kTemplate);
    sleeping_model(s, good_runs);

    std::string log_before;
    bool sent = false;
    const voxa_test::Outcome o = s.run(60, [&](pid_t voxa) {
      if (sent || !fs::exists(s / "sleep.pid")) return;
      log_before = voxa_test::slurp(s / "inp_lo");
      ::kill(voxa, signo);
      sent = true;
    });
    ASSERT_TRUE(sent) << o.out << o.err;
    ASSERT_FALSE(o.timed_out);
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.exit_status, 130) << o.err;
    EXPECT_LT(o.seconds, 20.0);
    const std::string tail = "Interrupted: best result so far is in inp_lo\n";
    ASSERT_GE(o.out.size(), tail.size());
    EXPECT_EQ(o.out.substr(o.out.size() - tail.size()), tail);

    // the log of the reference evaluation (and of any better point after
    // it) is there, whole, and unchanged by the interrupt
    EXPECT_FALSE(log_before.empty());
    EXPECT_EQ(voxa_test::slurp(s / "inp_lo"), log_before);
    EXPECT_EQ(voxa_test::lines_of(log_before).size(), 9u) << log_before;
    EXPECT_FALSE(fs::exists(s / ".inp_lo.tmp"));

    // the sleeping model program and its shell are gone, and never finished
    const pid_t model = read_pid(s / "model.pid"), sleeper = read_pid(s / "sleep.pid");
    for (int i = 0;
         i < 1000 && (voxa_test::process_alive(model) || voxa_test::process_alive(sleeper)); ++i) {
      ::usleep(10'000);
    }
    EXPECT_FALSE(voxa_test::process_alive(model));
    EXPECT_FALSE(voxa_test::process_alive(sleeper));
    EXPECT_FALSE(fs::exists(s / "model.finished"));
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptDuringModel, ::testing::Values(SIGINT, SIGTERM, SIGQUIT),
                         [](const ::testing::TestParamInfo<int>& i) {
                           return std::string(sigabbrev_np(i.param));
                         });

// A model program that ignores the interrupt is ended all the same, with
// every program it started, once the grace period is over.
TEST(InterruptModel, IgnoringTheSignalsDoesNotOutliveVoxa) {
  Sandbox s("interrupt_ignoring_model");
  voxa_test::spit(s / "input_voxa", voxa_test::kFit);
  voxa_test::spit(s / "exp.dat", voxa_test::measured());
  voxa_test::spit(s / "t.inp", voxa_test::kTemplate);
  voxa_test::script(s.bin() / "kelvor",
                    "trap '' INT TERM HUP\n"
                    "echo $$ > model.pid\n"
                    "sh -c 'echo $$ > sleep.pid.tmp; mv sleep.pid.tmp sleep.pid; exec sleep 60'\n"
                    "echo finished > model.finished\n");
  bool sent = false;
  const voxa_test::Outcome o = s.run(60, [&](pid_t voxa) {
    if (sent || !fs::exists(s / "sleep.pid")) return;
    ::kill(voxa, SIGTERM);
    sent = true;
  });
  ASSERT_TRUE(sent) << o.out << o.err;
  EXPECT_EQ(o.exit_status, 130) << o.err;
  EXPECT_LT(o.seconds, 20.0);
  const pid_t model = read_pid(s / "model.pid"), sleeper = read_pid(s / "sleep.pid");
  for (int i = 0;
       i < 1000 && (voxa_test::process_alive(model) || voxa_test::process_alive(sleeper)); ++i) {
    ::usleep(10'000);
  }
  EXPECT_FALSE(voxa_test::process_alive(model));
  EXPECT_FALSE(voxa_test::process_alive(sleeper));
  if (voxa_test::process_alive(sleeper)) ::kill(sleeper, SIGKILL);
  if (voxa_test::process_alive(model)) ::kill(model, SIGKILL);
}

// An interrupt before this run has written its best result says so, and
// leaves the log of an earlier run as it was.
TEST(InterruptModel, BeforeTheFirstResultSaysNoneWasWritten) {
  Sandbox s("interrupt_before_result");
  voxa_test::spit(s / "input_voxa", voxa_test::kFit);
  voxa_test::spit(s / "exp.dat", voxa_test::measured());
  voxa_test::spit(s / "t.inp", voxa_test::kTemplate);
  voxa_test::spit(s / "inp_lo", "# an earlier run's log\n");
  sleeping_model(s, 0);
  bool sent = false;
  const voxa_test::Outcome o = s.run(60, [&](pid_t voxa) {
    if (sent || !fs::exists(s / "sleep.pid")) return;
    ::kill(voxa, SIGINT);
    sent = true;
  });
  ASSERT_TRUE(sent) << o.out << o.err;
  EXPECT_EQ(o.exit_status, 130) << o.err;
  const std::string tail = "\nInterrupted: no result written yet\n";
  ASSERT_GE(o.out.size(), tail.size());
  EXPECT_EQ(o.out.substr(o.out.size() - tail.size()), tail);
  EXPECT_EQ(voxa_test::slurp(s / "inp_lo"), "# an earlier run's log\n");
}

}  // namespace
