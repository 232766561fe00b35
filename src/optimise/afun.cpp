// The objective function: bound penalty plus the misfits of all spectra.
// Keeps the best value since the reference evaluation and rewrites the
// best-result log whenever it strictly improves; reporting evaluations keep
// every fitted spectrum, draw the plot sheet and write one console line.
#include "optimise/afun.hpp"

#include <limits>

#include "base/files.hpp"
#include "base/shell.hpp"
#include "base/status_line.hpp"
#include "optimise/fitted_weights.hpp"
#include "optimise/inp_lo.hpp"
#include "optimise/penalty.hpp"
#include "optimise/prefetch.hpp"
#include "plot/mk_plots.hpp"
#include "spectra/eval_spectr.hpp"

namespace voxa {

namespace {

// Keeps the fitted spectrum of spectrum i as p101, p102, ...
void keep_fitted(std::int32_t i) {
  rec::TextBuffer name(4);
  rec::write(name, "(a,i3)"_fmt, "p", i + 100);
  rec::TextBuffer cmd(80);
  rec::write(cmd, "(9a)"_fmt, "cp pspect ", name.text());
  shell(cmd.text());
}

// A failed point: named on standard error once the user has asked for
// failures to be handled; then the stop, or the rejection.
PointValue failed_point(Run& run, const PointFailure& f, std::span<const double> x,
                        std::int32_t iprint) {
  const bool reject = run.failed_points() == FailedPoints::reject;
  if (run.names_failures()) {
    rec::flush_all();  // in a log of both, after what the console had before
    const std::string values = point_values(x);  // none in a run with nothing free
    status::say("voxa: trial point " + values + (values.empty() ? "" : " ") + "failed: " +
                f.reason() + (reject ? "; rejected as worse than every other point" : ""));
  }
  if (!reject) stop_at(f);
  ObjectiveState& st = run.objective();
  ++st.rejected;
  status::point_rejected();
  rec::out("(2a)"_fmt, "Rejected trial point: ", f.reason());
  const double inf = std::numeric_limits<double>::infinity();
  // A reference point without a value leaves the best-result log to the
  // first point that has one.
  if (iprint == 1) st.yfun0 = st.yfunm = inf;
  status::evaluation(inf);
  return PointValue{inf, f};
}

}  // namespace

PointValue evaluate_point(Run& run, std::span<const double> x, std::int32_t iprint) {
  ObjectiveState& st = run.objective();
  ++st.evaluations;
  double pen = 0;
  std::int32_t hard = 0;
  penalty(pen, hard, x);

  double ymax = 0;
  double value = 0;
  thread_local std::vector<double> misfits, chi2s;
  misfits.assign(std::size_t(sd.nspec), 0.0);
  chi2s.assign(std::size_t(sd.nspec), 0.0);
  if (hard == 1) {
    // At or beyond a hard bound: worse than the reference by at least 1,
    // without running the model.
    value = pen + st.yfun0;
  } else {
    prefetch_now(run.model(), x, iprint);
    value = pen;
    for (std::int32_t i = 1; i <= sd.nspec; ++i) {
      double misfit = 0;
      if (const auto failure = eval_spectr(run, sd.spect(i), misfit, x, iprint, i)) {
        return failed_point(run, *failure, x, iprint);
      }
      value += misfit;
      misfits[std::size_t(i - 1)] = misfit;
      chi2s[std::size_t(i - 1)] = sd.spect(i).chi2;
      if (misfit > ymax) ymax = misfit;
      if (iprint > 0) keep_fitted(i);
    }
  }

  if (iprint > 0) mk_plots();
  if (iprint == 1) st.yfun0 = value;
  if (iprint > 0) {
    rec::out("(a,i3,4f15.7)"_fmt, "afun=", iprint, value, pen);
  }
  if (iprint == 1) st.yfunm = value;
  if (value < st.yfunm || iprint == 1) {
    st.yfunm = value;
    write_inp_lo(value, ymax, x);
    keep_best_weights();
    st.xbest.assign(x.begin(), x.end());
    st.misfits = misfits;
    st.chi2s = chi2s;
    st.penbest = pen;
  }
  status::evaluation(value);
  return PointValue{value, std::nullopt};
}

void afun(Run& run, double& value, std::span<const double> x, std::int32_t iprint) {
  value = evaluate_point(run, x, iprint).value;
}

}  // namespace voxa
