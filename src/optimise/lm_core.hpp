#pragma once
// A bounded Levenberg-Marquardt search on the residuals of the spectra,
// written over a batch evaluation of trial points: each iteration hands
// the finite-difference points of its Jacobian over in one batch and a few
// candidate steps (one per damping value) in the next, so that whoever
// evaluates them may run their model runs at once. lm_minimize runs it on
// the model runner and the console; tests run it on known functions.
//
// What is minimised is the value of the simplex: the sum over the spectra
// of each spectrum's misfit (the norm of its residuals) plus the soft-zone
// penalty (the sum of the squared depths into the soft zones). Its
// Gauss-Newton model weights spectrum s by 1 / sqrt(c_s), c_s its misfit at
// the current point, and the zone depths by sqrt(2): the weighted sum of
// squares, halved, then has the value's gradient at that point and lies
// above the value everywhere up to a constant (c_s + m^2 / c_s >= 2 m), so
// a step that lowers it lowers the value and the search ends at a minimum
// of the value itself.
#include <cstdint>
#include <functional>
#include <vector>

namespace voxa::optimise {

// What a trial point gave: the residuals of each spectrum and the depth of
// each variable in its soft zone (0 inside the free range, 1 at the hard
// limit), or a failure (no result, not a number, a time limit).
struct LmOutcome {
  bool ok = false;
  std::vector<std::vector<double>> spectra;
  std::vector<double> zones;
};

// The value minimised at a trial point that did not fail.
double lm_value(const LmOutcome& o);

// Evaluates trial points, one outcome per point in their order.
using LmBatch = std::function<std::vector<LmOutcome>(const std::vector<std::vector<double>>&)>;

// Where the search may go and how it measures its steps, per variable.
struct LmBox {
  std::vector<double> lower, upper;  // the lowest and highest value a trial point may have
  std::vector<double> scale;         // the width of the free range: the unit of a step
  std::vector<double> step;          // the finite-difference step, whole resolutions
  // The resolution at which a value reaches the model: every trial point
  // is a whole multiple of it.
  std::function<double(double)> resolution;
};

struct LmSettings {
  std::int32_t max_iterations = 60;                   // per pass (the first and the restart)
  double damping = 1e-2;                              // relative to the curvature, at a start
  std::vector<double> candidates = {0.1, 1.0, 10.0};  // factors of the damping tried at once
  double small_reduction = 1e-4;                      // relative lowering that counts as none
  std::int32_t small_reductions = 3;                  // in a row: the pass ends
};

enum class LmStop { resolution, reduction, iterations, failed_start };

// One iteration: its number (0 for the start point), whether it found a
// new best point, the best value, the damping of the step taken (or the
// one tried next), the largest change of a variable, trial points so far.
struct LmLine {
  std::int32_t iteration = 0;
  bool improved = false;
  double value = 0;
  double damping = 0;
  double step = 0;
  std::int64_t points = 0;
  const std::vector<double>* x = nullptr;  // the best point
};

struct LmEvents {
  std::function<void(const LmLine&)> line;
  // a new best point, its outcome and value
  std::function<void(const std::vector<double>&, const LmOutcome&, double)> best;
  // a pass ended; `restart`: the confirming pass from the best point follows
  std::function<void(LmStop, bool restart)> stop;
};

struct LmResult {
  bool ok = false;  // the start point gave a result
  std::vector<double> x;
  double value = 0;
  std::int32_t iterations = 0;
  std::int64_t points = 0;
};

// The search from x0 (moved onto the resolution grid and into the box).
LmResult lm_run(const LmBatch& batch, const LmBox& box, const std::vector<double>& x0,
                const LmEvents& events, const LmSettings& settings = {});

}  // namespace voxa::optimise
