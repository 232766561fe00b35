// The one way voxa starts a program: where it runs and what it reads and
// writes, its session, the wait with a deadline, and the end of its whole
// process group, also of a program that ignores the signal.
#include "base/child.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "support/process.hpp"
#include "support/workdir.hpp"

namespace {

using namespace voxa_test;
using voxa::Child;

class ChildProcess : public WorkDir {};

TEST_F(ChildProcess, RunsInItsDirectoryWithItsStreamsInASessionOfItsOwn) {
  fs::create_directories("sub");
  const int out = ::open("out.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  const int err = ::open("err.txt", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  ASSERT_GE(out, 0);
  ASSERT_GE(err, 0);
  // where it runs, what it reads, its process group and session, and
  // whether it has a terminal to open
  Child c = Child::start(
      "basename \"$PWD\"; cat; echo said >&2;"
      " sed 's/.*) //' /proc/$$/stat | cut -d' ' -f3,4;"
      " if (: < /dev/tty) 2>/dev/null; then echo terminal; else echo none; fi",
      Child::Setup{"sub", out, err});
  ::close(out);
  ::close(err);
  ASSERT_NE(c.pid(), 0);
  EXPECT_TRUE(c.wait(-1));
  EXPECT_TRUE(c.over());
  EXPECT_TRUE(WIFEXITED(c.status()) && WEXITSTATUS(c.status()) == 0);
  const std::string id = std::to_string(c.pid());
  EXPECT_EQ(slurp("out.txt"), "sub\n" + id + " " + id + "\nnone\n");
  EXPECT_EQ(slurp("err.txt"), "said\n");
}

TEST_F(ChildProcess, AWaitWithADeadlineAndAWaitInAPollLoop) {
  Child slow = Child::start("sleep 5");
  const double t0 = voxa::monotonic_seconds();
  EXPECT_FALSE(slow.wait(0.2));
  EXPECT_GE(voxa::monotonic_seconds() - t0, 0.2);
  EXPECT_FALSE(slow.over());
  slow.end(SIGTERM);
  EXPECT_TRUE(slow.over());
  EXPECT_TRUE(WIFSIGNALED(slow.status()) && WTERMSIG(slow.status()) == SIGTERM);

  Child quick = Child::start("exit 3");
  const int fd = quick.wait_fd();
  if (fd >= 0) {
    pollfd p{fd, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 10'000), 1);
  }
  while (!quick.poll()) ::usleep(1000);
  EXPECT_TRUE(WIFEXITED(quick.status()) && WEXITSTATUS(quick.status()) == 3);
}

TEST_F(ChildProcess, ACommandThatCannotStartEndsAsTheShellsFailure) {
  Child c = Child::start("true", Child::Setup{"no such folder", -1, -1});
  EXPECT_TRUE(c.wait(-1));
  EXPECT_EQ(c.status(), 127 << 8);
}

// The shell dies of SIGTERM; the program it started ignores it and gets
// SIGKILL with the rest of the group once the grace period is over, and
// only then is the command over.
TEST_F(ChildProcess, TheEndReachesTheWholeGroupAfterTheGrace) {
  Child c = Child::start(
      "sh -c \"trap '' TERM; echo \\$\\$ > stubborn.tmp; mv stubborn.tmp stubborn;"
      " exec sleep 60\" & wait");
  for (int i = 0; i < 1000 && !fs::exists("stubborn"); ++i) ::usleep(10'000);
  ASSERT_TRUE(fs::exists("stubborn"));
  const pid_t stubborn = pid_t(std::stol(slurp("stubborn")));
  const double t0 = voxa::monotonic_seconds();
  c.end_soon(SIGTERM);
  EXPECT_TRUE(c.ending());
  while (!c.poll()) ::usleep(10'000);
  EXPECT_GE(voxa::monotonic_seconds() - t0, voxa::kEndGraceSeconds);
  EXPECT_TRUE(WIFSIGNALED(c.status()) && WTERMSIG(c.status()) == SIGTERM);
  EXPECT_FALSE(process_alive(stubborn));
}

// A child let go while it runs takes its group with it.
TEST_F(ChildProcess, AChildDestroyedWhileRunningIsKilledWithItsGroup) {
  pid_t shell = 0;
  {
    Child c = Child::start("sleep 60 & echo $! > bg.tmp; mv bg.tmp bg; wait");
    shell = c.pid();
    for (int i = 0; i < 1000 && !fs::exists("bg"); ++i) ::usleep(10'000);
    Child moved = std::move(c);
    EXPECT_TRUE(c.over());  // nothing left to end there
    EXPECT_FALSE(moved.over());
  }
  ASSERT_TRUE(fs::exists("bg"));
  const pid_t background = pid_t(std::stol(slurp("bg")));
  for (int i = 0; i < 1000 && process_alive(background); ++i) ::usleep(10'000);
  EXPECT_FALSE(process_alive(background));
  EXPECT_FALSE(process_alive(shell));
}

}  // namespace
