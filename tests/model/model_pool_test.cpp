// The pool of concurrent model runs on its own, with small shell scripts as
// the model program: results kept by the bytes of their input and handed
// back as the run in place would leave them, the limit on runs at once,
// work ahead of need, and the end of every run and of the work folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "model/model_pool.hpp"
#include "support/workdir.hpp"

namespace {

using namespace voxa_test;
using voxa::ModelPool;

// A fit directory with a model program named kelvor first on PATH; what the
// scripts record goes to `rec`, outside the fit directory's files.
class Pool : public WorkDir {
 protected:
  void SetUp() override {
    WorkDir::SetUp();
    rec_ = fs::current_path().string() + ".rec";
    fs::remove_all(rec_);
    fs::create_directories(rec_ + "/bin");
    fs::create_directories(rec_ + "/live");
    path_first({rec_ + "/bin"});
  }
  void TearDown() override {
    fs::remove_all(rec_);
    WorkDir::TearDown();
  }
  void model(const std::string& body) {
    const fs::path p = rec_ + "/bin/kelvor";
    spit(p, "#!/bin/sh\nexport REC='" + rec_ + "'\n" + body);
    fs::permissions(p, fs::perms::owner_all);
  }
  std::vector<std::string> recorded(const std::string& name) {
    return lines_of(slurp(rec_ + "/" + name));
  }
  std::vector<pid_t> pids() {
    std::vector<pid_t> v;
    for (const auto& l : recorded("pids")) v.push_back(pid_t(std::stol(l)));
    return v;
  }
  std::string rec_;
};

// Work folders of this fit directory beside it.
std::vector<std::string> work_folders() {
  std::vector<std::string> found;
  const std::string prefix = "." + fs::current_path().filename().string() + ".voxa_run_";
  for (const auto& e : fs::directory_iterator(fs::current_path().parent_path())) {
    const std::string name = e.path().filename().string();
    if (name.compare(0, prefix.size(), prefix) == 0) found.push_back(name);
  }
  return found;
}

// Each result is handed over by moving what the run made (its results and
// a side file) into the fit directory, and nothing the run made stays in
// its folder (which keeps only copies of the fit directory's files for the
// next run): an input needed again runs the model again, as in place.
TEST_F(Pool, AResultIsHandedBackAsTheRunInPlaceLeavesItAndNothingOfItStays) {
  model(
      "echo run >> \"$REC/runs\"\n"
      "cat INPUT; cat further.txt\n"
      "echo \"said on stderr: $(head -n 1 INPUT)\" >&2\n"
      "echo \"notes on $(head -n 1 INPUT)\" > notes.txt\n"
      "printf 'line 1\\nno line end' > spect_out\n");
  spit("further.txt", "a further file of the fit directory\n");
  spit("INPUT", "the fit directory's own INPUT\n");
  ModelPool pool(4, 0);
  const struct {
    std::string input;
    std::size_t runs;
  } fetches[] = {{"input A\n", 1}, {"input B\n", 2}, {"input A\n", 3}};
  for (const auto& f : fetches) {
    SCOPED_TRACE(f.input);
    ::testing::internal::CaptureStderr();
    pool.fetch(f.input);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "said on stderr: " + f.input);
    EXPECT_EQ(slurp("log_kelvor"), f.input + "a further file of the fit directory\n");
    EXPECT_EQ(slurp("spect_out"), "line 1\nno line end");
    EXPECT_EQ(slurp("notes.txt"), "notes on " + f.input);
    EXPECT_EQ(recorded("runs").size(), f.runs);
    const std::vector<std::string> folders = work_folders();
    ASSERT_LE(folders.size(), 1U);
    for (const std::string& folder : folders) {
      for (const auto& e : fs::directory_iterator(fs::current_path().parent_path() / folder)) {
        const std::string name = e.path().filename().string();
        EXPECT_TRUE(name == "INPUT" || name == "further.txt" || name == voxa::WorkFolders::kOwn)
            << name;
        EXPECT_FALSE(e.is_symlink()) << name;
      }
    }
  }
  EXPECT_EQ(slurp("INPUT"), "the fit directory's own INPUT\n");
  pool.shut_down(0);
  const voxa::RunnerCounts c = pool.counts();
  EXPECT_EQ(c.started, 3);
  EXPECT_EQ(c.used, 3);
  EXPECT_EQ(c.reused, 0);
  EXPECT_EQ(c.wasted, 0);
  EXPECT_TRUE(work_folders().empty());
}

