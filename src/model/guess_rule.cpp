// When a run ahead of need may start.
#include "model/guess_rule.hpp"

namespace voxa {

bool GuessRule::allows() {
  // A guess takes a processor from the runs that are needed (and from
  // voxa, which needs one to use their results). Guesses that seldom pay
  // stop.
  if (guesses_ >= 8 && paid_ * 4 < guesses_) return false;
  // A model program that keeps a processor busy for less than a tenth of
  // the time it could have one waits for something else (a disk, a
  // network, a machine that does the work): a guess of it takes next to
  // nothing from the runs that are needed, however busy this machine is.
  if (timed_runs_ >= 3 && model_cpu_ < 0.1 * model_wall_) return true;
  if (gate_) return gate_();
  return machine_->processor_idle();
}

void GuessRule::ended(const Child& run, double seconds) {
  const ProcessorUse use = machine_->use_of(run, seconds);
  ++timed_runs_;
  model_cpu_ += use.used;
  model_wall_ += use.could_have;
}

}  // namespace voxa
