#pragma once
// Ctrl-C (SIGINT) and the end of a job (SIGTERM, SIGHUP) stop a fit at once,
// also while a shell command or the model program runs. The best result is
// never lost: "inp_lo" is only ever replaced whole.

namespace voxa {

// Installs the handlers; called once when a run starts.
void install_interrupt_handlers();

// The signal received since the handlers were installed, or 0.
int interrupt_signal();

// Stops the run when a signal was received: writes "Interrupted: best result
// so far is in inp_lo" and ends the run with status 130.
void check_interrupt();

[[noreturn]] void interrupted();

}  // namespace voxa
