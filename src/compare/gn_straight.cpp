// The comparison of one measured spectrum with its fit spectrum: the
// least-squares theory factor, the misfit, "pspect" and the summary lines.
// The sums, the factor and the rms values are single precision.
#include "compare/gn_straight.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "base/files.hpp"
#include "compare/funcalc.hpp"
#include "compare/template_weights.hpp"

namespace voxa {

namespace {

// One step of a single-precision sum: the term and the addition in double,
// the result rounded to single precision.
inline void add(float& sum, double term) { sum = float(double(sum) + term); }

// 64-bit square root of the 64-bit product, rounded to single precision.
inline float rms(double de, float sum) { return float(std::sqrt(de * double(sum))); }

Vec<double> fit_settings(const Spectr& self) {
  Vec<double> aa(self.nmod + 4);
  const bool gap = self.fitpar(4) > 0;
  aa(1) = gap ? self.yexp(1) : 0.0;
  aa(2) = gap ? self.yexp(self.nt) : 0.0;
  aa(3) = self.fitpar(1);
  aa(4) = self.fitpar(4);
  for (std::int32_t k = 1; k <= self.nmod; ++k) aa(4 + k) = self.wgt(1, k);
  return aa;
}

void summary(float rmsfit, float rmsexp, float rmsth, float thfac, const Vec<double>& aa) {
  // More than 19 settings continue on further lines of 19, indented.
  rec::out("(8x,9a)"_fmt, "rms-fit rms-exp  rms-th  th-fac",
           "   bg(0)   bg(e) instr-br gap-bgr  scale_m");
  rec::out(aa.size() > 19 ? "(a,4f8.4,1x,19f8.4/(40x,19f8.4))"_fmt : "(a,4f8.4,1x,19f8.4)"_fmt,
           "opt_fun", double(rmsfit), double(rmsexp), double(rmsth), double(thfac),
           std::span<const double>(aa.data(), std::size_t(aa.size())));
}

}  // namespace

double gn_straight(Spectr& self, std::span<double> work, std::int32_t iprint, CompareTrace& trace,
                   Misfit misfit) {
  const std::int32_t nt = self.nt;
  Vec<double> aa = fit_settings(self);
  if (self.wfree != 0) {
    // under chi-square the weights minimise it too: each point by 1/sigma^2
    // where the points have their own uncertainties
    // where the points have their own uncertainties; and the errors of the
    // weights follow from chi-square alone, as the variables' do
    const bool by_sigma = misfit == Misfit::chi2 && self.sig.size() > 0;
    const double noise2 = misfit != Misfit::chi2 ? 0.0
                          : by_sigma             ? 1.0
                                                 : self.scatter * self.scatter;
    fit_template_weights(self, aa,
                         by_sigma ? std::span<const double>(self.sig.data(), std::size_t(self.nt))
                                  : std::span<const double>(),
                         noise2);
  }
  Vec<double> b_spec(self.mlo, self.mhi, 0.0);
  std::span<double> y = work.first(std::size_t(nt));
  funcalc(self.ymod, self.nmarg, self.nmod, self.de, nt, aa, y, b_spec, &trace);

  float s_ff = 0, s_ef = 0;
  for (std::int32_t i = 1; i <= nt; ++i) {
    add(s_ff, y[i - 1] * y[i - 1]);
    add(s_ef, self.yexp(i) * y[i - 1]);
  }
  float thfac = s_ef / s_ff;
  if (chi2_wanted(misfit)) {
    const std::span<const double> measured(self.yexp.data(), std::size_t(nt));
    const Chi2Fit c = chi2_residuals(measured, y, point_sigmas(self, y));
    self.chi2 = c.chi2;
    // the fit spectrum shown is the one whose chi-square is minimised
    if (misfit == Misfit::chi2) thfac = float(c.scale);
  }

  std::vector<double> d(static_cast<std::size_t>(nt));
  float s_dd = 0;
  for (std::int32_t i = 1; i <= nt; ++i) {
    y[i - 1] = y[i - 1] * double(thfac);
    d[i - 1] = y[i - 1] - self.yexp(i);
    add(s_dd, d[i - 1] * d[i - 1]);
  }
  const float rmsfit = rms(self.de, s_dd);

  static const rec::RealRecord pline("(f10.3,1p,9e14.3)"_fmt, 4);
  float s_yy = 0, s_ee = 0;
  {
    // the whole file is made in memory and handed over in one piece
    thread_local std::string text;
    text.clear();
    text.reserve(std::size_t(nt) * 53);  // f10.3 and three e14.3, line end
    double e = self.e1;
    for (std::int32_t i = 1; i <= nt; ++i) {
      const double line[] = {e, y[i - 1], d[i - 1], self.yexp(i)};
      pline.write(text, line);
      add(s_yy, y[i - 1] * y[i - 1]);
      add(s_ee, self.yexp(i) * self.yexp(i));
      e += self.de;
    }
    rec::OutFile pspect("pspect");
    pspect.put(text);
    pspect.close();
  }
  const float rmsth = rms(self.de, s_yy);
  const float rmsexp = rms(self.de, s_ee);

  if (iprint > 0) summary(rmsfit, rmsexp, rmsth, thfac, aa);
  return misfit == Misfit::chi2 ? self.chi2 : double(rmsfit);
}

}  // namespace voxa
