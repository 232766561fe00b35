#include "run/stop.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "records/files.hpp"
#include "run/status_line.hpp"

namespace voxa {

namespace {
ExitHook g_exit_hook = nullptr;

[[noreturn]] void leave(int status) {
  if (g_exit_hook) g_exit_hook(status);
  std::exit(status);
}
}  // namespace

void set_exit_hook(ExitHook hook) { g_exit_hook = hook; }

// Only the two ends of a finished fit report success; every other stop
// reports an error in the input, so that a batch script can tell them apart.
int stop_status(std::string_view text) {
  return text == "all done" || text == "all constant case done" ? 0 : 1;
}

[[noreturn]] void stop(std::string_view text) {
  rec::flush_all();
  status::erase();
  std::string line = "STOP ";
  line.append(text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  status::summary();
  leave(stop_status(text));
}

[[noreturn]] void stop() {
  rec::flush_all();
  status::erase();
  status::summary();
  leave(1);
}

[[noreturn]] void runtime_error(std::string_view where, std::string_view cause) {
  rec::flush_all();
  status::erase();
  std::string line = "voxa: run-time error: ";
  line.append(where);
  line += ": ";
  line.append(cause);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  status::summary();
  leave(2);
}

}  // namespace voxa
