#pragma once
// Ends of a run.
#include <string_view>

namespace voxa {

// Stop with a stop text: all output is flushed, "STOP " and the text go to
// standard error. Exit status 0 for the two normal ends "all done" and
// "all constant case done", 1 for every other text (an error was reported).
[[noreturn]] void stop(std::string_view text);
// Stop without a stop text after an error message: nothing more is written,
// exit status 1.
[[noreturn]] void stop();
// The exit status of a stop with this text.
int stop_status(std::string_view text);
// A read or write that checks no status failed: one line naming the file (or
// "internal buffer") and the cause goes to standard error, exit status 2.
// Standard output written so far is kept.
[[noreturn]] void runtime_error(std::string_view where, std::string_view cause);

// Fuzzing harnesses and tests that must survive the end of a run install a
// hook that is called, after the message has been written, instead of
// leaving the process; it must not return (it throws). Not for production.
using ExitHook = void (*)(int status);
void set_exit_hook(ExitHook hook);

}  // namespace voxa
