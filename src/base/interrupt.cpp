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

extern "C" void on_signal(int signo) { g_signal = signo; }

}  // namespace

void install_interrupt_handlers() {
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a wait for a command returns at once
  for (int signo : {SIGINT, SIGTERM, SIGHUP}) sigaction(signo, &sa, nullptr);
}

int interrupt_signal() { return g_signal; }

void check_interrupt() {
  if (g_signal != 0) interrupted();
}

[[noreturn]] void interrupted() {
  rec::flush_all();
  status::erase();
  static const char kText[] = "Interrupted: best result so far is in inp_lo\n";
  std::fputs(kText, stdout);
  std::fflush(stdout);
  throw RunEnd{130, kText};
}

}  // namespace voxa
