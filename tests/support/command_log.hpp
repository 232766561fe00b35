#pragma once
// The command lines that voxa hands to the shell, exactly as handed over
// (trailing blanks included), recorded while a CommandLog is alive. The
// commands still run.
#include <string>
#include <vector>

namespace voxa_test {

class CommandLog {
 public:
  CommandLog();
  ~CommandLog();
  CommandLog(const CommandLog&) = delete;
  CommandLog& operator=(const CommandLog&) = delete;
  const std::vector<std::string>& commands() const;
};

}  // namespace voxa_test
