// Concurrent model runs (--jobs N) end to end on the real binary: the same
// fit with 1 and with 4 jobs gives the same standard output, standard error
// and files, however it ends, and leaves no work folder behind; an
// interrupt stops every running model program at once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "e2e/small_fit.hpp"
#include "model/model_pool.hpp"
#include "support/workdir.hpp"

namespace {

namespace fs = std::filesystem;
using voxa_test::Sandbox;

// Every file under the directory (hidden ones and folders included) with
// its bytes; a link shows as its target.
std::map<std::string, std::string> files_of(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
       ++it) {
    const std::string name = fs::relative(it->path(), dir).string();
    if (it->is_symlink()) {
      files[name] = "-> " + fs::read_symlink(it->path()).string();
    } else if (it->is_directory()) {
      files[name] = "(folder)";
    } else {
      files[name] = voxa_test::slurp(it->path());
    }
  }
  return files;
}

void copy_example(Sandbox& s, const char* example) {
  const fs::path from = fs::path(VOXA_SOURCE_DIR) / "examples" / example;
  for (const auto& e : fs::directory_iterator(from)) {
    if (e.is_regular_file()) fs::copy_file(e.path(), s / e.path().filename().string());
  }
}

// A measured spectrum of 41 points from `e0` in steps of 0.5.
std::string measured_from(double e0) {
  std::string s;
  char buf[64];
  for (int k = 0; k < 41; ++k) {
    const double e = e0 + 0.5 * k, x = e - 705.3, y = e - 708.2;
    std::snprintf(buf, sizeof buf, "%.3f %.6f %.6f\n", e, 0.1 + 1 / (1 + x * x) + 0.4 / (1 + y * y),
                  0.2 + 0.8 / (1 + x * x));
    s += buf;
  }
  return s;
}

// Three spectra: the second on the mesh of the first reuses both its
// results; the third, on a mesh of its own, runs its template anew. The
// width is scanned first. The model program lists a further file of the
// fit directory in its log, and refuses the second template in reporting
// evaluations once H2 has left its start value (no result, a message on
// standard error): first at the end of the first cycle, after the
// reference evaluation has shown its reuse.
void several_spectra(Sandbox& s) {
  voxa_test::spit(s / "input_voxa",
                  "spectrum 2  0.0  0.0  XASR  exp1.dat\n"
                  "model  1.0  a.inp\n"
                  "model  0.5  b.inp\n"
                  "spectrum 2  0.0  0.0  XASL  exp1.dat\n"
                  "model  1.0  a.inp\n"
                  "model  0.5  b.inp\n"
                  "spectrum 2  0.0  0.0  XASR  exp2.dat\n"
                  "model  1.0  b.inp\n"
                  "variable W1  -5     0.5  0.1  3.0  4.0\n"
                  "variable H2   0.5   0.2  0.1  1.0  1.2\n"
                  "constant E1   705.0\n"
                  "constant H1   1.0\n"
                  "constant W2   1.0\n");
  voxa_test::spit(s / "a.inp", "# main line\npeak $E1  $H1  $W1 \n");
  voxa_test::spit(s / "b.inp", "# second line\npeak 708.0  $H2  $W2 \nbackground 0.05\n");
  voxa_test::spit(s / "exp1.dat", measured_from(695.0));
  voxa_test::spit(s / "exp2.dat", measured_from(696.0));
  voxa_test::spit(s / "extra.txt", "a further file of the fit directory\n");
  voxa_test::script(
      s.bin() / "kelvor",
      "cat extra.txt\n"
      "if grep -q GSanalyze INPUT && grep -q 'model b.inp' INPUT && ! grep -q '   0\\.500' INPUT\n"
      "then echo 'kelvor: b.inp refused' >&2; exit 1; fi\n"
      "exec '" VOXA_STANDINS "/kelvor'\n");
}

struct Fit {
  const char* name;
  std::function<void(Sandbox&)> setup;
};

