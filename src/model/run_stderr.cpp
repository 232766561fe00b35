// A model run's standard error, kept in memory up to a bound and the rest
// in a file.
#include "model/run_stderr.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/files.hpp"
#include "base/stop.hpp"

namespace voxa {

int RunStderr::open(std::string spill) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) runtime_error("pipe", std::strerror(errno));
  ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
  pipe_.reset(fds[0]);
  kept_.clear();
  spill_ = std::move(spill);
  spilled_ = false;
  return fds[1];
}

void RunStderr::drain() {
  if (!pipe_.open()) return;
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(pipe_.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) close();
      return;
    }
    const std::size_t keep = std::min(std::size_t(n), kKept - std::min(kKept, kept_.size()));
    kept_.append(buf, keep);
    if (keep == std::size_t(n)) continue;
    // beyond the bound, in a file (lost if the disk is full)
    const Fd file(::open(spill_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666));
    if (file.open()) {
      spilled_ = true;
      write_all(file.get(), buf + keep, std::size_t(n) - keep);
    }
  }
}

std::string RunStderr::text() const {
  std::string text = kept_;
  if (spilled_) {
    std::string rest;
    if (rec::read_file(spill_, rest)) text += rest;
  }
  return text;
}

}  // namespace voxa
