// voxa --method lm end to end on the real binary: its rounds are its own,
// so --jobs 1 and --jobs 4 give the same output and files; a fit killed
// outright and run again with the same store ends as a run never killed;
// it ends at least as low as the simplex on the same fit, with far fewer
// model runs, and leaves the files a simplex fit leaves.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/workdir.hpp"

namespace {

namespace fs = std::filesystem;
using voxa_test::Outcome;
using voxa_test::Sandbox;

// One spectrum of two lines, three free variables (one of them starting in
// its soft zone). The model program notes each run in "count" beside the
// fit directory as it starts.
void two_lines(Sandbox& s) {
  voxa_test::spit(s / "input_voxa",
                  "spectrum 2  0.0  0.0  XASR  exp.dat\n"
                  "model  1.0  t.inp\n"
                  "model  0.5  b.inp\n"
                  "variable W1   2.7   0.5  0.1  2.5  4.0\n"
                  "variable H2   0.3   0.2  0.1  1.0  1.2\n"
                  "variable E1   704.6  703.5  703.0  707.0  708.0\n"
                  "constant H1   1.0\n"
                  "constant W2   1.0\n");
  voxa_test::spit(s / "t.inp", "# one line\npeak $E1  $H1  $W1 \n");
  voxa_test::spit(s / "b.inp", "# second line\npeak 708.0  $H2  $W2 \nbackground 0.05\n");
  std::string measured;
  char buf[64];
  for (int k = 0; k < 41; ++k) {
    const double e = 695.0 + 0.5 * k, x = e - 705.3, y = e - 708.2;
    std::snprintf(buf, sizeof buf, "%.3f %.6f\n", e,
                  (0.1 + 1 / (1 + x * x) + 0.4 / (1 + y * y)) * (1 + 0.01 * std::sin(7.3 * k)));
    measured += buf;
  }
  voxa_test::spit(s / "exp.dat", measured);
  voxa_test::script(s.bin() / "kelvor", "echo run >> '" + (s.root() / "count").string() +
                                            "'\n"
                                            "exec '" VOXA_STANDINS "/kelvor'\n");
}

int take_runs(const Sandbox& s) {
  const int n = int(voxa_test::lines_of(voxa_test::slurp(s.root() / "count")).size());
  fs::remove(s.root() / "count");
  return n;
}

struct Result {
  Outcome o;
  std::map<std::string, std::string> files;
};

Result run(const Sandbox& s, const std::vector<std::string>& args,
           const std::function<void(pid_t)>& tick = nullptr) {
  Result r;
  r.o = s.run(600, tick, args);
  for (const auto& e : fs::directory_iterator(s.work())) {
    r.files[e.path().filename().string()] =
        e.is_directory() ? "(folder)" : voxa_test::slurp(e.path());
  }
  return r;
}

void expect_same(const Result& got, const Result& want) {
  EXPECT_FALSE(got.o.timed_out);
  EXPECT_EQ(got.o.exit_status, want.o.exit_status);
  EXPECT_EQ(got.o.out, want.o.out);
  EXPECT_EQ(got.o.err, want.o.err);
  EXPECT_EQ(got.files.size(), want.files.size());
  for (const auto& [name, bytes] : want.files) {
    const auto it = got.files.find(name);
    EXPECT_TRUE(it != got.files.end() && it->second == bytes) << name << " differs or is missing";
  }
}

// The value in the first line of the best-result log.
double logged_value(const Result& r) {
  const std::string& log = r.files.at("inp_lo");
  return std::stod(log.substr(log.find('=') + 1));
}

TEST(LmMethod, EndsAtLeastAsLowAsTheSimplexWithFewerRunsAndTheSameFiles) {
  Sandbox simplex("lm_vs_simplex_s"), lm("lm_vs_simplex_lm");
  two_lines(simplex);
  two_lines(lm);
  const Result s = run(simplex, {});
  const int simplex_runs = take_runs(simplex);
  const Result l = run(lm, {"--method", "lm"});
  const int lm_runs = take_runs(lm);
  ASSERT_EQ(s.o.exit_status, 0) << s.o.err;
  ASSERT_EQ(l.o.exit_status, 0) << l.o.err;
  EXPECT_LE(logged_value(l), logged_value(s));
  EXPECT_LE(2 * lm_runs, simplex_runs);
  for (const auto& [name, bytes] : s.files) EXPECT_TRUE(l.files.count(name)) << name;
  EXPECT_NE(l.o.out.find("\nlm start"), std::string::npos);
  EXPECT_NE(l.o.out.find("\nafun=  2"), std::string::npos);
  // the run ends listing the log, as a simplex fit does
  const std::string& log = l.files.at("inp_lo");
  EXPECT_EQ(l.o.out.substr(l.o.out.size() - log.size()), log);
}

TEST(LmMethod, TheSameForEveryNumberOfJobs) {
  Sandbox one("lm_jobs_1"), four("lm_jobs_4");
  two_lines(one);
  two_lines(four);
  const Result want = run(one, {"--method", "lm"});
  ASSERT_EQ(want.o.exit_status, 0) << want.o.err;
  expect_same(run(four, {"--method", "lm", "--jobs", "4"}), want);
}

// Killed with SIGKILL when about half of its model runs are made, the fit
// is run again with the same store: its output and files are those of a
// run never killed.
TEST(LmMethod, ARerunAfterSigkillWithTheStoreIsTheRunNeverKilled) {
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(std::string("jobs ") + jobs);
    Sandbox whole(std::string("lm_whole_") + jobs), s(std::string("lm_resume_") + jobs);
    two_lines(whole);
    two_lines(s);
    const Result want = run(
        whole, {"--method", "lm", "--jobs", jobs, "--store", (whole.root() / "store").string()});
    const int all = take_runs(whole);
    ASSERT_EQ(want.o.exit_status, 0) << want.o.err;
    ASSERT_GT(all, 20);
    const std::vector<std::string> args = {"--method", "lm",      "--jobs",
                                           jobs,       "--store", (s.root() / "store").string()};
    bool killed = false;
    const Result cut = run(s, args, [&](pid_t voxa) {
      const auto started = voxa_test::lines_of(voxa_test::slurp(s.root() / "count")).size();
      if (!killed && int(started) >= all / 2) {
        ::kill(voxa, SIGKILL);
        killed = true;
      }
    });
    ASSERT_TRUE(killed);
    EXPECT_EQ(cut.o.signal, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int before = take_runs(s);
    expect_same(run(s, args), want);
    EXPECT_LT(take_runs(s), all - before / 2);
  }
}

// A model program that leaves no result for one width in five (those
// whose last decimal is 3 or 7): difference points and candidates that
// fail are stepped around, and the fit goes on to its end.
TEST(LmMethod, ModelRunsThatFailAreSteppedAround) {
  Sandbox s("lm_failing");
  two_lines(s);
  voxa_test::script(s.bin() / "kelvor",
                    "w=$(awk '$1 == \"peak\" && $2 > 700 { print $4 }' INPUT)\n"
                    "case $w in *7|*3) echo \"$w\" >> '" +
                        (s.root() / "refused").string() +
                        "'; exit 3;; esac\n"
                        "exec '" VOXA_STANDINS "/kelvor'\n");
  const Result r = run(s, {"--method", "lm", "--jobs", "2"});
  ASSERT_EQ(r.o.exit_status, 0) << r.o.err;
  EXPECT_NE(r.o.err.find("STOP all done"), std::string::npos);
  EXPECT_LT(logged_value(r), 0.1);
  EXPECT_FALSE(voxa_test::slurp(s.root() / "refused").empty());
}

}  // namespace
