// The objective function: bound penalty plus the misfits of all spectra.
// Keeps the best value since the reference evaluation and rewrites the
// best-result log whenever it strictly improves; reporting evaluations keep
// every fitted spectrum, draw the plot sheet and write one console line.
#include "optimise/afun.hpp"

#include "base/files.hpp"
#include "base/shell.hpp"
#include "base/status_line.hpp"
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

}  // namespace

void afun(Run& run, double& value, std::span<const double> x, std::int32_t iprint) {
  ObjectiveState& st = run.objective();
  ++st.evaluations;
  double pen = 0;
  std::int32_t hard = 0;
  penalty(pen, hard, x);

  double ymax = 0;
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
      eval_spectr(run, sd.spect(i), misfit, x, iprint, i);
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
    st.xbest.assign(x.begin(), x.end());
    st.misfits = misfits;
    st.chi2s = chi2s;
    st.penbest = pen;
  }
  status::evaluation(value);
}

}  // namespace voxa
