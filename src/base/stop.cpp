// Ends of a run: the message goes out at once, the status travels to the
// entry point inside a RunEnd.
#include "base/stop.hpp"

#include <cstdio>
#include <string>

#include "base/files.hpp"

namespace voxa {

[[noreturn]] void stop(std::string_view text) {
  rec::flush_all();
  std::string line = "STOP ";
  line.append(text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  throw RunEnd{0, std::move(line)};
}

[[noreturn]] void stop() {
  rec::flush_all();
  throw RunEnd{0, {}};
}

[[noreturn]] void runtime_error(std::string_view where, std::string_view cause) {
  rec::flush_all();
  std::string line = "voxa: run-time error: ";
  line.append(where);
  line += ": ";
  line.append(cause);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  throw RunEnd{2, std::move(line)};
}

}  // namespace voxa
