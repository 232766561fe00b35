// Model runs on a real Slurm: a one-node cluster on this machine
// (scripts/local-slurm.sh), the shipped wrapper and job scripts of
// examples/cluster/, the stand-in model program. A fit run from the "login
// node" with a job per model run, a fit inside an allocation with a step
// per model run, and a job array of fits each end as the sequential run
// in place does, byte for byte; and however voxa ends a run, its job or
// step is gone from the queue a few seconds later, its CPU given back.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "support/workdir.hpp"

namespace {

namespace fs = std::filesystem;
using voxa_test::Outcome;
using voxa_test::Sandbox;
using voxa_test::slurp;
using voxa_test::snapshot;
using voxa_test::spit;

const fs::path kSource = VOXA_SOURCE_DIR;
const fs::path kExamples = kSource / "examples" / "cluster";
const std::string kStandinModel = VOXA_STANDINS "/kelvor";

// What a shell command printed on standard output (standard error joined
// to it), and its exit status.
struct Shell {
  int status = -1;
  std::string out;
};

Shell shell(const std::string& command) {
  Shell r;
  FILE* p = ::popen(("{ " + command + "\n} 2>&1").c_str(), "r");
  if (p == nullptr) return r;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  const int st = ::pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

std::string in_quotes(const fs::path& p) {
  std::string q(1, '\'');
  q.append(p.string()).push_back('\'');
  return q;
}

// One spectrum, two templates, the width free: a fit of about fifty model
// runs, several of them at once and some ahead of need under --jobs 4.
void two_template_fit(const fs::path& dir, const char* start = "1.5") {
  std::string fit =
      "spectrum 2  0.0  0.0  XASR  exp.dat\n"
      "model  1.0  t.inp\n"
      "model  0.5  u.inp\n"
      "variable W1   1.5  0.5  0.1  3.0  4.0\n"
      "constant E1   705.0\n"
      "constant H1   1.0\n";
  fit.replace(fit.find("1.5"), 3, start);
  spit(dir / "input_voxa", fit);
  spit(dir / "t.inp", "# one line\npeak $E1  $H1  $W1 \n");
  spit(dir / "u.inp", "# second line\npeak 708.0  0.4  $W1 \n");
  std::string measured;
  char buf[64];
  for (int k = 0; k < 41; ++k) {
    const double e = 695.0 + 0.5 * k, x = e - 705.0, y = e - 708.0;
    std::snprintf(buf, sizeof buf, "%.3f %.6f\n", e, 0.1 + 1 / (1 + x * x) + 0.2 / (1 + y * y));
    measured += buf;
  }
  spit(dir / "exp.dat", measured);
}

// The fit run in place, one model run after another, as the reference.
Outcome sequential(const std::string& name, const char* start = "1.5") {
  Sandbox s(name);
  two_template_fit(s.work(), start);
  Outcome o = s.run(300);
  EXPECT_EQ(o.exit_status, 0) << o.err;
  return o;
}

// Each test gets a cluster of its own: started in SetUp, stopped (every job
// cancelled, the daemons ended, its folder removed) in TearDown. Its folder
// and ports are this test program's own, so that a cluster left by a
// killed test or running elsewhere on the machine is not in the way.
class Cluster : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) {
      GTEST_SKIP() << "the local Slurm needs root (slurmd runs as root): run the suite as root "
                      "to test model runs through Slurm";
    }
    const char* const daemons =
        "PATH=\"$PATH:/usr/sbin:/sbin\"; command -v slurmctld && command -v munged";
    const bool installed = shell(daemons).status == 0;
    if (!installed && shell("command -v apt-get").status != 0) {
      GTEST_SKIP() << "no Slurm here (slurmctld, munged) and no apt-get to install slurm-wlm and "
                      "munge: the cluster tests cannot run on this machine";
    }
    const fs::path dir = fs::temp_directory_path() / ("voxa_slurm_" + std::to_string(::getpid()));
    ::setenv("LOCAL_SLURM_DIR", dir.c_str(), 1);
    ::setenv("LOCAL_SLURM_PORT", std::to_string(17000 + 2 * (::getpid() % 2000)).c_str(), 1);
    ::setenv("SLURM_CONF", (dir / "slurm.conf").c_str(), 1);
    script_ = kSource / "scripts" / "local-slurm.sh";
    up_ = true;  // stopped in any case: a start that failed half-way may leave daemons
    const Shell started = shell(in_quotes(script_) + " start");
    ASSERT_EQ(started.status, 0) << started.out << slurp(dir / "log" / "slurmctld.log")
                                 << slurp(dir / "log" / "slurmd.log");
  }

  void TearDown() override {
    if (up_) {
      const Shell stopped = shell(in_quotes(script_) + " stop");
      EXPECT_EQ(stopped.status, 0) << stopped.out;
    }
    ::unsetenv("SLURM_CONF");
  }

  // The jobs and steps in the queue, one a line (empty when there are none).
  static std::string queue() {
    return shell("squeue -h -o '%i %j %T'; squeue -h -s -o '%i %j'").out;
  }

  // A job or step that has ended (its program over, or cancelled by srun)
  // stays in the queue, COMPLETING, until slurmd has cleaned up after it:
  // ended what is left of its processes (SIGKILL after KillWait, 5 s) and
  // reported it complete. That takes a moment on a quiet machine and
  // seconds on a busy one; a job that outlived its run would stay longer:
  // the model programs that a run's end must cut short sleep 60 s.
  static constexpr double kCleanUpSeconds = 20;

  // Waits until slurmd has cleaned up after the jobs that ended (at most
  // kCleanUpSeconds) and returns what is left in the queue.
  static std::string queue_after_clean_up() {
    const double seconds = kCleanUpSeconds;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::string left = queue();
    while (!left.empty() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      left = queue();
    }
    return left;
  }

  // Waits until a job of the queue is running (its model program started).
  static bool job_running(double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
      if (shell("squeue -h -t R -o %i").out.size() > 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // The state and exit code of a job, e.g. "COMPLETED 0:0".
  static std::string job_end(const std::string& id) {
    return shell("scontrol show job " + id +
                 " | sed -n 's/.*JobState=\\([A-Z]*\\).*/\\1/p; s/.*ExitCode=\\([0-9:]*\\).*/\\1/p'"
                 " | paste -sd ' '")
        .out;
  }

  // Waits for a job (an array: all its tasks) to leave the queue.
  static bool job_gone(const std::string& id, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
      if (shell("squeue -h -j " + id).out.empty()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
  }

  // A sandbox whose `kelvor` is the shipped wrapper, running `model`.
  static void use_wrapper(const Sandbox& s) {
    fs::create_symlink(kExamples / "kelvor", s.bin() / "kelvor");
  }

  // The environment of a fit through the wrapper: voxa, the wrapper, then
  // the stand-ins on PATH, and the model program that srun is to run.
  static std::string env_for(const Sandbox& s, const std::string& model) {
    return "PATH=" + in_quotes(fs::path(VOXA_BIN).parent_path()) + ":" + in_quotes(s.bin()) + ":" +
           in_quotes(VOXA_STANDINS) + ":\"$PATH\" VOXA_MODEL=" + in_quotes(model) + " ";
  }

  fs::path script_;
  bool up_ = false;
};

// (a) voxa on the login node, a job per model run: the output and files of
// the sequential run in place, and no job left.
TEST_F(Cluster, JobPerRunFromTheLoginNodeMatchesTheSequentialRun) {
  const Outcome alone = sequential("cluster_login_alone");
  Sandbox s("cluster_login");
  two_template_fit(s.work());
  use_wrapper(s);
  const Outcome o = voxa_test::run_program(
      s.work(), s.bin().string() + ":", s.root() / "stdout.txt", s.root() / "stderr.txt",
      {"--jobs", "4"}, 600, nullptr, [] { ::setenv("VOXA_MODEL", kStandinModel.c_str(), 1); });
  ASSERT_FALSE(o.timed_out) << "queue: " << queue();
  EXPECT_EQ(o.exit_status, 0);
  EXPECT_EQ(o.out, alone.out);
  EXPECT_EQ(o.err, alone.err);
  Sandbox ref("cluster_login_ref");
  two_template_fit(ref.work());
  ref.run(300);
  EXPECT_EQ(snapshot(s.work()), snapshot(ref.work()));
  EXPECT_EQ(queue_after_clean_up(), "");
}

// (b) voxa inside an allocation, a step per model run, with salloc and with
// the shipped sbatch script: two CPUs, four runs at once.
TEST_F(Cluster, StepPerRunInsideAnAllocationMatchesTheSequentialRun) {
  const Outcome alone = sequential("cluster_alloc_alone");
  Sandbox ref("cluster_alloc_ref");
  two_template_fit(ref.work());
  ref.run(300);

  Sandbox a("cluster_salloc");
  two_template_fit(a.work());
  use_wrapper(a);
  const Shell salloc = shell("cd " + in_quotes(a.work()) + " && " + env_for(a, kStandinModel) +
                             "salloc -n 2 --quiet voxa --jobs 4 > ../stdout.txt 2> ../stderr.txt"
                             " < /dev/null");
  EXPECT_EQ(salloc.status, 0) << salloc.out;
  EXPECT_EQ(slurp(a.root() / "stdout.txt"), alone.out);
  EXPECT_EQ(slurp(a.root() / "stderr.txt"), alone.err);
  EXPECT_EQ(snapshot(a.work()), snapshot(ref.work()));
  EXPECT_EQ(queue_after_clean_up(), "");

  Sandbox b("cluster_sbatch");
  two_template_fit(b.work());
  use_wrapper(b);
  const Shell sbatch = shell("cd " + in_quotes(b.work()) + " && " + env_for(b, kStandinModel) +
                             "sbatch --parsable --ntasks=2 --output=../slurm.out " +
                             in_quotes(kExamples / "fit.sbatch"));
  ASSERT_EQ(sbatch.status, 0) << sbatch.out;
  const std::string id = voxa_test::lines_of(sbatch.out).at(0);
  ASSERT_TRUE(job_gone(id, 600)) << queue();
  EXPECT_EQ(job_end(id), "COMPLETED 0:0\n") << slurp(b.root() / "slurm.out");
  EXPECT_EQ(slurp(b / "voxa.out"), alone.out);
  EXPECT_EQ(slurp(b / "voxa.err"), alone.err);
  fs::remove(b / "voxa.out");
  fs::remove(b / "voxa.err");
  EXPECT_EQ(snapshot(b.work()), snapshot(ref.work()));
  EXPECT_EQ(queue_after_clean_up(), "");
}

// Many fits as a job array: three fits and one that stops on an error (its
// measured spectrum is missing); the collecting loop gathers the three
// results and names the failed fit, whose array task shows exit code 1.
TEST_F(Cluster, JobArrayOfFitsIsCollected) {
  Sandbox s("cluster_array");
  const fs::path fits = s.root() / "fits";
  const char* const starts[] = {"1.5", "2.5", "0.8"};
  for (int k = 0; k < 3; ++k) {
    fs::create_directories(fits / std::string(1, char('a' + k)));
    two_template_fit(fits / std::string(1, char('a' + k)), starts[k]);
  }
  fs::create_directories(fits / "d");
  two_template_fit(fits / "d");
  fs::remove(fits / "d" / "exp.dat");

  const std::string env = "PATH=" + in_quotes(fs::path(VOXA_BIN).parent_path()) + ":" +
                          in_quotes(VOXA_STANDINS) + ":\"$PATH\" ";
  const Shell sbatch =
      shell("cd " + in_quotes(s.root()) + " && " + env +
            "sbatch --parsable --array=0-3 --cpus-per-task=1 " + in_quotes(kExamples / "fits.sh"));
  ASSERT_EQ(sbatch.status, 0) << sbatch.out;
  const std::string id = voxa_test::lines_of(sbatch.out).at(0);
  ASSERT_TRUE(job_gone(id, 600)) << queue();
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(job_end(id + "_" + std::to_string(k)), "COMPLETED 0:0\n") << k;
  }
  EXPECT_EQ(job_end(id + "_3"), "FAILED 1:0\n");

  const Shell collect =
      shell("cd " + in_quotes(s.root()) + " && " + in_quotes(kExamples / "collect.sh"));
  EXPECT_EQ(collect.status, 1);
  EXPECT_EQ(collect.out, "collect: unfinished: fits/d/ (see fits/d/voxa.err)\n");
  std::string expected;
  for (int k = 0; k < 3; ++k) {
    const std::string dir = std::string("fits/") + char('a' + k) + "/";
    SCOPED_TRACE(dir);
    const Outcome alone = sequential("cluster_array_" + std::to_string(k), starts[k]);
    EXPECT_EQ(slurp(s.root() / dir / "voxa.out"), alone.out);
    EXPECT_EQ(slurp(s.root() / dir / "voxa.err"), alone.err);
    // the values as inp_lo keeps them: its variable and constant lines
    for (const std::string& line : voxa_test::lines_of(slurp(s.root() / dir / "inp_lo")))
      if (line.rfind("variable ", 0) == 0 || line.rfind("constant ", 0) == 0)
        expected += dir + " " + line + "\n";
  }
  EXPECT_NE(expected, "");
  EXPECT_EQ(slurp(s.root() / "results.txt"), expected);
  EXPECT_NE(slurp(fits / "d" / "voxa.err").find("STOP Error"), std::string::npos)
      << slurp(fits / "d" / "voxa.err");
  EXPECT_EQ(queue_after_clean_up(), "");
}

// However a run ends, its job ends with it: runs ended as not needed, a run
// past --model-timeout, Ctrl-C (SIGINT to voxa's process group) and SIGTERM
// while model programs run, with runs in parallel and one at a time.
struct End {
  const char* name;
  int jobs;
  const char* wait;                // what the model program does first
  std::vector<std::string> extra;  // further options
  int signo;                       // sent once a job runs (0: none)
  int exit_status;                 // how voxa ends
};

// The fit in place never tries a width of 3 or more; under --jobs 4 the
// simplex starts such points ahead of need (expansions) in the cluster's
// free places, and none of them is taken. A model run of such a point waits 60 s, leaving a mark
// that shows that the case ended a run at all. (A wrapper that lets such a job run on after its run
// has ended shows here only as a fit twice as long: the job ends with its model program, before the
// fit does. The timeout and Ctrl-C cases catch it.)
// The waiting model is one process (exec sleep): a shell that waits on a
// child sleep dies first on the step's SIGTERM, its orphaned sleep escapes
// the process tracking of this one-node Slurm (linuxproc follows parents),
// and the step stays COMPLETING until the sleep ends of itself.
const char* const kSlowAhead =
    "w=$(awk '/^peak/ { print $NF; exit }' INPUT)\n"
    "if awk \"BEGIN { exit !($w >= 3.0) }\"; then touch \"$MARK\"; exec sleep 60; else sleep 0.3; "
    "fi\n";

// gtest names a case by its name instead of dumping its bytes
void PrintTo(const End& e, std::ostream* os) { *os << e.name; }

class ClusterEnd : public Cluster, public ::testing::WithParamInterface<End> {};

TEST_P(ClusterEnd, LeavesNoJob) {
  const End& e = GetParam();
  Sandbox s(std::string("cluster_end_") + e.name);
  two_template_fit(s.work());
  use_wrapper(s);
  const fs::path model = s.root() / "slow_model";
  const fs::path mark = s.root() / "slow_run_started";
  voxa_test::script(model,
                    "MARK='" + mark.string() + "'\n" + e.wait + "exec '" + kStandinModel + "'\n");
  std::vector<std::string> args{"--jobs", std::to_string(e.jobs)};
  args.insert(args.end(), e.extra.begin(), e.extra.end());
  const std::string model_path = model.string();
  // The runs go to the cluster: runs ahead of need take its free places,
  // whatever the load of this machine.
  const pid_t pid =
      voxa_test::start_program(s.work(), s.bin().string() + ":", s.root() / "stdout.txt",
                               s.root() / "stderr.txt", args, [&] {
                                 ::setenv("VOXA_MODEL", model_path.c_str(), 1);
                                 ::setenv("VOXA_MODEL_ELSEWHERE", "1", 1);
                               });
  if (e.signo != 0) {
    EXPECT_TRUE(job_running(60)) << queue();
    ::kill(-pid, e.signo);
  }
  int status = 0;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(600);
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > until) {
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ADD_FAILURE() << "voxa did not end; queue: " << queue();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == e.exit_status)
      << status << "\n"
      << slurp(s.root() / "stderr.txt");
  EXPECT_EQ(queue_after_clean_up(), "");
  // and nothing of the runs is left in the fit directory
  EXPECT_FALSE(fs::exists(s / ".voxa_model_runs"));
  // A run ahead of need did start, so that the empty queue above shows that
  // ending it ended its job.
  if (e.wait == kSlowAhead) {
    EXPECT_TRUE(fs::exists(mark));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ClusterEnd,
    ::testing::Values(End{"not_needed", 4, kSlowAhead, {}, 0, 0},
                      End{"timeout_jobs2", 2, "exec sleep 60\n", {"--model-timeout", "2"}, 0, 1},
                      End{"timeout_in_place", 1, "exec sleep 60\n", {"--model-timeout", "2"}, 0, 1},
                      End{"sigint_jobs2", 2, "exec sleep 60\n", {}, SIGINT, 130},
                      End{"sigint_in_place", 1, "exec sleep 60\n", {}, SIGINT, 130},
                      End{"sigterm_jobs2", 2, "exec sleep 60\n", {}, SIGTERM, 130},
                      End{"sigterm_in_place", 1, "exec sleep 60\n", {}, SIGTERM, 130}),
    [](const ::testing::TestParamInfo<End>& info) { return std::string(info.param.name); });

}  // namespace
