// The shell runner: one command line at a time through /bin/sh in a process
// group of its own, ended with voxa when an interrupt arrives; and the
// quoting of file names for it.
#include "base/shell.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

#include "base/files.hpp"
#include "base/interrupt.hpp"
#include "base/stop.hpp"

extern char** environ;

namespace voxa {

namespace {

// Forwards the signal voxa received to the command's process group and
// waits for the group's leader, escalating to SIGKILL when it lingers.
void end_command(pid_t pid, int signo) {
  ::kill(-pid, signo);
  int status = 0;
  for (int waited_ms = 0;; waited_ms += 10) {
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid || (r < 0 && errno != EINTR)) return;
    if (waited_ms == 2000) ::kill(-pid, SIGKILL);
    const struct timespec ts {0, 10'000'000};
    ::nanosleep(&ts, nullptr);
  }
}

bool shell_safe(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '_': case '@': case '%': case '+': case '=': case ':': case ',': case '.': case '/':
    case '-':
      return true;
    default:
      return false;
  }
}

}  // namespace

void shell(std::string_view command) {
  check_interrupt();
  rec::flush_all();
  const std::string cmd(command);

  // The command runs in a process group of its own, so that an interrupt
  // reaches every program it started (the shell does not always hand over
  // to the model program), with the default signal dispositions.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int signo : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) sigaddset(&defaults, signo);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

  char sh[] = "sh";
  char dash_c[] = "-c";
  char* argv[] = {sh, dash_c, const_cast<char*>(cmd.c_str()), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, "/bin/sh", nullptr, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return;  // like a command that failed: its outcome is not examined

  int status = 0;
  for (;;) {
    if (interrupt_signal() != 0) {
      end_command(pid, interrupt_signal());
      interrupted();
    }
    const pid_t r = ::waitpid(pid, &status, 0);
    if (r == pid) break;
    if (r < 0 && errno != EINTR) break;
  }
  // The exit status is not examined, but a command that Ctrl-C or a quit
  // ended stops the fit as well.
  if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGINT || WTERMSIG(status) == SIGQUIT)) {
    interrupted();
  }
  check_interrupt();
}

std::string shell_word(std::string_view word) {
  const std::string_view text = rec::trim_right(word);
  bool safe = true;
  for (char c : text) safe = safe && shell_safe(c);
  if (safe) return std::string(word);
  std::string q = "'";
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