// Runs the fit with each argument list in a sandbox of its own and expects
// the same outcome, output and files from all, and no work folder.
void expect_same_runs(const Fit& fit, const std::vector<std::vector<std::string>>& arg_lists) {
  std::vector<voxa_test::Outcome> outcomes;
  std::vector<std::map<std::string, std::string>> files;
  for (std::size_t k = 0; k < arg_lists.size(); ++k) {
    Sandbox s(std::string("jobs_") + fit.name + "_" + std::to_string(k));
    fit.setup(s);
    outcomes.push_back(s.run(900, nullptr, arg_lists[k]));
    files.push_back(files_of(s.work()));
    EXPECT_FALSE(fs::exists(s / voxa::kRunFolder)) << fit.name << " run " << k;
    // nor any work folder beside the fit directory
    for (const auto& e : fs::directory_iterator(s.root())) {
      EXPECT_EQ(e.path().filename().string().find(".voxa_run_"), std::string::npos)
          << fit.name << " run " << k << ": " << e.path();
    }
  }
  for (std::size_t k = 1; k < outcomes.size(); ++k) {
    SCOPED_TRACE(std::string(fit.name) + ", run " + std::to_string(k));
    EXPECT_FALSE(outcomes[k].timed_out);
    EXPECT_EQ(outcomes[k].exit_status, outcomes[0].exit_status);
    EXPECT_EQ(outcomes[k].out, outcomes[0].out);
    EXPECT_EQ(outcomes[k].err, outcomes[0].err);
    EXPECT_EQ(files[k].size(), files[0].size());
    for (const auto& [name, bytes] : files[0]) {
      const auto it = files[k].find(name);
      if (it == files[k].end()) {
        ADD_FAILURE() << "missing " << name;
      } else {
        EXPECT_TRUE(it->second == bytes) << name << " differs";
      }
    }
  }
}

const std::vector<std::vector<std::string>> kOneAndFour = {{"--jobs", "1"}, {"--jobs", "4"}};
const std::vector<std::vector<std::string>> kOneAndThree = {{"--jobs", "1"}, {"--jobs", "3"}};

// A model program that relies on the world it sees in place: it writes its
// input to a scratch file that the fit directory holds already and reads it
// back, adds an include from a folder beside the fit directory when it finds
// one ("../shared"), leaves a side file with a note of its run, and tries
// the terminal (as a program asking for a password does) without waiting
// for it.
void worldly_model(Sandbox& s) {
  several_spectra(s);
  voxa_test::spit(s / "scratch.txt", "left by an earlier run\n");
  fs::create_directories(s.root() / "shared");
  voxa_test::spit(s.root() / "shared" / "extra.inc", "background 0.02\n");
  voxa_test::script(
      s.bin() / "kelvor",
      "cat INPUT > scratch.txt\n"
      "if [ -f ../shared/extra.inc ]; then cat ../shared/extra.inc >> scratch.txt; fi\n"
      "cat scratch.txt > INPUT\n"
      "echo \"run with $(wc -l < INPUT) lines\" > model_notes.txt\n"
      "(: < /dev/tty) 2> /dev/null\n"
      "exec '" VOXA_STANDINS "/kelvor'\n");
}

// The model sees in a work folder what it sees in place, and leaves the
// same files: every run's output and files are those of the sequential run.
TEST(Jobs, TheModelSeesTheWorldItSeesInPlace) {
  expect_same_runs({"worldly", worldly_model}, kOneAndThree);
  // the include was read and the side file left, so that the comparison
  // covered them
  Sandbox s("jobs_worldly_check");
  worldly_model(s);
  const voxa_test::Outcome o = s.run(900, nullptr, {"-j", "3"});
  EXPECT_EQ(o.exit_status, 0) << o.err;
  EXPECT_NE(voxa_test::slurp(s / "scratch.txt").find("background 0.02"), std::string::npos);
  EXPECT_NE(voxa_test::slurp(s / "model_notes.txt").find("run with"), std::string::npos);
}

// A model that writes into a large file of the fit directory, which a work
// folder can only link: the fit stops with a run-time error naming it and
// advising one job, never a silent difference.
TEST(Jobs, AWriteThroughALinkStopsTheFit) {
  Sandbox s("jobs_write_through");
  several_spectra(s);
  voxa_test::spit(s / "big_scratch.txt", std::string(200000, 'x'));
  voxa_test::script(s.bin() / "kelvor",
                    "cat INPUT > big_scratch.txt\n"
                    "exec '" VOXA_STANDINS "/kelvor'\n");
  const voxa_test::Outcome o = s.run(900, nullptr, {"-j", "3"});
  EXPECT_EQ(o.exit_status, 2) << o.err;
  EXPECT_NE(o.err.find("voxa: run-time error: big_scratch.txt: "), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("--jobs 1"), std::string::npos) << o.err;
}

TEST(Jobs, TheSameFitGivesTheSameOutputAndFiles) {
  const Fit fits[] = {
      {"demo", [](Sandbox& s) { copy_example(s, "demo"); }},
      {"constant", [](Sandbox& s) { copy_example(s, "constant"); }},
      {"several", several_spectra},
  };
  for (const Fit& fit : fits) expect_same_runs(fit, kOneAndFour);

  // the several-spectra fit did reuse results, refuse a run and read the
  // further file, so that the comparison above covered all of it
  Sandbox s("jobs_several_check");
  several_spectra(s);
  const voxa_test::Outcome o = s.run(900, nullptr, {"-j", "4"});
  EXPECT_NE(o.out.find("cp t_1111a.inp"), std::string::npos) << o.out;
  EXPECT_NE(o.err.find("kelvor: b.inp refused"), std::string::npos) << o.err;
  EXPECT_NE(voxa_test::slurp(s / "u_1311b.inp").find("a further file"), std::string::npos);
}

