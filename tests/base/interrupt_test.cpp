// An interrupt during a shell command stops the run at once, ends the
// command's programs, and leaves the interrupt line with status 130.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>

#include "base/interrupt.hpp"
#include "base/shell.hpp"
#include "support/as_program.hpp"
#include "support/process.hpp"

namespace {

using voxa_test::Outcome;
using voxa_test::slurp;

// Runs `command` through the shell runner in a child process whose standard
// output goes to a file, sends `signo` to it once the command has begun
// (it creates the file `begun` first: by then the interrupt handlers are in
// place, however slowly the child got there), and reports how it ended and
// how long that took from the signal.
Outcome interrupt_command(const std::string& begun, const std::string& command, int signo) {
  char path[] = "/tmp/voxa_interrupt_XXXXXX";
  const int fd = mkstemp(path);
  unlink(begun.c_str());
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fd, 1);
    voxa_test::as_child([&] {
      voxa::install_interrupt_handlers();
      voxa::note_result_written();
      voxa::shell("touch " + begun + "; " + command);
    });
  }
  for (int i = 0; i < 6000 && access(begun.c_str(), F_OK) != 0; ++i) usleep(10'000);
  const auto t0 = std::chrono::steady_clock::now();
  kill(pid, signo);
  int status = 0;
  waitpid(pid, &status, 0);
  const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  Outcome o;
  o.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  o.seconds = secs;
  o.out = slurp(path);
  close(fd);
  unlink(path);
  unlink(begun.c_str());
  return o;
}

TEST(Interrupt, SignalToVoxaEndsTheRunningCommandAtOnce) {
  for (int signo : {SIGINT, SIGTERM}) {
    // the redirection keeps the shell from handing over to sleep, so the
    // sleeping program is a grandchild that must be ended as well
    const std::string marker = "/tmp/voxa_interrupt_marker_" + std::to_string(getpid());
    Outcome o =
        interrupt_command(marker + ".begun", "sleep 20 > /dev/null; touch " + marker, signo);
    EXPECT_EQ(o.exit_status, 130) << signo;
    // well before the 20 s of the command, even on a busy machine
    EXPECT_LT(o.seconds, 10.0) << signo;
    EXPECT_EQ(o.out, "Interrupted: best result so far is in inp_lo\n") << signo;
    usleep(200'000);
    EXPECT_NE(access(marker.c_str(), F_OK), 0) << "the command went on after the interrupt";
    unlink(marker.c_str());
  }
}

TEST(Interrupt, CommandEndedByCtrlCStopsTheRun) {
  char path[] = "/tmp/voxa_interrupt_XXXXXX";
  const int fd = mkstemp(path);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fd, 1);
    voxa_test::as_child([] {
      voxa::install_interrupt_handlers();
      voxa::shell("kill -INT $$");
    });
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const std::string out = slurp(path);
  close(fd);
  unlink(path);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 130);
  // no best result was written before
  EXPECT_EQ(out, "Interrupted: no result written yet\n");
}

TEST(Interrupt, FailingCommandIsNotAnInterrupt) {
  const pid_t pid = fork();
  if (pid == 0) {
    voxa_test::as_child([] {
      voxa::install_interrupt_handlers();
      voxa::shell("exit 3");
      voxa::shell("kill -TERM $$");  // a command ended by another signal is only a failed command
    });
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

namespace {

// The value of a line "Name:\t<hex>" of /proc/<pid>/status as it was
// written to `text`.
unsigned long long status_mask(const std::string& text, const std::string& name) {
  const std::size_t at = text.find(name + ":");
  if (at == std::string::npos) return ~0ULL;
  return std::stoull(text.substr(at + name.size() + 1), nullptr, 16);
}

}  // namespace

// What every command starts with, whatever voxa has done to its own signals:
// input from /dev/null, a session of its own, no signal blocked, and the
// signals voxa handles or ignores itself back at their default action.
TEST(Interrupt, CommandStartsDetachedWithDefaultSignals) {
  char path[] = "/tmp/voxa_command_state_XXXXXX";
  const int fd = mkstemp(path);
  const std::string out = path;
  const pid_t pid = fork();
  if (pid == 0) {
    voxa_test::as_child([&] {
      voxa::install_interrupt_handlers();
      sigset_t usr;
      sigemptyset(&usr);
      sigaddset(&usr, SIGUSR1);
      sigprocmask(SIG_BLOCK, &usr, nullptr);  // voxa's own mask is not the command's
      voxa::shell(
          "{ readlink /proc/self/fd/0; cat; cut -d' ' -f6 /proc/$$/stat; cut -d' ' -f6 /proc/" +
          std::to_string(getpid()) + "/stat; grep -E '^Sig(Blk|Ign)' /proc/self/status; } > " +
          out + " 2>&1");
    });
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const std::string text = slurp(out);
  close(fd);
  unlink(path);
  ASSERT_TRUE(WIFEXITED(status)) << text;
  std::istringstream lines(text);
  std::string stdin_is, own_sid, voxa_sid;
  lines >> stdin_is >> own_sid >> voxa_sid;
  EXPECT_EQ(stdin_is, "/dev/null") << text;
  EXPECT_NE(own_sid, voxa_sid) << text;
  EXPECT_EQ(status_mask(text, "SigBlk"), 0ULL) << text;
  for (int signo : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
    if (voxa::ignored_at_start(signo)) continue;
    EXPECT_EQ(status_mask(text, "SigIgn") & (1ULL << (signo - 1)), 0ULL)
        << "signal " << signo << "\n"
        << text;
  }
}
