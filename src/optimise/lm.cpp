// The Levenberg-Marquardt minimiser on the model runs: the box of the free
// variables, the batches of trial points, the progress lines and the
// best-result log.
#include "optimise/lm.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/format.hpp"
#include "base/status_line.hpp"
#include "model/wrinput.hpp"
#include "optimise/afun.hpp"
#include "optimise/inp_lo.hpp"
#include "optimise/penalty.hpp"
#include "optimise/simplex_core.hpp"
#include "report/estimate.hpp"
#include "report/trial_residuals.hpp"
#include "tables/spectr.hpp"
#include "tables/voxa_data.hpp"

namespace voxa {

namespace {

using optimise::LmOutcome;

double on_grid(double v) {
  const double q = input_resolution(v);
  return std::round(v / q) * q;
}

// Whether a value of variable k lies at or beyond a hard bound (a point
// there runs no model).
bool beyond(std::int32_t k, double v) {
  return (v < vd.pmin(k) && !(v > vd.pminb(k))) || (v > vd.pmax(k) && !(v < vd.pmaxb(k)));
}

// The search moves on the grid of values that reach the model. Of the
// values that give the model the same input as a grid point (those within
// half a resolution of it), the one that stands for it lies nearest the
// free range: a point in a soft zone then pays the least penalty for what
// the model sees (a fraction below the half, so that the model input stays
// that of the grid point).
std::vector<double> standing_for(std::vector<double> x) {
  for (std::int32_t k = 1; k <= vd.ndim; ++k) {
    double& v = x[std::size_t(k - 1)];
    const double shift = 0.49 * input_resolution(v);
    if (v > vd.pmax(k)) v = std::max(v - shift, vd.pmax(k));
    if (v < vd.pmin(k)) v = std::min(v + shift, vd.pmin(k));
  }
  return x;
}

// The trial points may go wherever the model runs: from the first value on
// the resolution grid inside the lower hard bound to the last inside the
// upper one. Steps are measured in the free range; the difference steps
// are those of the error estimate.
optimise::LmBox box_of(const std::vector<double>& x0) {
  optimise::LmBox b;
  for (std::int32_t k = 1; k <= vd.ndim; ++k) {
    double lo = on_grid(vd.pminb(k)), hi = on_grid(vd.pmaxb(k));
    while (beyond(k, lo) && lo < hi) lo = on_grid(lo + input_resolution(lo));
    while (beyond(k, hi) && hi > lo) hi = on_grid(hi - input_resolution(hi));
    b.lower.push_back(lo);
    b.upper.push_back(hi);
    const double range = vd.pmax(k) - vd.pmin(k);
    b.scale.push_back(range > 0 ? range : 1.0);
    b.step.push_back(difference_step(x0[std::size_t(k - 1)], vd.pmin(k), vd.pmax(k)));
  }
  b.resolution = input_resolution;
  return b;
}

// One batch of trial points through the model runner: as many model runs
// at once as it has places, each point's residuals split by spectrum.
std::vector<LmOutcome> evaluate(Run& run, TrialCounts& counts,
                                const std::vector<std::vector<double>>& xs) {
  const std::vector<Trial> trials = evaluate_trials(run.model(), xs, counts);
  std::vector<LmOutcome> out(xs.size());
  for (std::size_t i = 0; i < xs.size(); ++i) {
    ++run.objective().evaluations;
    if (!trials[i].ok) continue;
    LmOutcome& o = out[i];
    o.ok = true;
    std::size_t from = 0;
    for (std::int32_t s = 1; s <= sd.nspec; ++s) {
      const std::size_t nt = std::size_t(std::max(sd.spect(s).nt, 0));
      const auto first = trials[i].r.begin() + std::ptrdiff_t(std::min(from, trials[i].r.size()));
      const auto last =
          trials[i].r.begin() + std::ptrdiff_t(std::min(from + nt, trials[i].r.size()));
      o.spectra.emplace_back(first, last);
      from += nt;
    }
    o.zones = soft_zone_depths(standing_for(xs[i]));
    status::evaluation(optimise::lm_value(o));
  }
  return out;
}

// A new best point: the best-result log and what the run keeps of it.
void keep_best(Run& run, const std::vector<double>& x, const LmOutcome& o, double value) {
  ObjectiveState& st = run.objective();
  std::vector<double> misfits;
  double ymax = 0;
  for (const std::vector<double>& r : o.spectra) {
    double ss = 0;
    for (const double e : r) ss += e * e;
    misfits.push_back(std::sqrt(ss));
    ymax = std::max(ymax, misfits.back());
  }
  double pen = 0;
  for (const double t : o.zones) pen += t * t;
  const std::vector<double> v = standing_for(x);
  write_inp_lo(value, ymax, v);
  st.yfunm = value;
  st.xbest = v;
  st.misfits = misfits;
  st.penbest = pen;
}

void heading(const optimise::LmSettings& s) {
  rec::out("(a,2i3,i5,1p,2e12.2)"_fmt, "lm start", vd.ndim, std::int32_t(s.candidates.size()),
           s.max_iterations, s.damping, s.small_reduction);
  rec::Writer w("(a,30i6)"_fmt, rec::console());
  w << "      iter        value   damping     step    runs    k=1";
  const std::int32_t n = std::min(vd.ndim, optimise::kShownVars);
  for (std::int32_t k = 2; k <= n; ++k) w << k;
  w.end();
}

void progress(const optimise::LmLine& l, std::int64_t runs) {
  {
    rec::Writer w("(a,i8,f13.7,1p,e10.2,0p,f9.4,i8,(30f6.2))"_fmt, rec::console());
    w << (l.improved ? "LM" : "lm") << l.iteration << l.value << l.damping << l.step
      << std::int32_t(std::min<std::int64_t>(runs, 99999999));
    optimise::detail::put_coords(w, l.x->data(), vd.ndim);
    w.end();
  }
  rec::depose();
}

void stopped(optimise::LmStop why, bool restart) {
  using optimise::LmStop;
  switch (why) {
    case LmStop::resolution:
      rec::out("(a)"_fmt, "lm converged: no step of a whole input resolution lowers the value");
      break;
    case LmStop::reduction:
      rec::out("(a)"_fmt, "lm converged: the value fell by less than 1e-4 of itself 3 times");
      break;
    case LmStop::iterations:
      rec::out("(a)"_fmt, " Warning: lm exceeding maximum iterations (not converged)");
      break;
    case LmStop::failed_start:
      rec::out("(a)"_fmt, "lm: the start point gave no model result");
      break;
  }
  if (restart) rec::out("(a)"_fmt, "lm restart from the best point, central differences");
}

}  // namespace

void lm_minimize(Run& run, Mat<double>& p, const optimise::LmSettings& settings) {
  const std::size_t n = std::size_t(vd.ndim);
  std::vector<double> x0(p.col(1), p.col(1) + n);
  TrialCounts counts;
  const optimise::LmBatch batch = [&](const std::vector<std::vector<double>>& xs) {
    return evaluate(run, counts, xs);
  };
  optimise::LmEvents events;
  events.line = [&](const optimise::LmLine& l) { progress(l, counts.needed); };
  events.best = [&](const std::vector<double>& x, const LmOutcome& o, double value) {
    keep_best(run, x, o, value);
  };
  events.stop = stopped;
  heading(settings);
  const optimise::LmResult res = optimise::lm_run(batch, box_of(x0), x0, events, settings);
  const std::vector<double> best = standing_for(res.x);
  for (std::size_t k = 0; k < n; ++k) p(std::int32_t(k + 1), 1) = best[k];

  // The reporting evaluation of the best point has the last word in the
  // best-result log: the value there is the one the console shows.
  run.objective().yfunm = std::numeric_limits<double>::infinity();
  double value = 0;
  afun(run, value, std::span<const double>(best), 2);
  rec::depose();
}

}  // namespace voxa
