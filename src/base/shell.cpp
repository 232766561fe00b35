// The shell runner: one command line at a time through /bin/sh in a session
// of its own without a terminal, ended with voxa when an interrupt arrives
// or, for a command given a time limit, when the limit is reached; and the
// quoting of file names for it.
#include "base/shell.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "base/files.hpp"
#include "base/interrupt.hpp"
#include "base/stop.hpp"

extern char** environ;

namespace voxa {

namespace {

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

void pause_10ms() {
  const struct timespec ts { 0, 10'000'000 };
  ::nanosleep(&ts, nullptr);
}

bool shell_safe(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '_':
    case '@':
    case '%':
    case '+':
    case '=':
    case ':':
    case ',':
    case '.':
    case '/':
    case '-': return true;
    default: return false;
  }
}

}  // namespace

namespace {

// What the new process needs to become the shell, made before it exists.
struct Launch {
  char* const* argv;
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
  if (::setsid() < 0) ::_exit(127);
  const int in = ::open("/dev/null", O_RDONLY);
  if (in < 0) ::_exit(127);
  if (in != 0) {
    if (::dup2(in, 0) < 0) ::_exit(127);
    ::close(in);
  }
  ::sigprocmask(SIG_SETMASK, &l.mask, nullptr);
  ::execve("/bin/sh", l.argv, environ);
  ::_exit(127);
}

}  // namespace

pid_t start_command(const std::string& command) {
  char sh[] = "sh";
  char dash_c[] = "-c";
  char* argv[] = {sh, dash_c, const_cast<char*>(command.c_str()), nullptr};
  Launch l{argv, command_default_signals(), {}};
  // No signal is taken while the new process shares voxa's memory: every
  // one waits until it has become the shell, which starts with voxa's mask.
  sigset_t all;
  sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &l.mask);
  // The commands run one at a time, and voxa waits until each has become
  // the shell: one stack serves them all.
  alignas(64) static char stack[1 << 18];
  const int saved = errno;
  const pid_t pid = ::clone(launch, stack + sizeof stack, CLONE_VM | CLONE_VFORK | SIGCHLD, &l);
  errno = saved;
  ::pthread_sigmask(SIG_SETMASK, &l.mask, nullptr);
  return pid > 0 ? pid : 0;
}

void end_command(pid_t pid, int signo) {
  ::kill(-pid, signo);
  ::kill(-pid, SIGCONT);  // a stopped process acts on the signal only when it runs
  bool reaped = false;
  for (int waited_ms = 0;; waited_ms += 10) {
    if (!reaped) {
      int status = 0;
      const pid_t r = ::waitpid(pid, &status, WNOHANG);
      reaped = r == pid || (r < 0 && errno != EINTR);
    }
    // The shell may be gone while a program it started ignores the signal.
    if (reaped && !group_running(pid)) return;
    if (waited_ms >= 2000) break;
    pause_10ms();
  }
  ::kill(-pid, SIGKILL);
  while (!reaped) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, 0);
    reaped = r == pid || (r < 0 && errno != EINTR);
  }
}

bool wait_command(pid_t pid, int& status, double seconds) {
  // The time limit is kept on a process descriptor that becomes readable
  // when the command ends; where the system has none, the wait polls.
  const bool limited = seconds > 0;
#ifdef SYS_pidfd_open
  const int pidfd = limited ? int(::syscall(SYS_pidfd_open, pid, 0)) : -1;
#else
  const int pidfd = -1;
#endif
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  const double deadline = double(now.tv_sec) + 1e-9 * double(now.tv_nsec) + seconds;
  for (;;) {
    if (interrupt_signal() != 0) {
      if (pidfd >= 0) ::close(pidfd);
      end_command(pid, interrupt_signal());
      interrupted();
    }
    if (limited) {
      ::clock_gettime(CLOCK_MONOTONIC, &now);
      const double left = deadline - (double(now.tv_sec) + 1e-9 * double(now.tv_nsec));
      if (left <= 0) {
        if (pidfd >= 0) ::close(pidfd);
        end_command(pid, SIGTERM);
        status = 0;
        return false;
      }
      if (pidfd >= 0) {
        pollfd p{pidfd, POLLIN, 0};
        const int ms = left > 1e6 ? 1000000000 : int(left * 1000) + 1;
        if (::poll(&p, 1, ms) == 0) continue;  // the time is up, or a signal came
      } else {
        const timespec ts{0, 10'000'000};
        ::nanosleep(&ts, nullptr);
      }
      const pid_t r = ::waitpid(pid, &status, WNOHANG);
      if (r == pid || (r < 0 && errno != EINTR)) break;
      continue;
    }
    const pid_t r = ::waitpid(pid, &status, 0);
    if (r == pid) break;
    if (r < 0 && errno != EINTR) break;
  }
  if (pidfd >= 0) ::close(pidfd);
  return true;
}

bool shell_within(std::string_view command, double seconds) {
  check_interrupt();
  rec::flush_all();
  const std::string cmd(command);

  // An interrupt must reach every program the command started (the shell
  // does not always hand over to the model program): the command runs in a
  // process group of its own.
  const pid_t pid = start_command(cmd);
  if (pid == 0) return true;  // like a command that failed: its outcome is not examined

  int status = 0;
  if (!wait_command(pid, status, seconds)) return false;
  // The exit status is not examined, but a command that Ctrl-C or a quit
  // ended stops the fit as well.
  if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGINT || WTERMSIG(status) == SIGQUIT)) {
    interrupted();
  }
  check_interrupt();
  return true;
}

void shell(std::string_view command) { shell_within(command, 0); }

std::string shell_word(std::string_view word) {
  // A name beginning with "-" would reach the command as an option.
  const std::string_view dot = word.starts_with('-') ? "./" : "";
  const std::string_view text = rec::trim_right(word);
  bool safe = true;
  for (char c : text) safe = safe && shell_safe(c);
  if (safe) {
    std::string w(dot);
    w += word;
    return w;
  }
  std::string q = "'";
  q += dot;
  for (char c : text) {
    if (c == '\'') {
      q += "'\\''";
    } else {
      q += c;
    }
  }
  q += '\'';
  return q;
}

}  // namespace voxa
