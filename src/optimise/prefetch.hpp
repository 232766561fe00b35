#pragma once
// Model runs started ahead of need (voxa --jobs N above 1): for the trial
// points that the scan or the simplex will probably evaluate next, the
// "INPUT" of every model run their evaluation would make, handed to the pool
// of model runs. With a runner that takes no hints (the model run in place)
// every call here does nothing.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "model/model_runner.hpp"

namespace voxa {

struct TrialPoint {
  std::vector<double> x;    // the parameter vector
  std::int32_t iprint = 0;  // the evaluation flag it will be evaluated with
};

// The points that will be evaluated next, in order (the first `certain`),
// then alternatives of which perhaps one will be evaluated after them, most
// likely first. Runs of earlier hints that these points do not need are
// dropped.
void prefetch(ModelRunner& model, std::span<const TrialPoint> points, std::size_t certain);

// The point about to be evaluated: its runs go first, nothing is dropped.
void prefetch_now(ModelRunner& model, std::span<const double> x, std::int32_t iprint);

}  // namespace voxa