// A folder that serves again shows the fit directory's files as they are
// now: a file changed since (to the same size) and a file removed since.
TEST_F(Pool, AFolderServingAgainSeesTheFilesAsTheyAreNow) {
  model("cat further.txt > spect_out; LC_ALL=C ls >> spect_out\n");
  spit("further.txt", "first\n");
  spit("gone.txt", "soon gone\n");
  ::usleep(300'000);  // files that have not changed for a while
  ModelPool pool(2, 0);
  pool.fetch("input A\n");
  EXPECT_EQ(slurp("spect_out"), "first\nINPUT\nfurther.txt\ngone.txt\nlog_kelvor\nspect_out\n");
  spit("further.txt", "other\n");
  fs::remove("gone.txt");
  pool.fetch("input B\n");
  EXPECT_EQ(slurp("spect_out"), "other\nINPUT\nfurther.txt\nlog_kelvor\nspect_out\n");
}

TEST_F(Pool, AtMostNRunAtOnceAndCertainRunsStartTogether) {
  model(
      "touch \"$REC/live/$$\"; ls \"$REC/live\" | wc -l >> \"$REC/peaks\"\n"
      "sleep 0.3; ls \"$REC/live\" | wc -l >> \"$REC/peaks\"; rm \"$REC/live/$$\"\n"
      "cp INPUT spect_out\n");
  ModelPool pool(2, 0);
  std::vector<std::vector<std::string>> groups;
  for (int k = 0; k < 5; ++k) groups.push_back({"point " + std::to_string(k) + "\n"});
  pool.hint(groups, groups.size());
  // two start together, whether or not the machine lets them overlap
  EXPECT_EQ(pool.counts().started, 2);
  for (const auto& g : groups) {
    pool.fetch(g[0]);
    EXPECT_EQ(slurp("spect_out"), g[0]);
  }
  std::vector<int> peaks;
  for (const auto& l : recorded("peaks")) peaks.push_back(std::stoi(l));
  ASSERT_EQ(peaks.size(), 10u);
  EXPECT_LE(*std::max_element(peaks.begin(), peaks.end()), 2);
}

// The points that will be needed (certain) start at once; an alternative
// starts only whole, in its turn, in places that would otherwise be idle;
// a needed run that finds no free place takes that of the alternative least
// likely to be needed; a hint that no longer names a running alternative
// ends it, and it counts as wasted.
TEST_F(Pool, NeededRunsGoFirstAndAlternativesFillIdlePlaces) {
  // the needed runs end first; the others run until they are ended
  model(
      "echo \"$$ $(head -n 1 INPUT)\" >> \"$REC/started\"\n"
      "case $(head -n 1 INPUT) in E*|C*) sleep 600 ;; *) sleep 0.3 ;; esac; touch spect_out\n");
  ModelPool pool(4, 0);
  pool.set_guess_gate([] { return true; });  // a machine with processors to spare
  auto pid_of = [&](const std::string& name) {
    for (const std::string& l : recorded("started")) {
      if (l.substr(l.find(' ') + 1) == name) return pid_t(std::stol(l));
    }
    return pid_t(0);
  };
  auto wait_started = [&](std::size_t n) {
    for (int i = 0; i < 6000 && recorded("started").size() < n; ++i) ::usleep(10'000);
  };
  pool.hint({{"R1\n", "R2\n"}, {"C1\n", "C2\n", "C3\n"}, {"E1\n"}}, 1);
  // R1 R2 run; C needs three places and only two are free, so neither C
  // nor E after it starts
  EXPECT_EQ(pool.counts().started, 2);
  pool.hint({{"R1\n", "R2\n"}, {"E1\n"}, {"C1\n", "C2\n", "C3\n"}}, 1);
  EXPECT_EQ(pool.counts().started, 3);  // E1 fits
  pool.fetch("R1\n");
  pool.fetch("R2\n");
  // the places of R1 and R2 are idle: C starts whole
  EXPECT_EQ(pool.counts().started, 6);
  wait_started(6);
  // S1 and S2 find every place taken: two runs of C, the least likely, go
  pool.hint({{"S1\n", "S2\n"}, {"E1\n"}, {"C1\n", "C2\n", "C3\n"}}, 1);
  EXPECT_EQ(pool.counts().started, 8);
  wait_started(8);
  ASSERT_EQ(recorded("started").size(), 8u);
  auto c_alive = [&] {
    int n = 0;
    for (const char* c : {"C1", "C2", "C3"}) n += process_alive(pid_of(c)) ? 1 : 0;
    return n;
  };
  for (int i = 0; i < 1000 && c_alive() > 1; ++i) ::usleep(10'000);
  EXPECT_EQ(c_alive(), 1);
  EXPECT_TRUE(process_alive(pid_of("E1")));
  pool.fetch("S1\n");
  pool.fetch("S2\n");
  const pid_t e1 = pid_of("E1");
  pool.hint({{"T1\n"}}, 1);  // E1 and C are not wanted any more
  for (int i = 0; i < 1000 && process_alive(e1); ++i) ::usleep(10'000);
  EXPECT_FALSE(process_alive(e1));
  pool.fetch("T1\n");
  pool.shut_down(0);
  EXPECT_EQ(pool.counts().started, 9);
  EXPECT_EQ(pool.counts().used, 5);
  EXPECT_EQ(pool.counts().wasted, 4);
  std::vector<std::string> started;
  for (const std::string& l : recorded("started")) started.push_back(l.substr(l.find(' ') + 1));
  std::sort(started.begin(), started.end());
  EXPECT_EQ(started,
            (std::vector<std::string>{"C1", "C2", "C3", "E1", "R1", "R2", "S1", "S2", "T1"}));
}

// A machine with no processor to spare, on which every model run used
// `share` of the time it could have had a processor.
class BusyMachine final : public voxa::Machine {
 public:
  explicit BusyMachine(double share) : share_(share) {}
  bool processor_idle() override { return false; }
  voxa::ProcessorUse use_of(const voxa::Child&, double) override { return {share_ * 0.2, 0.2}; }

 private:
  double share_;
};

// On a machine with no processor to spare, a guess starts only once the
// runs so far show a model program that hardly uses one (one that waits for
// a disk, a network or another machine).
TEST_F(Pool, OnABusyMachineOnlyAModelThatHardlyUsesAProcessorGuesses) {
  const struct {
    const char* kind;
    double share;
    bool guesses;
  } cases[] = {
      {"waits", 0.02, true},
      {"computes", 0.9, false},
  };
  model("cp INPUT spect_out\n");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    ModelPool pool(2, 0);
    pool.set_machine(std::make_unique<BusyMachine>(c.share));
    pool.fetch("A\n");
    pool.fetch("B\n");
    pool.hint({{"C\n"}, {"G\n"}}, 1);
    EXPECT_EQ(pool.counts().started, 3) << "two runs show too little to judge the model by";
    pool.fetch("C\n");
    pool.hint({{"D\n"}, {"G\n"}}, 1);
    EXPECT_EQ(pool.counts().started, c.guesses ? 5 : 4);
    pool.fetch("D\n");
    pool.shut_down(0);
  }
}

// With a store, a result it holds is handed back as the run would have
// left it without a model run; every run that left a result file is added. While every
// needed result came from the store (a refit), a guess it does not hold is
// not made; once one is missing, guesses run again.
TEST_F(Pool, WithAStoreGuessesWaitForTheFirstMissingResult) {
  model(
      "echo \"$(head -n 1 INPUT)\" >> \"$REC/runs\"\n"
      "echo \"said on stderr: $(head -n 1 INPUT)\" >&2\n"
      "if [ \"$(head -n 1 INPUT)\" = F ]; then exit 0; fi\n"  // a run that failed
      "cp INPUT spect_out\n");
  std::string error;
  const auto store = voxa::StoredResults::open(rec_ + "/store", error);
  ASSERT_TRUE(store) << error;
  {
    ModelPool first(3, 0, store);
    for (const char* input : {"A\n", "B\n"}) {
      ::testing::internal::CaptureStderr();
      first.fetch(input);
      ::testing::internal::GetCapturedStderr();
    }
    first.shut_down(0);
  }
  ModelPool pool(3, 0, store);
  pool.set_guess_gate([] { return true; });
  pool.hint({{"A\n"}, {"G1\n"}, {"G2\n"}}, 1);
  ::testing::internal::CaptureStderr();
  pool.fetch("A\n");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "said on stderr: A\n");
  EXPECT_EQ(slurp("spect_out"), "A\n");
  EXPECT_EQ(pool.counts().started, 0);
  EXPECT_EQ(pool.counts().stored, 1);

  ::testing::internal::CaptureStderr();
  pool.fetch("C\n");  // not held: from here the guesses run
  pool.fetch("F\n");  // a run without a result file is not added
  pool.fetch("F\n");
  pool.hint({{"B\n"}, {"G1\n"}}, 1);
  EXPECT_EQ(pool.counts().started, 4);  // C, F twice, and G1 ahead of need
  pool.fetch("B\n");
  pool.await("G1\n");
  ::testing::internal::GetCapturedStderr();
  pool.shut_down(0);
  EXPECT_EQ(pool.counts().stored, 2);
  EXPECT_EQ(recorded("runs"), (std::vector<std::string>{"A", "B", "C", "F", "F", "G1"}));
}

// A model program that ignores SIGTERM and has started a program of its
// own: the end of the pool ends both, by SIGKILL to the process group after
// the grace period, and removes the work folder.
TEST_F(Pool, TheEndEndsEveryModelProgramAndRemovesTheFolder) {
  model(
      "trap '' TERM\n"
      "echo $$ >> \"$REC/pids\"\n"
      "sh -c 'echo $$ >> \"$REC/pids\"; exec sleep 60'\n");
  ModelPool pool(3, 0);
  pool.hint({{"a\n"}, {"b\n"}, {"c\n"}}, 3);
  for (int i = 0; i < 500 && pids().size() < 6; ++i) ::usleep(10'000);
  ASSERT_EQ(pids().size(), 6u);
  pool.shut_down(0);
  for (const pid_t pid : pids()) EXPECT_FALSE(process_alive(pid)) << pid;
  EXPECT_TRUE(work_folders().empty());
  EXPECT_EQ(pool.counts().wasted, 3);
}

// Only folders that voxa marked as its own are removed: a folder of such a
// name that is not marked stays, and the runs' folders pass its name over.
TEST_F(Pool, AFolderLeftByAKilledRunIsRemovedAtTheStart) {
  model("cat INPUT > spect_out\n");
  // one of an earlier version inside the fit directory, one beside it
  fs::create_directories(std::string(voxa::kRunFolder) + "/7");
  spit(std::string(voxa::kRunFolder) + "/7/INPUT", "old\n");
  const std::string prefix = "." + fs::current_path().filename().string() + ".voxa_run_";
  const fs::path parent = fs::current_path().parent_path();
  fs::create_directories(parent / (prefix + "7") / voxa::WorkFolders::kOwn);
  spit(parent / (prefix + "7") / "INPUT", "old\n");
  for (const char* name : {"1", "2_notes"}) {
    fs::create_directories(parent / (prefix + name));
    spit(parent / (prefix + name) / "mine.txt", "the user's\n");
  }
  ModelPool pool(2, 0);
  EXPECT_FALSE(fs::exists(voxa::kRunFolder));
  EXPECT_EQ(work_folders().size(), 2U);
  pool.fetch("input A\n");
  EXPECT_EQ(slurp("spect_out"), "input A\n");
  pool.shut_down(0);
  for (const char* name : {"1", "2_notes"}) {
    EXPECT_EQ(slurp(parent / (prefix + name) / "mine.txt"), "the user's\n") << name;
    fs::remove_all(parent / (prefix + name));
  }
  EXPECT_TRUE(work_folders().empty());
}

}  // namespace
