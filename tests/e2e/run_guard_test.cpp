// Guards of a whole run against what happens around it: a second run started
// in the same fit directory stops before it touches anything, and a model
// program that never ends is ended after the time that --model-timeout gives.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "e2e/small_fit.hpp"
#include "support/workdir.hpp"

namespace {

using voxa_test::Sandbox;
namespace fs = std::filesystem;

const std::string kBanner =
    "VOXA_kelvor gn_straight version 231010_XQ ZJ\n\n"
    "utility to fit kelvor parameters to exp spectra\n\n";

// The end of a run whose model program outlived --model-timeout 1: soon,
// with the time limit's error and its stop.
void expect_stop_for_the_time_limit(const voxa_test::Outcome& o) {
  ASSERT_FALSE(o.timed_out);
  EXPECT_LT(o.seconds, 30.0);
  const std::string tail = "Error model program did not finish within 1 s\n";
  ASSERT_GE(o.out.size(), tail.size()) << o.out;
  EXPECT_EQ(o.out.substr(o.out.size() - tail.size()), tail);
  EXPECT_EQ(o.err, "STOP Error\n");
}

void small_fit(const Sandbox& s) {
  voxa_test::spit(s / "input_voxa", voxa_test::kFit);
  voxa_test::spit(s / "exp.dat", voxa_test::measured());
  voxa_test::spit(s / "t.inp", voxa_test::kTemplate);
}

// The model program: the stand-in for the first `good_runs` runs, then one
// that says so and sleeps (its shell and the sleep are one process group).
void sleeping_model(const Sandbox& s, int good_runs) {
  voxa_test::script(
      s.bin() / "kelvor",
      voxa_test::counted_model_start(good_runs) +
          "sh -c 'echo $$ > sleep.pid.tmp; mv sleep.pid.tmp sleep.pid; exec sleep 60'\n"
          "echo finished > model.finished\n");
}

pid_t read_pid(const fs::path& p) {
  const std::string t = voxa_test::slurp(p);
  return t.empty() ? 0 : pid_t(std::stol(t));
}

// A voxa run in the background in the sandbox's fit directory, its output
// thrown away (the first of two runs).
pid_t start_in_background(const Sandbox& s) {
  return voxa_test::start_program(s.work(), s.bin().string() + ":", "/dev/null", "/dev/null", {});
}

bool wait_for_file(const fs::path& p, double seconds) {
  for (int i = 0; i < int(seconds * 100) && !fs::exists(p); ++i) ::usleep(10'000);
  return fs::exists(p);
}

// Files of the first run, by name and content, and the second run's
// clearing commands and model input must leave them all alone.
std::map<std::string, std::string> files_of(const Sandbox& s) {
  std::map<std::string, std::string> m;
  for (const auto& e : fs::directory_iterator(s.work())) {
    if (e.is_regular_file()) m[e.path().filename().string()] = voxa_test::slurp(e.path());
  }
  return m;
}

TEST(DirectoryLock, SecondRunStopsBeforeTouchingAnythingAndAKilledRunLeavesNoLock) {
  Sandbox s("directory_lock");
  small_fit(s);
  sleeping_model(s, 2);
  voxa_test::spit(s / "s_1111kept", "an archive of the first run\n");

  const pid_t first = start_in_background(s);
  ASSERT_TRUE(wait_for_file(s / "sleep.pid", 60))
      << "the first run never reached its third model run";
  const auto before = files_of(s);

  const voxa_test::Outcome second = s.run(60);
  EXPECT_EQ(second.out, kBanner + "Error another voxa run is working in this directory\n");
  EXPECT_EQ(second.err, "STOP Error-file\n");
  EXPECT_EQ(files_of(s), before);

  // a run killed outright leaves the directory free for the next, and the
  // model program it started is ended by the keeper a moment later
  ::kill(-first, SIGKILL);
  int status = 0;
  ::waitpid(first, &status, 0);
  const pid_t sleeper = read_pid(s / "sleep.pid");
  for (int i = 0; i < 1000 && voxa_test::process_alive(sleeper); ++i) ::usleep(10'000);
  EXPECT_FALSE(voxa_test::process_alive(sleeper));
  fs::remove(s / ".model_runs");
  voxa_test::script(s.bin() / "kelvor", "exec '" VOXA_STANDINS "/kelvor'\n");
  const voxa_test::Outcome third = s.run(120);
  EXPECT_EQ(third.exit_status, 0) << third.err;
  EXPECT_EQ(third.err, "STOP all done\n");
  EXPECT_FALSE(fs::exists(s / "s_1111kept"));  // its clearing commands ran
  ::kill(sleeper, SIGKILL);
}

TEST(DirectoryLock, HeldByAnotherProgramToo) {
  Sandbox s("directory_lock_held");
  small_fit(s);
  voxa_test::spit(s / "t_kept", "x\n");
  const int fd = ::open(s.work().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  const auto before = files_of(s);
  const voxa_test::Outcome o = s.run(60);
  ::close(fd);
  EXPECT_EQ(o.out, kBanner + "Error another voxa run is working in this directory\n");
  EXPECT_EQ(o.err, "STOP Error-file\n");
  EXPECT_EQ(files_of(s), before);
}

TEST(ModelTimeout, EndsAModelRunThatNeverFinishesAndKeepsTheBestResult) {
  Sandbox s("model_timeout");
  small_fit(s);
  sleeping_model(s, 3);
  std::string log_before;
  const voxa_test::Outcome o = s.run(60,
                                     [&](pid_t) {
                                       if (log_before.empty() && fs::exists(s / "sleep.pid"))
                                         log_before = voxa_test::slurp(s / "inp_lo");
                                     },
                                     {"--model-timeout", "1"});
  expect_stop_for_the_time_limit(o);

  // the best result so far is kept whole
  EXPECT_FALSE(log_before.empty());
  EXPECT_EQ(voxa_test::slurp(s / "inp_lo"), log_before);

  // the model program and all it started are gone, unfinished
  const pid_t sleeper = read_pid(s / "sleep.pid");
  for (int i = 0; i < 1000 && voxa_test::process_alive(sleeper); ++i) ::usleep(10'000);
  EXPECT_FALSE(voxa_test::process_alive(sleeper));
  EXPECT_FALSE(fs::exists(s / "model.finished"));
}

// With concurrent model runs the limit ends a run as in place: the whole
// process group of the model program, also a program that ignores SIGTERM
// after the shell that started it has died of it; and when the fit stops,
// the runs started ahead of need go the same way. No process of the fit
// is left.
std::string quoted(const std::string& path) {
  std::string q = "'";
  q.append(path).append("'");
  return q;
}

TEST(ModelTimeout, UnderJobsEndsEveryProgramOfTheRunAndLeavesNone) {
  Sandbox s("model_timeout_jobs");
  small_fit(s);
  // The runs are counted outside the work folders, where the model runs
  // with --jobs; the first three are the stand-in's.
  const std::string runs = quoted((s / "runs").string());
  const std::string pids = quoted((s / "pids").string());
  std::string model = "echo run >> " + runs + "\n";
  model += "if [ $(wc -l < " + runs + ") -le 3 ]; then exec '" VOXA_STANDINS "/kelvor'; fi\n";
  model += "echo $$ >> " + pids + "\n";
  model += "sh -c \"trap '' TERM; echo \\$\\$ >> " + pids + "; exec sleep 60\"\n";
  voxa_test::script(s.bin() / "kelvor", model);
  const voxa_test::Outcome o = s.run(60, nullptr, {"--jobs", "2", "--model-timeout", "1"});
  expect_stop_for_the_time_limit(o);

  std::vector<pid_t> started;
  for (const std::string& l : voxa_test::lines_of(voxa_test::slurp(s / "pids"))) {
    started.push_back(pid_t(std::stol(l)));
  }
  // the shells and the programs that ignore SIGTERM, of one run at least
  ASSERT_GE(started.size(), 2u);
  // (a process killed a moment ago may take that moment to go)
  auto any_alive = [&] {
    for (const pid_t pid : started) {
      if (voxa_test::process_alive(pid)) return true;
    }
    return false;
  };
  for (int i = 0; i < 1000 && any_alive(); ++i) ::usleep(10'000);
  for (const pid_t pid : started) EXPECT_FALSE(voxa_test::process_alive(pid)) << pid;
  EXPECT_FALSE(fs::exists(s / ".voxa_model_runs"));
}

// With a limit that no model run reaches, a fit is the same, byte for byte.
TEST(ModelTimeout, ALimitNotReachedChangesNothing) {
  Sandbox plain("model_timeout_plain"), limited("model_timeout_limited");
  small_fit(plain);
  small_fit(limited);
  const voxa_test::Outcome a = plain.run(120);
  const voxa_test::Outcome b = limited.run(120, nullptr, {"--model-timeout", "600"});
  EXPECT_EQ(a.exit_status, 0) << a.err;
  EXPECT_EQ(a.out, b.out);
  EXPECT_EQ(a.err, b.err);
  EXPECT_EQ(files_of(plain), files_of(limited));
}

}  // namespace
