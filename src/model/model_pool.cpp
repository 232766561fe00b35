// The pool of concurrent model runs: work directories, the result cache,
// starting, reaping and ending the model programs, and handing a result to
// the fit directory as the run in place would have left it.
#include "model/model_pool.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "base/files.hpp"
#include "base/interrupt.hpp"
#include "base/status_line.hpp"
#include "base/stop.hpp"

namespace voxa {

namespace {

void pause_briefly() {
  const struct timespec ts { 0, 2'000'000 };
  ::nanosleep(&ts, nullptr);  // a signal ends the pause early
}

[[noreturn]] void fail(const std::string& where) { runtime_error(where, std::strerror(errno)); }

}  // namespace

ModelPool::ModelPool(int jobs, double timeout_seconds, std::shared_ptr<StoredResults> store)
    : jobs_(jobs), timeout_(timeout_seconds), store_(std::move(store)), machine_(this_machine()) {
  std::error_code ec;
  std::filesystem::remove_all(kRunFolder, ec);
}

ModelPool::~ModelPool() { shut_down(0); }

std::string ModelPool::dir_of(const Job& run) const { return folders_.path(run.number); }

bool ModelPool::guess_allowed() {
  // A guess takes a processor from the runs that are needed (and from
  // voxa, which needs one to use their results). Guesses that seldom pay
  // stop.
  if (guesses_ >= 8 && guesses_paid_ * 4 < guesses_) return false;
  // A model program that keeps a processor busy for less than a tenth of
  // the time it could have one waits for something else (a disk, a
  // network, a machine that does the work): a guess of it takes next to
  // nothing from the runs that are needed, however busy this machine is.
  if (timed_runs_ >= 3 && model_cpu_ < 0.1 * model_wall_) return true;
  if (gate_) return gate_();
  return machine_->processor_idle();
}

void ModelPool::drain(Job& run) {
  if (run.err_fd < 0) return;
  char buf[1 << 16];
  for (;;) {
    const ssize_t n = ::read(run.err_fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
        ::close(run.err_fd);
        run.err_fd = -1;
      }
      return;
    }
    std::size_t keep = std::min(std::size_t(n), kErrKept - std::min(kErrKept, run.err.size()));
    run.err.append(buf, keep);
    if (keep < std::size_t(n)) {
      // beyond the bound, in a file (lost if the disk is full)
      const std::string file = folders_.spill(run.number);
      const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
      if (fd >= 0) {
        run.spilled = true;
        if (::write(fd, buf + keep, std::size_t(n) - keep) < 0) { /* lost with the disk */
        }
        ::close(fd);
      }
    }
  }
}

std::string ModelPool::err_of(const Job& run) const {
  std::string err = run.err;
  if (run.spilled) {
    std::string rest;
    if (rec::read_file(folders_.spill(run.number), rest)) err += rest;
  }
  return err;
}

void ModelPool::forget(Job& run) {
  if (run.err_fd >= 0) ::close(run.err_fd);
  run.err_fd = -1;
  if (run.number != 0) folders_.remove(run.number);
  run.err.clear();
  run.err.shrink_to_fit();
  run.spilled = false;
  run.stored = false;
  run.state = State::idle;
  run.timed_out = false;
  run.needed = false;
  run.ahead = false;
  run.taken = 0;
  run.number = 0;
}

std::size_t ModelPool::find_or_add(const std::string& input) {
  const auto [it, added] = by_input_.try_emplace(input, runs_.size());
  if (added) {
    runs_.push_back(Job{});
    runs_.back().input = &it->first;  // map keys stay where they are
  }
  return it->second;
}

void ModelPool::hint(const std::vector<std::vector<std::string>>& groups, std::size_t certain) {
  if (shut_) return;
  std::vector<std::size_t> named;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    for (const std::string& input : groups[g]) {
      const std::size_t r = find_or_add(input);
      Job& run = runs_[r];
      // A run named twice keeps its most urgent place.
      if (!run.wanted || g < run.rank) run.rank = g;
      run.wanted = true;
      named.push_back(r);
    }
  }
  for (const std::size_t r : named) runs_[r].needed = runs_[r].rank < certain;
  // Runs of earlier hints that nobody wants any more give their places up.
  for (std::size_t k = running_.size(); k-- > 0;) {
    const std::size_t r = running_[k];
    if (!runs_[r].wanted) end_run(r);
  }
  // Results made ahead of need that nobody wants any more go, with their
  // files.
  for (Job& run : runs_) {
    if (run.state == State::done && run.taken == 0 && !run.wanted && !run.needed) forget(run);
  }
  std::deque<Waiting> queue;
  for (const Waiting& w : queue_) {
    if (w.need == Need::now) {
      queue.push_back(w);
    } else if (runs_[w.run].state == State::queued) {
      runs_[w.run].state = State::idle;
    }
  }
  std::size_t k = 0;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const Need need = g < certain ? Need::certain : Need::alternative;
    for (std::size_t i = 0; i < groups[g].size(); ++i, ++k) {
      const std::size_t r = named[k];
      if (runs_[r].state != State::idle) continue;  // waiting already, running or done
      runs_[r].state = State::queued;
      queue.push_back(Waiting{r, need, g});
    }
  }
  for (const std::size_t r : named) runs_[r].wanted = false;
  queue_.swap(queue);
  reap();
  fill_slots();
}

