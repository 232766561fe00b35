// Starting, waiting for and ending the commands voxa runs: "sh -c" in a
// session of its own, started cheaply, ended with its whole process group.
#include "base/child.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "base/interrupt.hpp"
#include "base/keeper.hpp"

extern char** environ;

namespace voxa {

namespace {

double seconds_of(const struct rusage& use) {
  return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
         double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) * 1e-6;
}

// Whether the process is a member of the group that has not yet ended.
bool running_member(const char* pid_text, pid_t pgid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%s/stat", pid_text);
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[512];
  const ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0) return false;
  buf[n] = '\0';
  // after the command name in parentheses: state, parent, process group
  const char* close = std::strrchr(buf, ')');
  char state = 0;
  long parent = 0, group = 0;
  if (!close || std::sscanf(close + 1, " %c %ld %ld", &state, &parent, &group) != 3) return false;
  return group == pgid && state != 'Z';
}

// Whether a process of the group is still running. A process that has ended
// but waits for its new parent to collect it does not count: that can take
// a while, and it holds nothing any more.
bool group_running(pid_t pgid) {
  if (::kill(-pgid, 0) != 0 && errno != EPERM) return false;
  DIR* proc = ::opendir("/proc");
  if (!proc) return true;
  bool running = false;
  while (const struct dirent* e = ::readdir(proc)) {
    if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
    if (running_member(e->d_name, pgid)) {
      running = true;
      break;
    }
  }
  ::closedir(proc);
  return running;
}

// How long the rest of a group may take to go after SIGKILL.
constexpr double kKillWaitSeconds = 1.0;

// A pause of `seconds` at most (and at least a moment); false when a signal
// cut it short.
bool pause_for(double seconds) {
  if (seconds > 0.01 || seconds < 0) seconds = 0.01;
  const struct timespec ts { 0, long(seconds * 1e9) + 1 };
  return ::nanosleep(&ts, nullptr) == 0;
}

// What the new process needs to become the shell, made before it exists.
struct Launch {
  char* const* argv;
  const char* dir;    // null: stay
  int out, err;       // -1: keep
  sigset_t defaults;  // signals given their default action
  sigset_t mask;      // the signal mask the shell starts with
};

// The new process of a command until it becomes the shell. It runs on a
// stack of its own but in voxa's memory, while voxa waits for it to call
// the shell (that is what makes a start cheap: no copy of voxa's memory
// map, no stack to map and unmap for each command); so it writes nothing
// of voxa's and calls nothing but the system.
int launch(void* arg) {
  const Launch& l = *static_cast<const Launch*>(arg);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int signo = 1; signo < NSIG; ++signo) {
    if (sigismember(&l.defaults, signo) == 1) ::sigaction(signo, &dfl, nullptr);
  }
  // A session of its own: no terminal to read or to be stopped by (a group
  // whose parent is in another session is not stopped for the terminal at
  // all, so no command leaves voxa waiting on a stopped child), and a
  // process group that an end reaches as a whole.
  if (::setsid() < 0) ::_exit(127);
  if (l.out >= 0 && ::dup2(l.out, 1) < 0) ::_exit(127);
  if (l.err >= 0 && ::dup2(l.err, 2) < 0) ::_exit(127);
  const int in = ::open("/dev/null", O_RDONLY);
  if (in < 0) ::_exit(127);
  if (in != 0) {
    if (::dup2(in, 0) < 0) ::_exit(127);
    ::close(in);
  }
  if (l.dir && ::chdir(l.dir) != 0) ::_exit(127);
  ::sigprocmask(SIG_SETMASK, &l.mask, nullptr);
  ::execve("/bin/sh", l.argv, environ);
  ::_exit(127);
}

}  // namespace

