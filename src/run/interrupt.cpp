/*
 * Turns SIGINT, SIGTERM and SIGHUP into a flag: the handler only stores the signal number, and
 * check_interrupt, called from ordinary code, does the flushing and printing that a handler may
 * not do.
 */
#include "run/interrupt.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "records/files.hpp"
#include "run/status_line.hpp"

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
  std::fputs("Interrupted: best result so far is in inp_lo\n", stdout);
  std::fflush(stdout);
  status::summary();
  // _Exit runs no destructors or atexit handlers and flushes no streams, hence the explicit
  // flushes before it.
  std::_Exit(130);
}

}  // namespace voxa