void ModelPool::hint_first(const std::vector<std::string>& inputs) {
  if (shut_) return;
  std::deque<Waiting> first;
  for (const std::string& input : inputs) {
    const std::size_t r = find_or_add(input);
    Job& run = runs_[r];
    run.needed = true;
    if (run.state == State::idle || (run.state == State::queued && !run.wanted)) {
      run.state = State::queued;
      run.wanted = true;
      first.push_back(Waiting{r, Need::now, 0});
    }
  }
  for (const Waiting& w : queue_) {
    if (!runs_[w.run].wanted) first.push_back(w);
  }
  for (const Waiting& w : first) runs_[w.run].wanted = false;
  queue_.swap(first);
  reap();
  fill_slots();
}

bool ModelPool::make_room() {
  // The run ahead of need that is least likely to be needed goes.
  std::size_t victim = running_.size();
  for (std::size_t k = 0; k < running_.size(); ++k) {
    const Job& run = runs_[running_[k]];
    if (run.needed) continue;
    if (victim == running_.size() || run.rank >= runs_[running_[victim]].rank) victim = k;
  }
  if (victim == running_.size()) return false;
  end_run(running_[victim]);
  return true;
}

void ModelPool::fill_slots() {
  if (shut_) return;
  // Runs that are needed take a place before every run ahead of need, if
  // need be the place of one that runs already; runs ahead of need take
  // the places that would otherwise be idle, a group of alternatives only
  // whole, since a part of one saves no waiting.
  while (!queue_.empty()) {
    const Waiting w = queue_.front();
    if (runs_[w.run].state != State::queued) {
      queue_.pop_front();
      continue;
    }
    const std::size_t free =
        running_.size() < std::size_t(jobs_) ? std::size_t(jobs_) - running_.size() : 0;
    if (w.need != Need::alternative) {
      if (free == 0 && !make_room()) break;
      queue_.pop_front();
      start(w.run, w.need == Need::now);
      continue;
    }
    std::size_t whole = 0;
    while (whole < queue_.size() && queue_[whole].group == w.group &&
           queue_[whole].need == Need::alternative) {
      ++whole;
    }
    if (whole > free || !guess_allowed()) break;
    for (std::size_t i = 0; i < whole; ++i) {
      const std::size_t r = queue_.front().run;
      queue_.pop_front();
      if (runs_[r].state == State::queued && start(r, false)) {
        runs_[r].ahead = true;
        ++guesses_;
      }
    }
  }
}

void ModelPool::end_run(std::size_t r) {
  Job& run = runs_[r];
  run.child.kill();
  running_.erase(std::find(running_.begin(), running_.end(), r));
  forget(run);
}

bool ModelPool::from_store(Job& run) {
  // The folder holds the stored result files alone, as the run would
  // have left them; the standard error text is kept as a run's is.
  const std::string dir = folders_.make_empty(run.number);
  run.err.clear();
  run.spilled = false;
  const std::optional<int> status = store_->take(*run.input, dir, -1, &run.err);
  if (!status) {
    folders_.remove(run.number);
    run.err.clear();
    return false;
  }
  run.stored = true;
  run.state = State::done;
  run.status = *status;
  return true;
}

bool ModelPool::start(std::size_t r, bool needed_now) {
  Job& run = runs_[r];
  run.number = ++next_number_;
  run.ahead = false;
  if (store_ && from_store(run)) return true;
  if (store_ && replaying_) {
    if (!run.needed) {
      // A refit, or a rerun up to where the earlier run ended, needs only
      // results of the store: a guess that it holds none of is not made.
      run.state = State::idle;
      run.number = 0;
      return false;
    }
    replaying_ = false;  // from here the fit goes where no run went before
  }
  // A run that is not needed yet and finds no room for its folder (a full
  // disk) waits until it is: the fit ends where the run in place would
  // have ended it, with what the runs before it said.
  const std::string dir = folders_.make(run.number, *run.input, !needed_now);
  if (dir.empty()) {
    run.number = 0;
    run.state = State::idle;
    return false;
  }

  // No terminal, standard error kept (in memory up to a bound) for the
  // moment the fit takes the result, a session of its own so that an end
  // reaches every program it started.
  if (store_) run.program = store_->program_now();
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) fail("pipe");
  ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
  run.err_fd = fds[0];
  run.err.clear();
  run.spilled = false;
  run.child = Child::start(kModelCommand, Child::Setup{dir, -1, fds[1]});
  ::close(fds[1]);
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
    drain(runs_[r]);
    if (runs_[r].child.poll()) {
      drain(runs_[r]);
      if (!runs_[r].child.ending()) {
        const ProcessorUse use =
            machine_->use_of(runs_[r].child, monotonic_seconds() - runs_[r].started_at);
        ++timed_runs_;
        model_cpu_ += use.used;
        model_wall_ += use.could_have;
      }
      running_.erase(running_.begin() + std::ptrdiff_t(k));
      finish(r, runs_[r].child.status());
      ended = true;
    } else {
      ++k;
    }
  }
  return ended;
}

