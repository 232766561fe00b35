#pragma once
// Evaluating one spectrum at a trial point.
#include <cstdint>
#include <optional>
#include <span>

#include "fit/point_failure.hpp"
#include "fit/run.hpp"
#include "tables/spectr.hpp"

namespace voxa {

// Evaluates spectrum `ispec` for the parameter vector x: model result (from
// the run's model runner) or archived result per template, then the
// comparison fit. A model run that fails is made again as often as the run
// allows (Run::model_retries()). Returns why the spectrum has no misfit when
// it has none: its model run took longer than the time limit, its model
// result cannot be used, or, where failed points are rejected, its model
// program ended with a status other than 0 or its misfit is not a finite
// number. The caller decides whether that stops the fit.
std::optional<PointFailure> eval_spectr(Run& run, Spectr& self, double& misfit,
                                        std::span<const double> x, std::int32_t iprint,
                                        std::int32_t ispec);

}  // namespace voxa
