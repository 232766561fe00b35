// An interrupt during a shell command stops the run at once, ends the
// command's programs, and leaves the interrupt line with status 130.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "base/interrupt.hpp"
#include "base/shell.hpp"
#include "support/as_program.hpp"
#include "support/process.hpp"

namespace {

using voxa_test::Outcome;
using voxa_test::slurp;

// Runs `command` through the shell runner in a child process whose standard
// output goes to a file, sends `signo` to it (or, with to_group, to the
// command's programs only) after a moment, and reports how it ended.
Outcome interrupt_command(const std::string& command, int signo) {
  char path[] = "/tmp/voxa_interrupt_XXXXXX";
  const int fd = mkstemp(path);
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fd, 1);
    voxa_test::as_child([&] {
      voxa::install_interrupt_handlers();
      voxa::note_result_written();
      voxa::shell(command);
    });
  }
  usleep(300'000);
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
  return o;
}

TEST(Interrupt, SignalToVoxaEndsTheRunningCommandAtOnce) {
  for (int signo : {SIGINT, SIGTERM}) {
    // the redirection keeps the shell from handing over to sleep, so the
    // sleeping program is a grandchild that must be ended as well
    const std::string marker = "/tmp/voxa_interrupt_marker_" + std::to_string(getpid());
    Outcome o = interrupt_command("sleep 20 > /dev/null; touch " + marker, signo);
    EXPECT_EQ(o.exit_status, 130) << signo;
    EXPECT_LT(o.seconds, 5.0) << signo;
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
