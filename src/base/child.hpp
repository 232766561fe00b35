#pragma once
// A command started by voxa: "sh -c command" in a session (and so a process
// group) of its own without a terminal, waited for with or without a
// deadline, and ended with a signal, a grace period and then SIGKILL to its
// whole process group. Every program voxa starts is started here, and the
// keeper (base/keeper.hpp) ends its group if voxa dies while it runs.
#include <sys/types.h>

#include <string>

namespace voxa {

// How long a command may take to end after its signal before its process
// group gets SIGKILL: long enough for a program to clean up (a cluster's
// launcher to cancel its step), short enough that an interrupt or a time
// limit ends the run at once as far as the user can tell.
inline constexpr double kEndGraceSeconds = 2.0;

// Seconds on a clock that only goes forward.
double monotonic_seconds();

class Child {
 public:
  // Where the command runs and where its output goes. Standard input is
  // always /dev/null. The descriptors given (above 2) stay voxa's: the
  // command gets copies of them.
  struct Setup {
    std::string dir;  // working directory; empty: voxa's own
    int out = -1;     // descriptor that becomes standard output; -1: voxa's own
    int err = -1;     // descriptor that becomes standard error; -1: voxa's own
  };

  Child() = default;
  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  // A command still running is killed with its group (SIGKILL) and reaped.
  ~Child();

  // Starts the command. The signals of command_default_signals() get their
  // default action, the others stay as voxa has them. A command that
  // cannot be started gives a child that has ended with status 127 << 8,
  // as a shell that cannot find a program does.
  static Child start(const std::string& command, const Setup& setup);
  static Child start(const std::string& command) { return start(command, Setup{}); }

  // The process id of the shell, which leads the process group; 0 when none
  // was started.
  pid_t pid() const { return pid_; }
  // Whether the command is over (see poll()).
  bool over() const { return over_; }
  // The wait status of the shell, once it has been reaped.
  int status() const { return status_; }
  // The processor time (user and system) of the shell and of what it
  // waited for, once it has been reaped.
  double cpu_seconds() const { return cpu_seconds_; }
  // Whether an end was asked for (end_soon(), end(), kill()).
  bool ending() const { return ending_; }
  // A descriptor that becomes readable when the shell ends, for a poll
  // loop (the rest of a group being ended has none: poll() at short
  // intervals then); -1 where the system has none. Opened on the first
  // call, closed when the command is over.
  int wait_fd();

  // Without blocking: reaps the shell if it has ended, and for a child that
  // is being ended sends SIGKILL to its group once the grace period is over.
  // True when the command is over: the shell reaped and, for a child being
  // ended, nothing of its group left running (or SIGKILL sent to it and a
  // moment given for it to act).
  bool poll();
  // Blocks until the command is over, at most `seconds` (below 0: no limit);
  // true when it is over. A signal that arrives cuts the wait short (false).
  bool wait(double seconds);

  // Begins the end: `signo` (and SIGCONT, so that a stopped program acts on
  // it) to the whole group; SIGKILL follows from poll() after
  // kEndGraceSeconds if anything of the group still runs.
  void end_soon(int signo);
  // The whole end, waiting for it: end_soon(signo), then polls until over.
  void end(int signo);
  // SIGKILL to the group at once, and the shell reaped.
  void kill();

 private:
  void reap(bool block);
  void release();  // closes the descriptor and forgets the process

  pid_t pid_ = 0;
  int status_ = 0;
  double cpu_seconds_ = 0;
  bool reaped_ = true;  // nothing to reap until a shell is started
  bool over_ = true;
  bool ending_ = false;
  bool killed_ = false;
  double kill_at_ = 0;
  int pidfd_ = -1;
  bool watched_ = false;  // the keeper knows its group
};

// A copy of this process that goes on from the call (0 in the copy, its
// process id in voxa, -1 when none could be made): for a helper of voxa's
// own, such as the keeper, rather than a command. Every process voxa makes
// is made here or by Child::start.
pid_t start_helper_process();

}  // namespace voxa
