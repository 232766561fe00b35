#pragma once
// Ctrl-C (SIGINT), Ctrl-\ (SIGQUIT) and the end of a job (SIGTERM, SIGHUP)
// stop a fit at once, also while a shell command or the model program runs.
// The best result is never lost: "inp_lo" is only ever replaced whole. A
// signal that was ignored when voxa started (nohup, a background job) stays
// ignored, by voxa and by the commands it runs.
#include <signal.h>

namespace voxa {

// Installs the handlers; called once when a run starts. Standard output that
// goes nowhere (a closed pipe) then shows as a failed write, which ends the
// run as a run-time error, instead of ending voxa without a word.
void install_interrupt_handlers();

// Whether the signal was ignored when the handlers were installed.
bool ignored_at_start(int signo);

// The signals that a command started by voxa must get with their default
// action: those that voxa catches or ignores itself, but not those that were
// ignored when voxa started.
sigset_t command_default_signals();

// The signal received since the handlers were installed, or 0.
int interrupt_signal();

// Stops the run when a signal was received (see interrupted()).
void check_interrupt();

// Writes the interrupt line and ends the run with status 130. The line says
// where the best result is, or that this run has not written one yet.
[[noreturn]] void interrupted();

// Called each time "inp_lo" has been replaced by this run.
void note_result_written();

}  // namespace voxa