// Ends other than "all done": an error stop in the first evaluation (a
// symbol that no entry declares), a run-time error while model runs are
// under way (the best-result log cannot be replaced), each with a work
// folder left by a killed run beforehand.
TEST(Jobs, EveryEndRemovesTheWorkFolder) {
  auto leftover = [](Sandbox& s) {
    fs::create_directories(s / voxa::kRunFolder / "3");
    voxa_test::spit(s / voxa::kRunFolder / "3" / "INPUT", "left by a killed run\n");
    voxa_test::spit(s / voxa::kRunFolder / "3.err", "");
  };
  const Fit ends[] = {
      {"error_stop",
       [&](Sandbox& s) {
         several_spectra(s);
         voxa_test::spit(s / "b.inp", "peak 708.0  $H2  $NONE\n");
         leftover(s);
       }},
      {"runtime_error",
       [&](Sandbox& s) {
         several_spectra(s);
         fs::create_directories(s / "inp_lo" / "in_the_way");
         leftover(s);
       }},
  };
  for (const Fit& end : ends) expect_same_runs(end, kOneAndFour);
}

TEST(Jobs, BadJobCountIsRefused) {
  for (const char* n : {"0", "-2", "x", "3x", "", "99999999999"}) {
    Sandbox s("jobs_bad");
    copy_example(s, "constant");
    const voxa_test::Outcome o = s.run(60, nullptr, {"--jobs", n});
    EXPECT_EQ(o.exit_status, 2) << n;
    EXPECT_EQ(o.out, "") << n;
    EXPECT_EQ(voxa_test::lines_of(o.err).size(), 1u) << n << ": " << o.err;
    EXPECT_FALSE(fs::exists(s / "INPUT")) << n;
  }
}

// Model programs: the stand-in for the first `real_runs` runs, then ones that record
// their process ids (and those of the programs they start) and sleep.
void sleeping_models(Sandbox& s, int real_runs) {
  const std::string root = s.root().string();
  // clang-format off
  voxa_test::script(s.bin() / "kelvor",
              "echo run >> '" + root + "/runs'\n"
              "if [ $(wc -l < '" + root + "/runs') -le " + std::to_string(real_runs) + " ]; then exec '" VOXA_STANDINS "/kelvor'; fi\n"
              "echo $$ >> '" + root + "/pids'\n"
              "sh -c 'echo $$ >> \"" + root + "/pids\"; exec sleep 60'\n"
              "echo finished >> '" + root + "/finished'\n");
  // clang-format on
}

// A fit of two templates, so that the runs of one evaluation are needed
// together and start at once, with the models of sleeping_models after the
// first evaluation's runs.
void two_template_fit_with_sleeping_models(Sandbox& s) {
  voxa_test::spit(s / "input_voxa",
                  "spectrum 2  0.0  0.0  XASR  exp.dat\n"
                  "model  1.0  t.inp\n"
                  "model  0.5  t2.inp\n"
                  "variable W1   1.5  0.5  0.1  3.0  4.0\n"
                  "constant E1   705.0\n"
                  "constant H1   1.0\n");
  voxa_test::spit(s / "exp.dat", voxa_test::measured());
  voxa_test::spit(s / "t.inp", voxa_test::kTemplate);
  voxa_test::spit(s / "t2.inp", "# second line\npeak 708.0  0.5  1.0 \n");
  sleeping_models(s, 4);
}

std::vector<pid_t> pids_in(const fs::path& p) {
  std::vector<pid_t> pids;
  for (const std::string& l : voxa_test::lines_of(voxa_test::slurp(p)))
    pids.push_back(pid_t(std::stol(l)));
  return pids;
}

