#pragma once
// Where the fit gets its model results from: one interface for the model
// program run in place (InPlaceRunner) and for the pool of concurrent
// model runs (ModelPool, voxa --jobs N). A source of results that makes no
// model run at all fits behind it as well: every result is asked for by
// the bytes of its "INPUT".
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/shell.hpp"

namespace voxa {

// The command of a model run, in the fit directory or in a work directory.
inline constexpr const char* kModelCommand = "kelvor  > log_kelvor";

struct RunnerCounts {
  std::int64_t started = 0;  // model programs started
  std::int64_t used = 0;     // of those, runs whose result was taken
  std::int64_t reused = 0;   // results taken again for an input seen before
  std::int64_t wasted = 0;   // started but never taken (known at the end)
  std::int64_t stored = 0;   // results taken from the store of model results, no model run made
};

// A model result left away from the fit directory (see ModelRunner::await).
struct AwayResult {
  std::string dir;  // the work directory with the files the run left
  std::string err;  // what the model program wrote on standard error
  int status = 0;   // its wait status
  bool timed_out = false;
};

class ModelRunner {
 public:
  virtual ~ModelRunner() = default;

  // The fit's model run: the result for "INPUT" as it stands in the fit
  // directory, left there as "log_kelvor" and the files beginning with
  // "spect", with what the model program wrote on standard error shown; the
  // status line counts it (a model run, or a result reused). An interrupt
  // meanwhile ends the fit. Says whether the run ended within the time
  // limit and, if so, its wait status (that of the stored run for a result
  // taken from the store).
  virtual ShellEnd run_here() = 0;

  // Whether hints (below) are taken: when they are not, making them is
  // wasted work.
  virtual bool takes_hints() const { return false; }
  // How many model runs go on at once.
  virtual int jobs() const { return 1; }
  // What will or may be needed next, as groups of inputs (the model runs of
  // one trial point): the first `certain` groups will be needed, in this
  // order; the groups after them are alternatives, most useful first.
  // Runs of earlier hints that these groups do not name may be dropped.
  virtual void hint(const std::vector<std::vector<std::string>>& groups, std::size_t certain) = 0;
  // Inputs needed now: they go first and nothing is dropped.
  virtual void hint_first(const std::vector<std::string>& inputs) = 0;

  // A result for `input` that leaves the fit directory alone (evaluations
  // outside the fit): nothing is copied there and nothing is written on
  // standard error. The directory stays until the runner ends.
  virtual AwayResult await(const std::string& input) = 0;
  // Whether a run of `input` has been started (or made) already.
  virtual bool started(const std::string& input) const = 0;

  virtual RunnerCounts counts() const = 0;

  // Ends every model program still running (the signal `signo`, or SIGTERM
  // for 0, to its process group; SIGKILL to the group after a grace
  // period) and removes what the runner keeps on disk. Called at every end
  // of the run, with the signal that ended it or 0; nothing runs after it.
  virtual void shut_down(int signo) = 0;
};

}  // namespace voxa
