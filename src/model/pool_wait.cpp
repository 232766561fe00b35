// The pool's time limits and its wait for a run to end.
#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <vector>

#include "model/model_pool.hpp"

namespace voxa {

void ModelPool::check_timeouts() {
  if (!limit_.set()) return;
  const double t = monotonic_seconds();
  for (const std::size_t r : running_) {
    RunState& run = runs_[r].run;
    if (!run.timed_out && limit_.passed(run.started_at, t)) {
      // Ended as the run in place is: the whole group, SIGKILL after the
      // grace period; the run is over when nothing of it is left.
      run.timed_out = true;
      run.child.end_soon(SIGTERM);
    }
  }
}

void ModelPool::wait_for_change() {
  // Until a running model program ends or writes on standard error: its
  // process descriptor and its pipe wake the wait at once, so that a fast
  // model program's result is taken when it is there, as a wait in place
  // would. A time limit, a run being ended (its grace period) or a system
  // without process descriptors are looked at every few milliseconds, a
  // guess that may start when a processor falls idle every 20.
  std::vector<pollfd> fds;
  double wait = 0.02;
  const double now = monotonic_seconds();
  for (const std::size_t r : running_) {
    RunState& run = runs_[r].run;
    const int fd = run.child.ending() ? -1 : run.child.wait_fd();
    if (fd < 0) wait = 0.002;
    if (fd >= 0) fds.push_back(pollfd{fd, POLLIN, 0});
    if (run.err.fd() >= 0) fds.push_back(pollfd{run.err.fd(), POLLIN, 0});
    if (limit_.set() && !run.timed_out) wait = std::min(wait, limit_.left(run.started_at, now));
  }
  // a signal cuts the wait short: the caller checks for an interrupt
  ::poll(fds.data(), fds.size(), int(wait * 1000) + 1);
}

}  // namespace voxa
