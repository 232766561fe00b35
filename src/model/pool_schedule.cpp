// The pool's scheduling: which runs wait, in which order, and which of
// them take a place now -- runs that are needed before runs ahead of need,
// and guesses only whole and only where the rule for guesses allows.
#include <algorithm>

#include "model/model_pool.hpp"

namespace voxa {

void ModelPool::hint(const std::vector<std::vector<std::string>>& groups, std::size_t certain) {
  if (shut_) return;
  std::vector<std::size_t> named;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    for (const std::string& input : groups[g]) {
      const std::size_t r = find_or_add(input);
      Job& job = runs_[r];
      // A run named twice keeps its most urgent place.
      if (!job.wanted || g < job.rank) job.rank = g;
      job.wanted = true;
      named.push_back(r);
    }
  }
  for (const std::size_t r : named) runs_[r].run.needed = runs_[r].rank < certain;
  // Runs of earlier hints that nobody wants any more give their places up.
  for (std::size_t k = running_.size(); k-- > 0;) {
    const std::size_t r = running_[k];
    if (!runs_[r].wanted) end_run(r);
  }
  // Results made ahead of need that nobody wants any more go, with their
  // files.
  for (Job& job : runs_) {
    const RunState& run = job.run;
    if (run.state == State::done && run.taken == 0 && !job.wanted && !run.needed) forget(job);
  }
  std::deque<Waiting> queue;
  for (const Waiting& w : queue_) {
    if (w.need == Need::now) {
      queue.push_back(w);
    } else if (runs_[w.run].run.state == State::queued) {
      runs_[w.run].run.state = State::idle;
    }
  }
  std::size_t k = 0;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const Need need = g < certain ? Need::certain : Need::alternative;
    for (std::size_t i = 0; i < groups[g].size(); ++i, ++k) {
      const std::size_t r = named[k];
      if (runs_[r].run.state != State::idle) continue;  // waiting already, running or done
      runs_[r].run.state = State::queued;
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
    Job& job = runs_[r];
    job.run.needed = true;
    if (job.run.state == State::idle || (job.run.state == State::queued && !job.wanted)) {
      job.run.state = State::queued;
      job.wanted = true;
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
    const Job& job = runs_[running_[k]];
    if (job.run.needed) continue;
    if (victim == running_.size() || job.rank >= runs_[running_[victim]].rank) victim = k;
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
    if (runs_[w.run].run.state != State::queued) {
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
    if (whole > free || !guesses_.allows()) break;
    for (std::size_t i = 0; i < whole; ++i) {
      const std::size_t r = queue_.front().run;
      queue_.pop_front();
      if (runs_[r].run.state == State::queued && start(r, false)) {
        runs_[r].run.ahead = true;
        guesses_.guessed();
      }
    }
  }
}

}  // namespace voxa
