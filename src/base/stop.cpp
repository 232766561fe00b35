// Ends of a run: the message goes out at once, the status travels to the
// entry point inside a RunEnd.
#include "base/stop.hpp"

#include <cstdio>
#include <string>

#include "base/files.hpp"
#include "base/status_line.hpp"

namespace voxa {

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
  throw RunEnd{stop_status(text), std::move(line)};
}

[[noreturn]] void stop() {
  rec::flush_all();
  status::erase();
  throw RunEnd{1, {}};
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
  throw RunEnd{2, std::move(line)};
}

}  // namespace voxa
