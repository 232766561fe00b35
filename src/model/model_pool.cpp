// The pool's model runs: started in their work folders (or taken from the
// store), reaped, recorded in the store, ended and forgotten.
#include "model/model_pool.hpp"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "base/stop.hpp"

namespace voxa {

namespace {

void pause_briefly() {
  const struct timespec ts { 0, 2'000'000 };
  ::nanosleep(&ts, nullptr);  // a signal ends the pause early
}

}  // namespace

ModelPool::ModelPool(int jobs, double timeout_seconds, std::shared_ptr<StoredResults> store)
    : jobs_(jobs), limit_(timeout_seconds), layer_(std::move(store)), guesses_(this_machine()) {
  std::error_code ec;
  std::filesystem::remove_all(kRunFolder, ec);
}

ModelPool::~ModelPool() { shut_down(0); }

std::size_t ModelPool::find_or_add(const std::string& input) {
  const auto [it, added] = by_input_.try_emplace(input, runs_.size());
  if (added) {
    runs_.push_back(Job{});
    runs_.back().input = &it->first;  // map keys stay where they are
  }
  return it->second;
}

void ModelPool::forget(Job& job) {
  if (job.run.number != 0) folders_.remove(job.run.number);
  job.run = RunState{};
}

void ModelPool::end_run(std::size_t r) {
  Job& job = runs_[r];
  job.run.child.kill();
  running_.erase(std::find(running_.begin(), running_.end(), r));
  forget(job);
}

bool ModelPool::from_store(Job& job) {
  // The folder holds the stored result files alone, as the run would have
  // left them; the standard error text is kept as a run's is.
  RunState& run = job.run;
  bool made = false;
  run.opening = layer_.open(
      *job.input, run.needed,
      [&] {
        made = true;
        return folders_.make_empty(run.number);
      },
      -1, &run.err.kept());
  if (run.stored()) {
    run.state = State::done;
    run.status = run.opening.status;
    return true;
  }
  if (made) folders_.remove(run.number);
  run.err.kept().clear();
  if (run.opening.way != ResultLayer::Opening::Way::held) return false;
  run.state = State::idle;
  run.number = 0;
  return true;
}

bool ModelPool::start(std::size_t r, bool needed_now) {
  Job& job = runs_[r];
  RunState& run = job.run;
  run.number = ++next_number_;
  run.ahead = false;
  if (from_store(job)) return run.state == State::done;
  // A run that is not needed yet and finds no room for its folder (a full
  // disk) waits until it is: the fit ends where the run in place would
  // have ended it, with what the runs before it said.
  const std::string dir = folders_.make(run.number, *job.input, !needed_now);
  if (dir.empty()) {
    run.number = 0;
    run.state = State::idle;
    return false;
  }
  // No terminal, standard error kept for the moment the fit takes the
  // result, a session of its own so that an end reaches every program it
  // started.
  const Fd err_end(run.err.open(folders_.spill(run.number)));
  run.child = Child::start(kModelCommand, Child::Setup{dir, -1, err_end.get()});
  ++counts_.started;
  run.started_at = monotonic_seconds();
  if (run.child.over()) {
    // Like a command that could not run: its outcome is not examined.
    run.state = State::done;
    run.status = 127 << 8;
    return true;
  }
  run.state = State::running;
  running_.push_back(r);
  return true;
}

bool ModelPool::reap() {
  bool ended = false;
  for (std::size_t k = 0; k < running_.size();) {
    const std::size_t r = running_[k];
    RunState& run = runs_[r].run;
    run.err.drain();
    if (!run.child.poll()) {
      ++k;
      continue;
    }
    run.err.drain();
    if (!run.child.ending()) guesses_.ended(run.child, monotonic_seconds() - run.started_at);
    running_.erase(running_.begin() + std::ptrdiff_t(k));
    finish(r, run.child.status());
    ended = true;
  }
  return ended;
}

void ModelPool::finish(std::size_t r, int status) {
  Job& job = runs_[r];
  RunState& run = job.run;
  run.state = State::done;
  run.status = status;
  // what programs left running by the model write later is not its
  run.err.close();
  // What the run made stays until its result is taken; its links go.
  folders_.clear(run.number);
  if (shut_) return;
  const std::string changed = folders_.changed_file();
  if (!changed.empty()) {
    runtime_error(changed,
                  "changed by a model program while several ran at once (it writes a file of the "
                  "fit directory): run with --jobs 1");
  }
  if (!run.timed_out) {
    layer_.close(*job.input, run.opening,
                 ResultSource{dir_of(run), run.err.spill_file(), status, run.err.kept(), -1});
  }
}

bool ModelPool::started(const std::string& input) const {
  const auto it = by_input_.find(input);
  if (it == by_input_.end()) return false;
  const State state = runs_[it->second].run.state;
  return state == State::running || state == State::done;
}

void ModelPool::shut_down(int signo) {
  if (shut_) return;
  shut_ = true;
  queue_.clear();
  const int sig = signo != 0 ? signo : SIGTERM;
  for (const std::size_t r : running_) runs_[r].run.child.end_soon(sig);
  for (;;) {
    reap();
    if (running_.empty()) break;
    pause_briefly();
  }
  counts_.wasted = counts_.started - counts_.used;
  for (Job& job : runs_) job.run.err.close();
  folders_.remove_all();
}

}  // namespace voxa
