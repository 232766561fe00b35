#pragma once
// The error estimate at the best point of a fit (voxa --report): the
// Jacobian of the residuals by central differences, with steps checked
// against the resolution of the model input and of the printed model
// results, and the covariance that follows from it.
#include <cstdint>
#include <string>
#include <vector>

#include "fit/run.hpp"
#include "report/covariance.hpp"
#include "report/profile.hpp"

namespace voxa {

struct Estimate {
  bool made = false;
  std::string why;            // when not made: the reason, one line
  std::vector<double> x;      // the best point (the one of the best-result log)
  std::vector<double> step;   // difference step per free variable; 0: none possible
  std::vector<char> sides;    // 2 central, 1 one-sided (a bound is near), 0 none
  std::vector<char> coarse;   // the largest step still left the change near the printed resolution
  std::vector<int> enlarged;  // how often the step was enlarged (the change was too small)
  std::vector<char> bound_first;  // a bound was within the first step already
  Covariance cov;
  // The template weights fitted at the best point ("weights free"), of
  // those spectra one after another, and their standard errors: those with
  // the variables held together with what the variables' errors add through
  // the change of the weights between the difference points.
  std::vector<double> weights;
  std::vector<double> weight_errors;
  std::vector<std::size_t> points;  // measured points per spectrum
  std::int64_t trial_points = 0;    // points evaluated for the estimate
  std::int64_t model_runs = 0;      // model programs started for it
  std::int64_t results_needed = 0;
  std::int64_t results_reused = 0;  // results of runs made before they were needed
  double seconds = 0;               // wall time of the estimate
  bool profiled = false;            // profiles were asked for
  std::vector<ProfileInterval> profiles;
  std::vector<std::string> not_free;  // names asked for a profile that are no free variable
};

// Which profile intervals to make besides: none, or those of the free
// variables named (every free variable when none is named).
struct ProfileRequest {
  bool on = false;
  std::vector<std::string> symbols;
};

// The difference step of a free variable at value x with free range
// [lower, upper]: a thousandth of the range in whole input resolutions, at
// least ten of them, so that the change it makes stands above the rounding
// of the model input and of the printed model results.
double difference_step(double x, double lower, double upper);

// Estimates at the best point that the objective function recorded in the
// run, with model results that the run's model runner makes away from the
// fit directory (within the run's time limit). Never stops the run: a
// failure is the reason in the result.
Estimate estimate_errors(Run& run, const ProfileRequest& profile = {});

}  // namespace voxa
