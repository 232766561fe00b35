#pragma once
// One run of the fit and what it owns from its start to its end: where the
// model results come from (the model program in place, or the pool of
// concurrent model runs), the time limit of a model run, what the objective
// function keeps from one evaluation to the next, and the comparison trace.
// The driver makes one from the command line; the objective function, the
// evaluation of a spectrum, the scan, the simplex and the error estimate
// are handed it. A test starts afresh by making a new one.
#include <cstdint>
#include <memory>
#include <vector>

#include "compare/chi2.hpp"
#include "compare/trace.hpp"
#include "fit/point_failure.hpp"
#include "model/model_runner.hpp"
#include "model/stored_results.hpp"

namespace voxa {

struct RunSettings {
  int jobs = 1;                          // model runs at once; above 1 the pool runs them
  double model_timeout = 0;              // seconds a model run may take; 0: no limit
  std::shared_ptr<StoredResults> store;  // the store of model results, if one is used
  int model_retries = 0;                 // times a failed model run is made again
  FailedPoints failed_points = FailedPoints::stop;
  Misfit misfit = Misfit::rms;  // what the objective sums over the spectra
};

// What the objective function keeps from one evaluation to the next.
struct ObjectiveState {
  double yfun0 = 0;              // value of the last reference evaluation (iprint 1)
  double yfunm = 0;              // lowest value since then, that evaluation included
  std::int64_t evaluations = 0;  // calls, all of them
  std::vector<double> xbest;     // the point the best-result log holds
  std::vector<double> misfits;   // there, the misfit of each spectrum
  double penbest = 0;            // there, the bound penalty
  std::int64_t rejected = 0;     // trial points rejected: their model runs failed
  std::vector<double> chi2s;     // there, each spectrum's chi-square, where it is wanted
};

class Run {
 public:
  // Works in the current directory, the fit directory: the model runs in
  // place for one job, in the pool of concurrent runs for more (either
  // removes a work folder that a killed run left).
  explicit Run(const RunSettings& settings);
  // A run whose model results come from `model` (for tests).
  Run(std::unique_ptr<ModelRunner> model, double model_timeout);
  // The same with the handling of failed model runs.
  Run(std::unique_ptr<ModelRunner> model, const RunSettings& settings);
  // However the run ends, no model program outlives it: every one still
  // running is ended with the signal that ended the run (SIGTERM when none
  // did), and the work folder of concurrent runs goes.
  ~Run();
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  ModelRunner& model() { return *model_; }
  double model_timeout() const { return model_timeout_; }
  int model_retries() const { return model_retries_; }
  FailedPoints failed_points() const { return failed_points_; }
  // Whether a failed model run and a failed trial point are named on
  // standard error: once the user has asked for them to be handled.
  bool names_failures() const {
    return model_retries_ > 0 || failed_points_ == FailedPoints::reject;
  }
  ObjectiveState& objective() { return objective_; }
  const ObjectiveState& objective() const { return objective_; }
  CompareTrace& trace() { return trace_; }
  Misfit misfit() const { return misfit_; }
  void set_misfit(Misfit m) { misfit_ = m; }

 private:
  std::unique_ptr<ModelRunner> model_;
  double model_timeout_;
  int model_retries_ = 0;
  FailedPoints failed_points_ = FailedPoints::stop;
  Misfit misfit_ = Misfit::rms;
  ObjectiveState objective_;
  CompareTrace trace_;
};

}  // namespace voxa
