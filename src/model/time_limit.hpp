#pragma once
// The time limit of a model run (voxa --model-timeout): a run that takes
// longer is ended as the run in place is.
#include <algorithm>

namespace voxa {

class TimeLimit {
 public:
  // `seconds` > 0 limits every run; otherwise there is no limit.
  explicit TimeLimit(double seconds) : seconds_(seconds) {}
  bool set() const { return seconds_ > 0; }
  double seconds() const { return seconds_; }
  // Whether a run started at `started_at` has passed the limit at `now`.
  bool passed(double started_at, double now) const { return set() && now - started_at > seconds_; }
  // How long after `now` a run started at `started_at` passes the limit
  // (a millisecond beyond it, so that a wait that long finds it passed).
  double left(double started_at, double now) const {
    return std::max(0.0, started_at + seconds_ - now) + 0.001;
  }

 private:
  double seconds_;
};

}  // namespace voxa
