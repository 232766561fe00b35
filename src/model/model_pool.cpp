// The pool of concurrent model runs: work directories, the result cache,
// starting, reaping and ending the model programs, and handing a result to
// the fit directory as the run in place would have left it.
#include "model/model_pool.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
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

bool starts_with(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// What the model program leaves that the run in place would have left in
// the fit directory.
bool is_result(std::string_view name) { return name == "log_kelvor" || starts_with(name, "spect"); }

[[noreturn]] void fail(const std::string& where) { runtime_error(where, std::strerror(errno)); }

}  // namespace

ModelPool::ModelPool(int jobs, double timeout_seconds) : jobs_(jobs), timeout_(timeout_seconds) {
  std::error_code ec;
  std::filesystem::remove_all(kRunFolder, ec);
  if (::mkdir(kRunFolder, 0777) != 0) fail(kRunFolder);
}

ModelPool::~ModelPool() { shut_down(0); }

std::string ModelPool::dir_of(const Job& run) const {
  return std::string(kRunFolder) + "/" + std::to_string(run.number);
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
      start(w.run);
      continue;
    }
    std::size_t whole = 0;
    while (whole < queue_.size() && queue_[whole].group == w.group &&
           queue_[whole].need == Need::alternative) {
      ++whole;
    }
    if (whole > free) break;
    for (std::size_t i = 0; i < whole; ++i) {
      const std::size_t r = queue_.front().run;
      queue_.pop_front();
      if (runs_[r].state == State::queued) start(r);
    }
  }
}

void ModelPool::end_run(std::size_t r) {
  Job& run = runs_[r];
  run.child.kill();
  running_.erase(std::find(running_.begin(), running_.end(), r));
  std::error_code ec;
  std::filesystem::remove_all(dir_of(run), ec);
  std::filesystem::remove(dir_of(run) + ".err", ec);
  run.state = State::idle;
  run.timed_out = false;
  run.needed = false;
}

void ModelPool::start(std::size_t r) {
  Job& run = runs_[r];
  run.number = ++next_number_;
  const std::string dir = dir_of(run);
  if (::mkdir(dir.c_str(), 0777) != 0) fail(dir);
  rec::write_file(dir + "/INPUT", *run.input);
  // Every other file of the fit directory is visible to the model program,
  // which may read further files of its own; its input, its log and its
  // results are its own.
  for (const std::string& name : rec::names_in(".")) {
    if (name == kRunFolder || name == "INPUT" || is_result(name)) continue;
    const std::string link = dir + "/" + name;
    if (::symlink(("../../" + name).c_str(), link.c_str()) != 0) fail(link);
  }

  // No terminal, standard error kept for the moment the fit takes the
  // result, a session of its own so that an end reaches every program it
  // started.
  const std::string err = dir + ".err";
  const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (err_fd >= 0) {
    run.child = Child::start(kModelCommand, Child::Setup{dir, -1, err_fd});
    ::close(err_fd);
  }
  ++counts_.started;
  run.started_at = monotonic_seconds();
  if (run.child.over()) {
    // Like a command that could not run: its outcome is not examined.
    run.state = State::done;
    run.status = 127 << 8;
    return;
  }
  run.state = State::running;
  running_.push_back(r);
}

bool ModelPool::reap() {
  bool ended = false;
  for (std::size_t k = 0; k < running_.size();) {
    const std::size_t r = running_[k];
    if (runs_[r].child.poll()) {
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
  // Only what is handed back is kept: links and scratch files go.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir_of(run), ec)) {
    if (is_result(entry.path().filename().string())) continue;
    std::error_code ignored;
    std::filesystem::remove_all(entry.path(), ignored);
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

ModelPool::Job& ModelPool::take(std::size_t r, const std::string& input) {
  if (runs_[r].state == State::idle || runs_[r].state == State::queued) hint_first({input});
  while (runs_[r].state != State::done) {
    check_interrupt();
    const bool ended = reap();
    check_timeouts();
    fill_slots();
    if (!ended && runs_[r].state != State::done) pause_briefly();
  }
  check_interrupt();
  Job& run = runs_[r];
  if (run.taken++ == 0) {
    ++counts_.used;
  } else {
    ++counts_.reused;
  }
  return run;
}

bool ModelPool::fetch(const std::string& input) {
  const std::size_t r = find_or_add(input);
  runs_[r].needed = true;
  Job& run = take(r, input);
  // The moment the run in place would have started.
  rec::flush_all();
  deliver(run);
  // As in place: a model program that Ctrl-C or a quit ended ends the fit.
  if (WIFSIGNALED(run.status) &&
      (WTERMSIG(run.status) == SIGINT || WTERMSIG(run.status) == SIGQUIT)) {
    interrupted();
  }
  check_interrupt();
  return !run.timed_out;
}

AwayResult ModelPool::await(const std::string& input) {
  const Job& run = take(find_or_add(input), input);
  AwayResult result;
  result.dir = dir_of(run);
  rec::read_file(result.dir + ".err", result.err);
  result.status = run.status;
  result.timed_out = run.timed_out;
  return result;
}

bool ModelPool::started(const std::string& input) const {
  const auto it = by_input_.find(input);
  return it != by_input_.end() &&
         (runs_[it->second].state == State::running || runs_[it->second].state == State::done);
}

bool ModelPool::run_here() {
  std::string input;
  if (!rec::read_file("INPUT", input)) fail("INPUT");
  // A result taken again for an input that an earlier run of the fit had
  // already had counts as reused, not as a model run.
  const std::int64_t reused = counts_.reused;
  const bool finished = fetch(input);
  status::model_result(counts_.reused > reused);
  return finished;
}

void ModelPool::deliver(const Job& run) {
  const std::string dir = dir_of(run);
  std::string bytes;
  for (const std::string& name : rec::names_in(dir)) {
    if (!is_result(name)) continue;
    const std::string from = dir + "/" + name;
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (!rec::read_file(from, bytes)) fail(from);
    rec::write_file(name, bytes);
  }
  if (rec::read_file(dir + ".err", bytes) && !bytes.empty()) {
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    std::fflush(stderr);
  }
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

  std::error_code ec;
  std::filesystem::remove_all(kRunFolder, ec);
}

}  // namespace voxa
