// The pool's delivery: a result waited for, counted, and handed to the fit
// directory as the run in place would have left it, or left in its work
// folder for an evaluation outside the fit.
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "base/files.hpp"
#include "base/interrupt.hpp"
#include "base/status_line.hpp"
#include "base/stop.hpp"
#include "model/model_pool.hpp"

namespace voxa {

ModelPool::RunState& ModelPool::take(std::size_t r, const std::string& input) {
  const auto waiting = [&] { return runs_[r].run.state != State::done; };
  if (runs_[r].run.state == State::idle || runs_[r].run.state == State::queued) hint_first({input});
  while (waiting()) {
    check_interrupt();
    const bool ended = reap();
    check_timeouts();
    fill_slots();
    if (!ended && waiting()) wait_for_change();
  }
  check_interrupt();
  RunState& run = runs_[r].run;
  if (run.taken++ == 0) {
    ++(run.stored() ? counts_.stored : counts_.used);
    if (run.ahead) guesses_.paid();
  } else {
    ++counts_.reused;
  }
  return run;
}

ShellEnd ModelPool::fetch(const std::string& input) {
  const std::size_t r = find_or_add(input);
  runs_[r].run.needed = true;
  const RunState& run = take(r, input);
  const int status = run.status;
  const bool timed_out = run.timed_out;
  // The moment the run in place would have started.
  rec::flush_all();
  deliver(runs_[r]);
  // As in place: a model program that Ctrl-C or a quit ended ends the fit.
  if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGINT || WTERMSIG(status) == SIGQUIT)) {
    interrupted();
  }
  check_interrupt();
  return ShellEnd{!timed_out, timed_out ? 0 : status};
}

AwayResult ModelPool::await(const std::string& input) {
  // The result handed out before has been read: its folder joins the
  // kept results, where a later need finds it.
  if (awaited_ >= 0 && runs_[std::size_t(awaited_)].run.number != 0) {
    folders_.park(runs_[std::size_t(awaited_)].run.number);
  }
  const std::size_t r = find_or_add(input);
  awaited_ = std::ptrdiff_t(r);
  const RunState& run = take(r, input);
  return AwayResult{dir_of(run), run.err.text(), run.status, run.timed_out};
}

ShellEnd ModelPool::run_here() {
  std::string input;
  if (!rec::read_file("INPUT", input)) runtime_error("INPUT", std::strerror(errno));
  // A result taken again for an input that an earlier run of the fit had
  // already had counts as reused, not as a model run.
  const std::int64_t reused = counts_.reused, stored = counts_.stored;
  const ShellEnd end = fetch(input);
  if (counts_.stored > stored) {
    status::stored_result();
  } else {
    status::model_result(counts_.reused > reused);
  }
  return end;
}

void ModelPool::deliver(Job& job) {
  // Handed over by moving, never read whole; the run's folder goes, and a
  // later need of the same input runs the model again, as in place.
  const std::string err = job.run.err.text();
  folders_.deliver(job.run.number);
  job.run.number = 0;  // its folder serves the next run
  if (!err.empty()) status::message(err);
  forget(job);
}

}  // namespace voxa