double monotonic_seconds() {
  struct timespec ts {};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

Child::Child(Child&& other) noexcept { *this = std::move(other); }

Child& Child::operator=(Child&& other) noexcept {
  if (this == &other) return *this;
  if (!over_) kill();
  release();
  pid_ = std::exchange(other.pid_, 0);
  status_ = other.status_;
  cpu_seconds_ = other.cpu_seconds_;
  reaped_ = std::exchange(other.reaped_, true);
  over_ = std::exchange(other.over_, true);
  ending_ = other.ending_;
  killed_ = other.killed_;
  kill_at_ = other.kill_at_;
  pidfd_ = std::exchange(other.pidfd_, -1);
  watched_ = std::exchange(other.watched_, false);
  return *this;
}

Child::~Child() {
  if (!over_) kill();
  release();
}

void Child::release() {
  if (pidfd_ >= 0) ::close(pidfd_);
  pidfd_ = -1;
  if (watched_ && over_) {
    keeper::unwatch(pid_);
    watched_ = false;
  }
}

Child Child::start(const std::string& command, const Setup& setup) {
  char sh[] = "sh";
  char dash_c[] = "-c";
  char* argv[] = {sh, dash_c, const_cast<char*>(command.c_str()), nullptr};
  Launch l{argv,
           setup.dir.empty() ? nullptr : setup.dir.c_str(),
           setup.out,
           setup.err,
           command_default_signals(),
           {}};
  // No signal is taken while the new process shares voxa's memory: every
  // one waits until it has become the shell, which starts with voxa's mask.
  sigset_t all;
  sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &l.mask);
  // Voxa starts one command at a time and waits until it has become the
  // shell: one stack serves them all.
  alignas(64) static char stack[1 << 18];
  const int saved = errno;
  const pid_t pid = ::clone(launch, stack + sizeof stack, CLONE_VM | CLONE_VFORK | SIGCHLD, &l);
  errno = saved;
  ::pthread_sigmask(SIG_SETMASK, &l.mask, nullptr);
  Child c;
  if (pid <= 0) {
    c.status_ = 127 << 8;  // as a command that the shell could not run
    return c;
  }
  c.pid_ = pid;
  keeper::watch(pid);
  c.watched_ = true;
  c.reaped_ = false;
  c.over_ = false;
  return c;
}

int Child::wait_fd() {
#ifdef SYS_pidfd_open
  if (pidfd_ < 0 && !reaped_) pidfd_ = int(::syscall(SYS_pidfd_open, pid_, 0));
#endif
  return pidfd_;
}

void Child::reap(bool block) {
  while (!reaped_) {
    int status = 0;
    struct rusage use {};
    const pid_t r = ::wait4(pid_, &status, block ? 0 : WNOHANG, &use);
    if (r == pid_) {
      status_ = status;
      cpu_seconds_ = seconds_of(use);
      reaped_ = true;
    } else if (r < 0 && errno != EINTR) {
      reaped_ = true;  // not ours to wait for any more
    } else if (!block || r == 0) {
      return;
    }
  }
}

bool Child::poll() {
  if (over_) return true;
  reap(false);
  if (!ending_) {
    over_ = reaped_;
  } else {
    const double now = monotonic_seconds();
    if (!killed_ && now >= kill_at_) {
      ::kill(-pid_, SIGKILL);
      killed_ = true;
    }
    if (killed_) reap(true);  // the shell dies of it at once
    // The shell may be gone while a program it started ignores the signal;
    // after SIGKILL the rest of the group goes a moment later (a process
    // that the system holds up, and that never would, is not waited for).
    over_ = reaped_ && (!group_running(pid_) || (killed_ && now >= kill_at_ + kKillWaitSeconds));
  }
  if (over_) release();
  return over_;
}

bool Child::wait(double seconds) {
  const double deadline = seconds >= 0 ? monotonic_seconds() + seconds : 0;
  for (;;) {
    if (seconds < 0 && !ending_ && !reaped_) {
      // No limit: the plain wait, which a signal interrupts.
      int status = 0;
      struct rusage use {};
      const pid_t r = ::wait4(pid_, &status, 0, &use);
      if (r == pid_) {
        status_ = status;
        cpu_seconds_ = seconds_of(use);
        reaped_ = true;
      } else if (r < 0 && errno == EINTR) {
        return false;
      } else if (r < 0) {
        reaped_ = true;
      }
    }
    if (poll()) return true;
    const double left = seconds >= 0 ? deadline - monotonic_seconds() : -1;
    if (seconds >= 0 && left <= 0) return false;
    if (ending_ && reaped_) {
      // Only the rest of the group is left: nothing to wait on but time.
      if (!pause_for(left)) return false;
      continue;
    }
    double limit = left;
    if (ending_ && !killed_) {
      const double to_kill = kill_at_ - monotonic_seconds();
      if (limit < 0 || to_kill < limit) limit = to_kill > 0 ? to_kill : 0;
    }
    const int fd = wait_fd();
    if (fd >= 0) {
      pollfd p{fd, POLLIN, 0};
      const int ms = limit < 0 || limit > 1e6 ? 1000000000 : int(limit * 1000) + 1;
      if (::poll(&p, 1, ms) < 0 && errno == EINTR) return false;
    } else if (!pause_for(limit)) {
      return false;
    }
  }
}

void Child::end_soon(int signo) {
  if (over_ || ending_) return;
  ending_ = true;
  kill_at_ = monotonic_seconds() + kEndGraceSeconds;
  ::kill(-pid_, signo);
  ::kill(-pid_, SIGCONT);  // a stopped process acts on the signal only when it runs
}

void Child::end(int signo) {
  end_soon(signo);
  while (!poll()) pause_for(0.01);
}

void Child::kill() {
  if (over_) return;
  ending_ = true;
  ::kill(-pid_, SIGKILL);
  killed_ = true;
  reap(true);
  over_ = true;
  release();
}

pid_t start_helper_process() { return ::fork(); }

}  // namespace voxa
