// Interrupts: the signal is only noted when it arrives; the run ends at the
// next check, unwinding like a stop.
#include "base/interrupt.hpp"

#include <csignal>
#include <cstdio>

#include "base/files.hpp"
#include "base/status_line.hpp"
#include "base/stop.hpp"

namespace voxa {

namespace {

volatile std::sig_atomic_t g_signal = 0;
bool g_result_written = false;
sigset_t g_ignored_at_start;

// The signals that end a fit.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void on_signal(int signo) { g_signal = signo; }

}  // namespace

void install_interrupt_handlers() {
  sigemptyset(&g_ignored_at_start);
  for (int signo : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ}) {
    struct sigaction old {};
    if (sigaction(signo, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) {
      sigaddset(&g_ignored_at_start, signo);
    }
  }
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a wait for a command returns at once
  for (int signo : kStopSignals) {
    if (!ignored_at_start(signo)) sigaction(signo, &sa, nullptr);
  }
  std::signal(SIGPIPE, SIG_IGN);
  // A file that reaches the file-size limit is a failed write, reported as
  // the run-time error naming the file, not a silent death.
  std::signal(SIGXFSZ, SIG_IGN);
}

bool ignored_at_start(int signo) { return sigismember(&g_ignored_at_start, signo) == 1; }

sigset_t command_default_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signo : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ}) {
    if (!ignored_at_start(signo)) sigaddset(&set, signo);
  }
  return set;
}

int interrupt_signal() { return g_signal; }

void check_interrupt() {
  if (g_signal != 0) interrupted();
}

void note_result_written() { g_result_written = true; }

[[noreturn]] void interrupted() {
  rec::flush_all();
  status::erase();
  const char* const text = g_result_written ? "Interrupted: best result so far is in inp_lo\n"
                                            : "Interrupted: no result written yet\n";
  std::fputs(text, stdout);
  std::fflush(stdout);
  throw RunEnd{130, text};
}

}  // namespace voxa
