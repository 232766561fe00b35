// The rule for runs ahead of need and the load sensing it reads, through
// the machine's seam: a made machine, or the system's files laid out in a
// folder of the test's, never this machine's own load.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "model/guess_rule.hpp"
#include "model/machine.hpp"
#include "support/workdir.hpp"

namespace {

using namespace voxa_test;

// A machine whose processors are free or not, on which every model run
// used `share` of the time it could have had a processor.
class MadeMachine final : public voxa::Machine {
 public:
  MadeMachine(bool idle, double share) : idle_(idle), share_(share) {}
  bool processor_idle() override { return idle_; }
  voxa::ProcessorUse use_of(const voxa::Child&, double seconds) override {
    return {share_ * seconds, seconds};
  }

 private:
  bool idle_;
  double share_;
};

TEST(GuessRule, AGuessStartsWhereAProcessorIsFreeOrTheModelHardlyUsesOne) {
  const struct {
    const char* what;
    bool idle;
    double share;  // of a processor that the ended runs used
    int runs;      // runs that ended by themselves
    int guesses;   // guesses made
    int paid;      // of them, taken
    int gate;      // -1: none, else what it says
    bool allowed;
  } cases[] = {
      {"a free processor", true, 0.9, 0, 0, 0, -1, true},
      {"no free processor", false, 0.9, 0, 0, 0, -1, false},
      {"the gate opens on a busy machine", false, 0.9, 0, 0, 0, 1, true},
      {"the gate stays shut on a free machine", true, 0.9, 0, 0, 0, 0, false},
      {"a model that waits, on a busy machine", false, 0.02, 3, 0, 0, -1, true},
      {"two runs are too few to judge the model by", false, 0.02, 2, 0, 0, -1, false},
      {"a model that computes, on a busy machine", false, 0.9, 3, 0, 0, -1, false},
      {"guesses that seldom pay stop", true, 0.02, 3, 8, 1, -1, false},
      {"guesses that pay a quarter of the time go on", true, 0.9, 0, 8, 2, -1, true},
      {"seven guesses are too few to judge them by", true, 0.9, 0, 7, 0, -1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    voxa::GuessRule rule(std::make_unique<MadeMachine>(c.idle, c.share));
    if (c.gate >= 0) rule.set_gate([open = c.gate == 1] { return open; });
    const voxa::Child run;
    for (int k = 0; k < c.runs; ++k) rule.ended(run, 0.2);
    for (int k = 0; k < c.guesses; ++k) rule.guessed();
    for (int k = 0; k < c.paid; ++k) rule.paid();
    EXPECT_EQ(rule.allows(), c.allowed);
  }
}

// The system's files of processor load, laid out in a folder of the test.
class Sensing : public WorkDir {
 protected:
  void loadavg(const std::string& text) { write("loadavg", text + "\n"); }
  void waited(long long microseconds) {
    fs::create_directories(dir / "pressure");
    write("pressure/cpu",
          "some avg10=0.00 avg60=0.00 avg300=0.00 total=" + std::to_string(microseconds) +
              "\nfull avg10=0.00 avg60=0.00 avg300=0.00 total=0\n");
  }
};

TEST_F(Sensing, AProcessorIsFreeWhenFewerTasksWantOneThanThereAre) {
  const struct {
    const char* loadavg;
    bool idle;
  } cases[] = {
      {"3.50 3.00 2.00 1/120 4242", true},   // voxa alone wants one of the two
      {"0.10 0.10 0.10 2/120 4242", false},  // with voxa, more than two
      {"0.00 0.00 0.00 0/120 4242", false},  // no count: nothing known
      {"garbled", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.loadavg);
    loadavg(c.loadavg);
    EXPECT_EQ(voxa::machine_from(dir.string(), 2)->processor_idle(), c.idle);
  }
}

TEST_F(Sensing, TasksThatWaitedForAProcessorOfLateLeaveNoneFree) {
  loadavg("0.10 0.10 0.10 1/120 4242");
  waited(1'000'000);
  const auto machine = voxa::machine_from(dir.string(), 2);
  EXPECT_TRUE(machine->processor_idle()) << "no wait since the machine was first read";
  ::usleep(50'000);
  // ten seconds of waiting within a few hundredths of one (or even a few
  // seconds, on a slow machine): far above the share that is let pass
  waited(11'000'000);
  EXPECT_FALSE(machine->processor_idle());
}

TEST_F(Sensing, ARunCouldHaveHadOnlyItsShareOfABusyMachine) {
  const struct {
    const char* loadavg;
    double could_have;
  } cases[] = {
      {"1.00 1.00 1.00 1/120 4242", 2.0},
      {"8.00 1.00 1.00 1/120 4242", 0.5},  // four times more work than processors
  };
  const voxa::Child run;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.loadavg);
    loadavg(c.loadavg);
    const voxa::ProcessorUse use = voxa::machine_from(dir.string(), 2)->use_of(run, 2.0);
    EXPECT_DOUBLE_EQ(use.could_have, c.could_have);
    EXPECT_DOUBLE_EQ(use.used, 0.0);
  }
}

}  // namespace
