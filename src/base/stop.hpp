#pragma once
// Ends of a run: the stops and run-time errors write their message, then
// unwind to the entry point as one run-end object that carries the exit
// status. Nothing below the entry point leaves the process.
#include <string>
#include <string_view>

namespace voxa {

// The end of a run on its way to the entry point: the exit status and the
// message that was written for it (empty for a silent stop). Deliberately
// not a std::exception, so that no handler for ordinary failures stops it.
struct RunEnd {
  int status;
  std::string text;
};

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

}  // namespace voxa
