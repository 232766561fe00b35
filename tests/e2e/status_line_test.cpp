// The status line: shown under a terminal when standard output goes to a
// file, erased at the end and followed by a last line; standard output is
// the same as without it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "e2e/small_fit.hpp"
#include "support/workdir.hpp"

namespace {

namespace fs = std::filesystem;
using voxa_test::Sandbox;

struct PtyRun {
  int exit_status = -1;
  std::string terminal;  // all that reached the terminal (standard error)
  std::string out;       // standard output, to a file
};

// Runs the fit with standard error (and input) on a pseudo-terminal and
// standard output to a file, with `--jobs jobs` when given, the sandbox's
// own programs first on PATH; `tick` is called with the program's process
// id about every 20 ms while it runs.
PtyRun run_on_terminal(const Sandbox& s, const char* jobs = nullptr,
                       const std::function<void(pid_t)>& tick = nullptr,
                       const char* store = nullptr, const winsize* size = nullptr,
                       const char* extra = nullptr) {
  const fs::path out = s.work().parent_path() / "pty_stdout.txt";
  const std::string path = s.bin().string() + ":" VOXA_STANDINS ":" + std::getenv("PATH");
  int master = -1;
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, size);
  if (pid == 0) {
    if (::chdir(s.work().c_str()) != 0) ::_exit(127);
    const int fo = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fo, 1);
    ::setenv("PATH", path.c_str(), 1);
    std::vector<const char*> argv{"voxa"};
    if (jobs || store) argv.insert(argv.end(), {"--jobs", jobs ? jobs : "1"});
    if (store) argv.insert(argv.end(), {"--store", store});
    if (extra) argv.push_back(extra);
    argv.push_back(nullptr);
    ::execv(VOXA_BIN, const_cast<char* const*>(argv.data()));
    ::_exit(127);
  }
  PtyRun r;
  char buf[4096];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    const int ready = ::poll(&p, 1, 20);
    if (ready == 0 || (ready < 0 && errno == EINTR)) {
      if (tick) tick(pid);
      continue;
    }
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n > 0) {
      r.terminal.append(buf, std::size_t(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the program and its children have closed the terminal
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(master);
  if (WIFEXITED(status)) r.exit_status = WEXITSTATUS(status);
  r.out = voxa_test::slurp(out);
  return r;
}

// What the terminal shows after the line that sums the run up.
std::string after_summary(const std::string& terminal) {
  const std::size_t at = terminal.rfind(" elapsed\r\n");
  return at == std::string::npos ? std::string() : terminal.substr(at + 10);
}

TEST(StatusLine, ShownOnATerminalErasedAndSummedUp) {
  Sandbox tty("status_tty"), plain("status_plain");
  for (const Sandbox* s : {&tty, &plain}) {
    voxa_test::spit(*s / "input_voxa", voxa_test::kFit);
    voxa_test::spit(*s / "exp.dat", voxa_test::measured());
    voxa_test::spit(*s / "t.inp", voxa_test::kTemplate);
  }
  const PtyRun r = run_on_terminal(tty);
  const voxa_test::Outcome o = plain.run();

  EXPECT_EQ(r.exit_status, 0) << r.terminal;
  EXPECT_EQ(o.exit_status, 0);
  // standard output does not change; standard error without a terminal
  // neither
  EXPECT_EQ(r.out, o.out);
  EXPECT_EQ(o.err, "STOP all done\n");

  // at least one status line, rewritten in place
  const std::size_t first = r.terminal.find("\rvoxa: ");
  ASSERT_NE(first, std::string::npos) << r.terminal;
  long evaluations = 0, runs = 0, reused = 0;
  char best[32] = "";
  EXPECT_EQ(std::sscanf(r.terminal.c_str() + first,
                        "\rvoxa: %ld evaluations, %ld model runs (%ld reused), best %31[^,],",
                        &evaluations, &runs, &reused, best),
            4)
      << r.terminal;

  // erased (blanks back to column 1) before the last words, then the last line
  const std::size_t stop = r.terminal.rfind("STOP all done\r\n");
  ASSERT_NE(stop, std::string::npos) << r.terminal;
  const std::size_t erase = r.terminal.rfind('\r', stop - 2);
  ASSERT_LT(erase, stop - 1);
  EXPECT_EQ(r.terminal.substr(erase + 1, stop - 1 - (erase + 1)),
            std::string(stop - 1 - (erase + 1), ' '));
  const std::string last = r.terminal.substr(stop + 15);
  int h = 0, m = 0, sec = 0, end = 0;
  EXPECT_EQ(
      std::sscanf(
          last.c_str(),
          "voxa: %ld evaluations, %ld model runs (%ld results reused), %d:%d:%d elapsed\r\n%n",
          &evaluations, &runs, &reused, &h, &m, &sec, &end),
      6)
      << last;
  // and the last line says how the run ended
  EXPECT_EQ(last.substr(std::size_t(end)), "voxa: all done\r\n") << last;
  EXPECT_GT(evaluations, 10);
  EXPECT_GT(runs, 10);
  EXPECT_EQ(reused, 0);  // one spectrum: nothing to reuse
}

// With concurrent model runs the last line counts what the fit took: a
// result made for it by the model program (early or not) as a model run;
// runs ended or never taken do not count. The same fit in place runs the
// model program as often.
TEST(StatusLine, ConcurrentRunsCountAsInPlace) {
  struct Sums {
    long evaluations = 0, runs = 0, reused = 0;
  };
  auto sums_of = [](const char* jobs) {
    Sandbox s(std::string("status_jobs_") + jobs);
    voxa_test::spit(s / "input_voxa", voxa_test::kFit);
    voxa_test::spit(s / "exp.dat", voxa_test::measured());
    voxa_test::spit(s / "t.inp", voxa_test::kTemplate);
    const PtyRun r = run_on_terminal(s, jobs);
    EXPECT_EQ(r.exit_status, 0) << r.terminal;
    Sums sums;
    const std::size_t at = r.terminal.rfind("STOP all done\r\n");
    EXPECT_NE(at, std::string::npos) << r.terminal;
    if (at == std::string::npos) return sums;
    int h = 0, m = 0, sec = 0;
    EXPECT_EQ(std::sscanf(r.terminal.c_str() + at + 15,
                          "voxa: %ld evaluations, %ld model runs (%ld results reused), %d:%d:%d",
                          &sums.evaluations, &sums.runs, &sums.reused, &h, &m, &sec),
              6)
        << r.terminal;
    return sums;
  };
  const Sums one = sums_of("1"), three = sums_of("3");
  EXPECT_EQ(three.evaluations, one.evaluations);
  EXPECT_EQ(one.reused, 0);  // one spectrum: nothing to reuse in place
  // a result is handed over by moving it: an input the fit comes back to
  // runs again, as in place
  EXPECT_EQ(three.reused, 0);
  EXPECT_EQ(three.runs + three.reused, one.runs);
}

// With a store of model results, the line counts the results taken from
// it, and the last line says how many model runs it saved: on a refit, all.
TEST(StatusLine, CountsTheResultsOfTheStore) {
  Sandbox s("status_store");
  voxa_test::spit(s / "input_voxa", voxa_test::kFit);
  voxa_test::spit(s / "exp.dat", voxa_test::measured());
  voxa_test::spit(s / "t.inp", voxa_test::kTemplate);
  const std::string store = (s.root() / "store").string();
  long first[3] = {}, refit[3] = {};
  for (long* sums : {first, refit}) {
    const PtyRun r = run_on_terminal(s, nullptr, nullptr, store.c_str());
    EXPECT_EQ(r.exit_status, 0) << r.terminal;
    const std::size_t at = r.terminal.rfind("STOP all done\r\n");
    ASSERT_NE(at, std::string::npos) << r.terminal;
    long evaluations = 0;
    EXPECT_EQ(std::sscanf(r.terminal.c_str() + at + 15,
                          "voxa: %ld evaluations, %ld model runs (%ld results reused), %ld model "
                          "runs saved by the store,",
                          &evaluations, &sums[0], &sums[1], &sums[2]),
              4)
        << r.terminal;
    if (sums == refit) {
      EXPECT_NE(r.terminal.find(" from the store), best "), std::string::npos) << r.terminal;
    }
  }
  EXPECT_GT(first[0], 0);
  EXPECT_EQ(refit[0], 0);
  EXPECT_EQ(refit[2], first[0] + first[2]);
}

// The status line stays on one row of the terminal: cut to its width (one
// column short of it), and drawn again at the new width once the window is
// resized (a resize of the terminal, which sends SIGWINCH, after the fifth
// model run).
TEST(StatusLine, CutToTheTerminalsWidthAndRedrawnOnResize) {
  Sandbox s("status_width");
  voxa_test::spit(s / "input_voxa", voxa_test::kFit);
  voxa_test::spit(s / "exp.dat", voxa_test::measured());
  voxa_test::spit(s / "t.inp", voxa_test::kTemplate);
  const std::string calls = (s.root() / "calls").string();
  voxa_test::script(s.bin() / "kelvor",
                    "echo run >> '" + calls + "'\nsleep 0.1\nexec '" + VOXA_STANDINS "/kelvor'\n");
  const winsize narrow{24, 40, 0, 0};
  bool resized = false;
  const PtyRun r = run_on_terminal(
      s, nullptr,
      [&](pid_t pid) {
        if (resized || voxa_test::lines_of(voxa_test::slurp(calls)).size() < 5) return;
        // the terminal of the run: resizing it signals its foreground group
        const std::string tty = "/proc/" + std::to_string(pid) + "/fd/2";
        const int fd = ::open(tty.c_str(), O_RDWR | O_NOCTTY);
        if (fd < 0) return;
        const winsize wide{24, 60, 0, 0};
        resized = ::ioctl(fd, TIOCSWINSZ, &wide) == 0;
        ::close(fd);
      },
      nullptr, &narrow);
  ASSERT_TRUE(resized);
  EXPECT_EQ(r.exit_status, 0) << r.terminal;

  // every drawing of the status line, blanks after it included, as the
  // terminal got it
  std::vector<std::size_t> drawn;
  const std::string& t = r.terminal;
  for (std::size_t at = t.find("\rvoxa: "); at != std::string::npos; at = t.find("\rvoxa: ", at)) {
    const std::size_t end = t.find_first_of("\r\n", at + 1);
    const std::string line = t.substr(at + 1, end - (at + 1));
    at = end;
    if (line.find(" elapsed") != std::string::npos) continue;  // the lines at the end
    drawn.push_back(line.size());
  }
  ASSERT_FALSE(drawn.empty()) << t;
  // 39 columns until the resize, 59 after it: the first line drawn after it
  // is cut to the new width
  const auto wide = std::find(drawn.begin(), drawn.end(), 59u);
  ASSERT_NE(wide, drawn.end()) << t;
  ASSERT_NE(wide, drawn.begin()) << t;
  for (auto it = drawn.begin(); it != wide; ++it) EXPECT_LE(*it, 39u) << t;
  EXPECT_EQ(*(wide - 1), 39u) << t;
  for (auto it = wide; it != drawn.end(); ++it) EXPECT_LE(*it, 59u) << t;
}

// Trial points rejected for want of a model result are counted in the
// line that sums the run up.
TEST(StatusLine, TheSumCountsRejectedPoints) {
  Sandbox s("status_rejected");
  voxa_test::spit(s / "input_voxa", voxa_test::kFit);
  voxa_test::spit(s / "exp.dat", voxa_test::measured());
  voxa_test::spit(s / "t.inp", voxa_test::kTemplate);
  // no result where the width reaches 3.2, which the fit tries twice
  voxa_test::script(s.bin() / "kelvor",
                    "awk '/^peak/ { exit !($4 >= 3.2) }' INPUT && exit 3\nexec '" VOXA_STANDINS
                    "/kelvor'\n");
  const PtyRun r = run_on_terminal(s, nullptr, nullptr, nullptr, nullptr, "--failed-points=reject");
  EXPECT_EQ(r.exit_status, 0) << r.terminal;
  const std::size_t at = r.terminal.rfind("STOP all done\r\n");
  ASSERT_NE(at, std::string::npos) << r.terminal;
  long evaluations = 0, runs = 0, reused = 0, rejected = 0;
  EXPECT_EQ(std::sscanf(r.terminal.c_str() + at + 15,
                        "voxa: %ld evaluations, %ld model runs (%ld results reused), %ld trial "
                        "points rejected,",
                        &evaluations, &runs, &reused, &rejected),
            4)
      << r.terminal;
  EXPECT_EQ(rejected, 2);
}

// The last line tells why a run ended, which is otherwise only in the log:
// an error stop with its error line, an interrupt.
TEST(StatusLine, TheLastLineSaysHowTheRunEnded) {
  {
    Sandbox s("status_error_stop");
    voxa_test::spit(s / "input_voxa", voxa_test::kFit);
    voxa_test::spit(s / "exp.dat", voxa_test::measured());
    voxa_test::spit(s / "t.inp", voxa_test::kTemplate);
    voxa_test::spit(s / "t_ref.dat", "the user's own\n");
    const PtyRun r = run_on_terminal(s);
    EXPECT_EQ(r.exit_status, 1) << r.terminal;
    EXPECT_EQ(after_summary(r.terminal),
              "voxa: STOP Error-file: Error file would be deleted: t_ref.dat\r\n")
        << r.terminal;
  }
  {
    Sandbox s("status_model_stop");
    voxa_test::spit(s / "input_voxa", voxa_test::kFit);
    voxa_test::spit(s / "exp.dat", voxa_test::measured());
    voxa_test::spit(s / "t.inp", "# one line\npeak $E1  $H1  $W1 \nbroken $E1\n");
    const PtyRun r = run_on_terminal(s);
    EXPECT_EQ(r.exit_status, 1) << r.terminal;
    EXPECT_EQ(after_summary(r.terminal),
              "voxa: STOP Error: Error opening model result spectrum\r\n")
        << r.terminal;
  }
  {
    Sandbox s("status_interrupt");
    voxa_test::spit(s / "input_voxa", voxa_test::kFit);
    voxa_test::spit(s / "exp.dat", voxa_test::measured());
    voxa_test::spit(s / "t.inp", voxa_test::kTemplate);
    voxa_test::script(s.bin() / "kelvor",
                      voxa_test::counted_model_start(2) +
                          "sh -c 'echo $$ > sleep.pid.tmp; mv sleep.pid.tmp sleep.pid; exec sleep "
                          "60'\n");
    bool sent = false;
    const PtyRun r = run_on_terminal(s, nullptr, [&](pid_t pid) {
      if (sent || !fs::exists(s / "sleep.pid")) return;
      ::kill(pid, SIGINT);
      sent = true;
    });
    EXPECT_TRUE(sent);
    EXPECT_EQ(r.exit_status, 130) << r.terminal;
    EXPECT_EQ(after_summary(r.terminal), "voxa: Interrupted: best result so far is in inp_lo\r\n")
        << r.terminal;
  }
}

}  // namespace
