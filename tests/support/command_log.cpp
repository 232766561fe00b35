// voxa runs every command as /bin/sh -c "command": the process it starts
// for the command becomes the shell by execve. This test program defines
// execve itself, so those calls come here: the command is recorded and the
// system then runs it. The process making the call may still share voxa's
// memory, so the record is a plain write to a log file, nothing more.
#include "support/command_log.hpp"

#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace voxa_test {

namespace {

int log_fd = -1;                           // while a CommandLog is alive
std::vector<std::string>* seen = nullptr;  // the log as last read

}  // namespace

CommandLog::CommandLog() {
  log_fd = ::memfd_create("voxa_commands", 0);
  if (log_fd < 0) throw std::runtime_error("no command log");
  seen = new std::vector<std::string>;
}

CommandLog::~CommandLog() {
  ::close(log_fd);
  log_fd = -1;
  delete seen;
  seen = nullptr;
}

const std::vector<std::string>& CommandLog::commands() const {
  std::string text;
  char buf[4096];
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(log_fd, buf, sizeof buf, at);
    if (n <= 0) break;
    text.append(buf, std::size_t(n));
    at += n;
  }
  seen->clear();
  for (std::size_t from = 0; from < text.size();) {
    const std::size_t end = text.find('\0', from);
    seen->push_back(text.substr(from, end - from));
    from = end + 1;
  }
  return *seen;
}

}  // namespace voxa_test

extern "C" int execve(const char* path, char* const argv[], char* const envp[]) {
  if (voxa_test::log_fd >= 0 && argv[0] != nullptr && argv[1] != nullptr &&
      std::strcmp(argv[1], "-c") == 0 && argv[2] != nullptr) {
    // one write, its end marked: the log is read back in order
    const std::size_t n = std::strlen(argv[2]) + 1;
    if (::write(voxa_test::log_fd, argv[2], n) != ssize_t(n)) ::_exit(126);
  }
  return int(::syscall(SYS_execve, path, argv, envp));
}
