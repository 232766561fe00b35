#pragma once
// The objective function.
#include <cstdint>
#include <optional>
#include <span>

#include "fit/point_failure.hpp"
#include "fit/run.hpp"

namespace voxa {

// The evaluation of a trial point as a value: the objective value, or why
// the point has none.
struct PointValue {
  double value = 0;  // +infinity for a failed point: worse than every other point
  std::optional<PointFailure> failure;
};

// The objective at x as afun below reckons it. A point whose model run
// fails (after the retries the run allows) stops the fit where failed
// points stop it (the default), with the words it always had; where they
// are rejected, it comes back as a failure: said on the console ("Rejected
// trial point: " and the reason) and, with its values, on standard error,
// counted in the run's objective state, and nothing of it is kept (no
// best-result log, no fitted spectra, no plot sheet).
PointValue evaluate_point(Run& run, std::span<const double> x, std::int32_t iprint);

// The value of the objective at x, with the evaluation flag iprint (0
// ordinary, 1 reference, 2 and above reporting); keeps the run's objective
// state (Run::objective()). A rejected point has the value +infinity.
void afun(Run& run, double& value, std::span<const double> x, std::int32_t iprint);

}  // namespace voxa