void ModelPool::finish(std::size_t r, int status) {
  Job& run = runs_[r];
  run.state = State::done;
  run.status = status;
  if (run.err_fd >= 0) {
    // what programs left running by the model write later is not its
    ::close(run.err_fd);
    run.err_fd = -1;
  }
  // What the run made stays until its result is taken; its links go.
  folders_.clear(run.number);
  if (shut_) return;
  const std::string changed = folders_.changed_file();
  if (!changed.empty()) {
    runtime_error(changed,
                  "changed by a model program while several ran at once (it writes a file of the "
                  "fit directory): run with --jobs 1");
  }
  if (store_ && !run.timed_out) {
    store_->add(*run.input,
                ResultSource{dir_of(run), run.spilled ? folders_.spill(run.number) : "", status,
                             run.err, -1},
                run.program);
  }
}

void ModelPool::check_timeouts() {
  if (timeout_ <= 0) return;
  const double t = monotonic_seconds();
  for (const std::size_t r : running_) {
    Job& run = runs_[r];
    if (!run.timed_out && t - run.started_at > timeout_) {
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
    Job& run = runs_[r];
    const int fd = run.child.ending() ? -1 : run.child.wait_fd();
    if (fd < 0) wait = 0.002;
    if (fd >= 0) fds.push_back(pollfd{fd, POLLIN, 0});
    if (run.err_fd >= 0) fds.push_back(pollfd{run.err_fd, POLLIN, 0});
    if (timeout_ > 0 && !run.timed_out) {
      wait = std::min(wait, std::max(0.0, run.started_at + timeout_ - now) + 0.001);
    }
  }
  // a signal cuts the wait short: the caller checks for an interrupt
  ::poll(fds.data(), fds.size(), int(wait * 1000) + 1);
}

ModelPool::Job& ModelPool::take(std::size_t r, const std::string& input) {
  if (runs_[r].state == State::idle || runs_[r].state == State::queued) hint_first({input});
  while (runs_[r].state != State::done) {
    check_interrupt();
    const bool ended = reap();
    check_timeouts();
    fill_slots();
    if (!ended && runs_[r].state != State::done) wait_for_change();
  }
  check_interrupt();
  Job& run = runs_[r];
  if (run.taken++ == 0) {
    ++(run.stored ? counts_.stored : counts_.used);
    if (run.ahead) ++guesses_paid_;
  } else {
    ++counts_.reused;
  }
  return run;
}

ShellEnd ModelPool::fetch(const std::string& input) {
  const std::size_t r = find_or_add(input);
  runs_[r].needed = true;
  Job& run = take(r, input);
  const int status = run.status;
  const bool timed_out = run.timed_out;
  // The moment the run in place would have started.
  rec::flush_all();
  deliver(run);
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
  if (awaited_ >= 0 && runs_[std::size_t(awaited_)].number != 0) {
    folders_.park(runs_[std::size_t(awaited_)].number);
  }
  const std::size_t r = find_or_add(input);
  awaited_ = std::ptrdiff_t(r);
  const Job& run = take(r, input);
  AwayResult result;
  result.dir = dir_of(run);
  result.err = err_of(run);
  result.status = run.status;
  result.timed_out = run.timed_out;
  return result;
}

bool ModelPool::started(const std::string& input) const {
  const auto it = by_input_.find(input);
  return it != by_input_.end() &&
         (runs_[it->second].state == State::running || runs_[it->second].state == State::done);
}

ShellEnd ModelPool::run_here() {
  std::string input;
  if (!rec::read_file("INPUT", input)) fail("INPUT");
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

void ModelPool::deliver(Job& run) {
  // Handed over by moving, never read whole; the run's folder goes, and a
  // later need of the same input runs the model again, as in place.
  const std::string err = err_of(run);
  folders_.deliver(run.number);
  run.number = 0;  // its folder serves the next run
  if (!err.empty()) status::message(err);
  forget(run);
}

void ModelPool::shut_down(int signo) {
  if (shut_) return;
  shut_ = true;
  queue_.clear();
  const int sig = signo != 0 ? signo : SIGTERM;
  for (const std::size_t r : running_) runs_[r].child.end_soon(sig);
  for (;;) {
    reap();
    if (running_.empty()) break;
    pause_briefly();
  }
  counts_.wasted = counts_.started - counts_.used;

  for (Job& run : runs_) {
    if (run.err_fd >= 0) ::close(run.err_fd);
    run.err_fd = -1;
  }
  folders_.remove_all();
}

}  // namespace voxa
