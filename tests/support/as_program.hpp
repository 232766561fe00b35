#pragma once
// In-process calls that end the run the way the program does: for death
// tests that check the exit status and the messages of a stop, a run-time
// error or an interrupt.
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include "base/stop.hpp"

namespace voxa_test {

// Runs `body`; a run that ends inside it leaves the process with the run's
// exit status, as the entry point would. A body that returns just returns.
template <class Body>
void as_program(Body&& body) {
  try {
    body();
  } catch (const voxa::RunEnd& end) {
    std::fflush(nullptr);
    std::exit(end.status);
  }
}

// The body of a forked child: leaves the child with the status of the run
// (0 when the body returns) without running anything of the test program
// that forked it.
template <class Body>
[[noreturn]] void as_child(Body&& body) {
  int status = 0;
  try {
    body();
  } catch (const voxa::RunEnd& end) {
    status = end.status;
  }
  std::fflush(nullptr);
  ::_exit(status);
}

}  // namespace voxa_test