TEST(Jobs, AnInterruptEndsEveryModelProgram) {
  for (const int signo : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signo);
    Sandbox s("jobs_interrupt_" + std::to_string(signo));
    // two templates: the runs of one evaluation are needed together and
    // start at once, however busy the machine is
    two_template_fit_with_sleeping_models(s);

    std::string log_before;
    bool sent = false;
    const voxa_test::Outcome o = s.run(60,
                                       [&](pid_t voxa) {
                                         // several model programs sleeping at once
                                         if (sent || pids_in(s.root() / "pids").size() < 4) return;
                                         log_before = voxa_test::slurp(s / "inp_lo");
                                         ::kill(voxa, signo);
                                         sent = true;
                                       },
                                       {"--jobs", "4"});
    ASSERT_TRUE(sent) << o.out << o.err;
    EXPECT_EQ(o.exit_status, 130) << o.err;
    const std::string tail = "Interrupted: best result so far is in inp_lo\n";
    ASSERT_GE(o.out.size(), tail.size());
    EXPECT_EQ(o.out.substr(o.out.size() - tail.size()), tail);
    EXPECT_FALSE(log_before.empty());
    EXPECT_EQ(voxa_test::slurp(s / "inp_lo"), log_before);
    EXPECT_FALSE(fs::exists(s / voxa::kRunFolder));

    // every model program and every program it started is gone at once,
    // and none ran to its end
    const std::vector<pid_t> pids = pids_in(s.root() / "pids");
    EXPECT_GE(pids.size(), 4u);
    for (const pid_t pid : pids) EXPECT_FALSE(voxa_test::process_alive(pid)) << pid;
    EXPECT_FALSE(fs::exists(s.root() / "finished"));
  }
}

}  // namespace

namespace {

// Voxa killed outright (SIGKILL) while model programs run, in place or
// pooled: the keeper ends every one of them and every program they
// started, within the grace period and a moment.
TEST(Jobs, AKilledVoxaLeavesNoModelProgram) {
  for (const char* jobs : {"1", "3"}) {
    SCOPED_TRACE(jobs);
    Sandbox s(std::string("jobs_sigkill_") + jobs);
    two_template_fit_with_sleeping_models(s);
    const std::size_t running = jobs[0] == '1' ? 1 : 4;
    bool sent = false;
    const voxa_test::Outcome o = s.run(60,
                                       [&](pid_t voxa) {
                                         if (sent || pids_in(s.root() / "pids").size() < running)
                                           return;
                                         ::kill(voxa, SIGKILL);
                                         sent = true;
                                       },
                                       {"--jobs", jobs});
    ASSERT_TRUE(sent) << o.out << o.err;
    const std::vector<pid_t> pids = pids_in(s.root() / "pids");
    EXPECT_GE(pids.size(), running);
    auto any_alive = [&] {
      for (const pid_t pid : pids) {
        if (voxa_test::process_alive(pid)) return true;
      }
      return false;
    };
    for (int i = 0; i < 1000 && any_alive(); ++i) ::usleep(10'000);
    for (const pid_t pid : pids) EXPECT_FALSE(voxa_test::process_alive(pid)) << pid;
    EXPECT_FALSE(fs::exists(s.root() / "finished"));
  }
}

}  // namespace

namespace {

// Logs in the fit directory never stop a fit with several jobs: voxa's own
// standard output and error sent there (`voxa -j 4 > voxa.out 2>
// voxa.err`), growing past 1 MiB with what the model program says on
// standard error, and a log that another program keeps open and appends
// to. The fit gives what it gives with one job, but for that other log.
TEST(Jobs, LogsInTheFitDirectoryNeverStopTheFit) {
  std::vector<std::map<std::string, std::string>> runs;
  for (const char* jobs : {"1", "4"}) {
    SCOPED_TRACE(jobs);
    Sandbox s(std::string("jobs_logs_") + jobs);
    several_spectra(s);
    // some 9 KiB on standard error every run, in lines of a few hundred bytes
    voxa_test::script(s.bin() / "kelvor",
                      "line=$(printf '%0400d' 0)\n"
                      "for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22; do\n"
                      "  echo \"kelvor says $i $line\" >&2\n"
                      "done\n"
                      "exec '" VOXA_STANDINS "/kelvor'\n");
    voxa_test::spit(s / "fitlog.txt", std::string(100000, '-') + "\n");
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      const int fd = ::open((s / "fitlog.txt").c_str(), O_WRONLY | O_APPEND);
      for (;;) {
        if (::write(fd, "another program's line\n", 23) < 0) ::_exit(1);
        ::usleep(2000);
      }
    }
    const voxa_test::Outcome o = voxa_test::run_program(
        s.work(), s.bin().string() + ":", s / "voxa.out", s / "voxa.err", {"--jobs", jobs}, 900);
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    EXPECT_EQ(o.exit_status, 0) << o.err.substr(o.err.size() -
                                                std::min<std::size_t>(o.err.size(), 400));
    EXPECT_GT(o.err.size(), std::size_t(1) << 20);
    EXPECT_GT(fs::file_size(s / "fitlog.txt"), 100001U);
    runs.push_back(files_of(s.work()));
    runs.back().erase("fitlog.txt");
  }
  EXPECT_TRUE(runs[0] == runs[1]);
  for (const auto& [name, bytes] : runs[0]) {
    EXPECT_TRUE(runs[1].count(name) != 0 && runs[1][name] == bytes) << name << " differs";
  }
}

}  // namespace
