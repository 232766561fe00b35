// The shell runner: one command line at a time through /bin/sh in a session
// of its own without a terminal, ended with voxa when an interrupt arrives
// or, for a command given a time limit, when the limit is reached; and the
// quoting of file names for it.
#include "base/shell.hpp"

#include <signal.h>
#include <sys/wait.h>

#include <string>

#include "base/child.hpp"
#include "base/files.hpp"
#include "base/interrupt.hpp"
#include "base/stop.hpp"

namespace voxa {

namespace {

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

// Waits for the command: an interrupt is passed on to its group and stops
// the run; after `seconds` (0: no limit) the group is ended and false
// returned.
bool wait_command(Child& child, double seconds) {
  const double deadline = monotonic_seconds() + seconds;
  for (;;) {
    if (interrupt_signal() != 0) {
      child.end(interrupt_signal());
      interrupted();
    }
    double left = -1;
    if (seconds > 0) {
      left = deadline - monotonic_seconds();
      if (left <= 0) {
        child.end(SIGTERM);
        return false;
      }
    }
    if (child.wait(left)) return true;  // or the time is up, or a signal came
  }
}

}  // namespace

bool shell_within(std::string_view command, double seconds) {
  return shell_within(command, seconds, -1).finished;
}

ShellEnd shell_within(std::string_view command, double seconds, int err_fd) {
  check_interrupt();
  rec::flush_all();
  const std::string cmd(command);

  // An interrupt must reach every program the command started (the shell
  // does not always hand over to the model program): the command runs in a
  // process group of its own. One that could not be started is like one
  // that failed: its outcome is not examined.
  Child child = Child::start(cmd, Child::Setup{"", -1, err_fd});
  if (!wait_command(child, seconds)) return ShellEnd{false, 0};
  const int status = child.status();
  // The exit status is not examined, but a command that Ctrl-C or a quit
  // ended stops the fit as well.
  if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGINT || WTERMSIG(status) == SIGQUIT)) {
    interrupted();
  }
  check_interrupt();
  return ShellEnd{true, status};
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
