/*
 * Passes a command line to std::system, flushing first so earlier output precedes the command's.
 */
#include "run/shell.hpp"

#include <cstdlib>
#include <string>

#include "records/files.hpp"

namespace voxa {

void shell(std::string_view command) {
  rec::flush_all();
  const std::string cmd(command);
  [[maybe_unused]] int status = std::system(cmd.c_str());
}

}  // namespace voxa
