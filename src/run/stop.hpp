#pragma once
// Ends of a run.
#include <string_view>

namespace voxa {

// Stop with a stop text: all output is flushed, "STOP " and the text go to
// standard error, exit status 0.
[[noreturn]] void stop(std::string_view text);
// Stop without a stop text: nothing is written, exit status 0.
[[noreturn]] void stop();
// A read or write that checks no status failed: one line naming the file (or
// "internal buffer") and the cause goes to standard error, exit status 2.
// Standard output written so far is kept.
[[noreturn]] void runtime_error(std::string_view where, std::string_view cause);

// Work that every end of a run must finish before the process leaves (a
// stop, a run-time error, an interrupt): model programs still running are
// ended and their work folder removed. The hook gets the signal that ended
// the run, or 0; it is called at most once and must not end the run itself.
using EndHook = void (*)(int signo);
void set_end_hook(EndHook hook);
void run_end_hook(int signo);

// Fuzzing harnesses and tests that must survive the end of a run install a
// hook that is called, after the message has been written, instead of
// leaving the process; it must not return (it throws). Not for production.
using ExitHook = void (*)(int status);
void set_exit_hook(ExitHook hook);

}  // namespace voxa
