// Chi-square of a spectrum: the weighted scale, the residuals, the scatter
// that stands in for uncertainties that are not given.
#include "compare/chi2.hpp"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "base/files.hpp"
#include "tables/spectr.hpp"

namespace voxa {

namespace {

// Works out chi-square for one spectrum, supplies the uncertainties it needs and formats the
// closing figures. point_sigmas hands out either the spectrum's own sigma column or a single value
// from residual_scatter, and chi2_residuals accepts both forms because a sigma span of length one
// applies to every point. Chi2Summary holds the totals, from which reduced and chi2_line make the
// printed result.
double sigma_at(std::span<const double> sigma, std::size_t i) {
  return sigma.size() == 1 ? sigma[0] : sigma[i];
}

}  // namespace

// Both `fit` and a non-empty `r` must be at least as long as `measured`, and no sigma may be 0,
// since each point is divided by it.
Chi2Fit chi2_residuals(std::span<const double> measured, std::span<const double> fit,
                       std::span<const double> sigma, std::span<double> r) {
  const std::size_t n = measured.size();
  double sff = 0, sef = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double w = 1 / (sigma_at(sigma, i) * sigma_at(sigma, i));
    sff += w * fit[i] * fit[i];
    sef += w * measured[i] * fit[i];
  }
  Chi2Fit c;
  // Setting the derivative of the weighted sum to zero gives sef / sff. Measured 2, 4 against fit
  // 1, 2 with sigma 1 gives 10 / 5 = 2 and a chi-square of 0.
  c.scale = sff > 0 ? sef / sff : 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    const double ri = (c.scale * fit[i] - measured[i]) / sigma_at(sigma, i);
    c.chi2 += ri * ri;
    if (!r.empty()) r[i] = ri;
  }
  return c;
}

double residual_scatter(std::span<const double> measured, std::span<const double> fit) {
  const std::size_t n = measured.size();
  double sff = 0, sef = 0, see = 0;
  for (std::size_t i = 0; i < n; ++i) {
    sff += fit[i] * fit[i];
    sef += measured[i] * fit[i];
    see += measured[i] * measured[i];
  }
  const double scale = sff > 0 ? sef / sff : 0.0;
  double sdd = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double d = scale * fit[i] - measured[i];
    sdd += d * d;
  }
  // One degree of freedom goes to the scale; a single point leaves none, so its scatter counts as
  // 0 and the floor applies.
  const double scatter = n > 1 ? std::sqrt(sdd / double(n - 1)) : 0.0;
  const double floor = 1e-6 * std::sqrt(see / double(n > 0 ? n : 1));
  return scatter > floor ? scatter : floor;
}

std::span<const double> point_sigmas(Spectr& self, std::span<const double> fit) {
  if (self.sig.size() > 0) return {self.sig.data(), std::size_t(self.sig.size())};
  // Computed once and kept in the spectrum, so later evaluations are weighed by the same sigma and
  // their chi-squares stay comparable.
  if (!(self.scatter > 0)) {
    self.scatter = residual_scatter({self.yexp.data(), std::size_t(self.nt)}, fit);
    rec::out("(3a,1p,e12.4)"_fmt, "  sigma of ", rec::trim_right(self.fname),
             " from its residual scatter at the first point evaluated:", self.scatter);
  }
  // The span points into `self`, so it must not outlive the spectrum.
  return {&self.scatter, 1};
}

bool chi2_wanted(Misfit misfit) {
  if (misfit == Misfit::chi2) return true;
  for (std::int32_t s = 1; s <= sd.nspec; ++s) {
    if (sd.spect(s).sig.size() > 0) return true;
  }
  return false;
}

double Chi2Summary::reduced() const {
  // With 100 points, 5 free variables, 2 scales and 1 weight, chi-square is divided by 92. With
  // nothing left over the result is NaN.
  const std::int64_t dof = points - free_variables - scales - weights;
  return dof > 0 ? chi2 / double(dof) : std::numeric_limits<double>::quiet_NaN();
}

std::string chi2_line(const Chi2Summary& s) {
  char buf[240];
  if (s.weights > 0) {
    std::snprintf(buf, sizeof buf,
                  "chi2 = %.6g over %lld points, %d free variables, %d scales and %d fitted "
                  "weights: reduced chi2 = %.6g",
                  s.chi2, static_cast<long long>(s.points), int(s.free_variables), int(s.scales),
                  int(s.weights), s.reduced());
    return buf;
  }
  std::snprintf(
      buf, sizeof buf,
      "chi2 = %.6g over %lld points, %d free variables and %d scales: reduced chi2 = %.6g", s.chi2,
      static_cast<long long>(s.points), int(s.free_variables), int(s.scales), s.reduced());
  return buf;
}

}  // namespace voxa
