#include "run/stop.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "records/files.hpp"

namespace voxa {

namespace {
ExitHook g_exit_hook = nullptr;
EndHook g_end_hook = nullptr;

[[noreturn]] void leave(int status) {
  run_end_hook(0);
  if (g_exit_hook) g_exit_hook(status);
  std::exit(status);
}
}  // namespace

void set_exit_hook(ExitHook hook) { g_exit_hook = hook; }

void set_end_hook(EndHook hook) { g_end_hook = hook; }

void run_end_hook(int signo) {
  const EndHook hook = g_end_hook;
  g_end_hook = nullptr;
  if (hook) hook(signo);
}

[[noreturn]] void stop(std::string_view text) {
  rec::flush_all();
  std::string line = "STOP ";
  line.append(text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  leave(0);
}

[[noreturn]] void stop() {
  rec::flush_all();
  leave(0);
}

[[noreturn]] void runtime_error(std::string_view where, std::string_view cause) {
  rec::flush_all();
  std::string line = "voxa: run-time error: ";
  line.append(where);
  line += ": ";
  line.append(cause);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  leave(2);
}

}  // namespace voxa
