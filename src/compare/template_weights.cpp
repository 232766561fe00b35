// Template weights fitted at a trial point by non-negative least squares.
#include "compare/template_weights.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "compare/funcalc.hpp"
#include "compare/nnls.hpp"

namespace voxa {

Vec<double> shown_weights(const std::vector<double>& c, const Vec<double>& start, bool sum1) {
  const std::int32_t n = start.size();
  Vec<double> w(n, 0.0);
  double sum = 0, start_sum = 0;
  for (std::int32_t k = 1; k <= n; ++k) {
    sum += c[std::size_t(k - 1)];
    start_sum += start(k);
  }
  if (!(sum > 0)) return start;
  // Only the ratios are fitted (the scale takes the rest): the first
  // template keeps its start weight, or, when it has none or was left out
  // of the fit, the weights keep the sum of the start weights.
  const double c1 = c[0];
  const double factor = sum1 ? 1 / sum : c1 > 0 && start(1) > 0 ? start(1) / c1 : start_sum / sum;
  for (std::int32_t k = 1; k <= n; ++k) w(k) = c[std::size_t(k - 1)] * factor;
  if (!sum1 && c1 > 0 && start(1) > 0) w(1) = start(1);  // kept exactly, not c1 * start / c1
  return w;
}

namespace {

// The inverse of the symmetric matrix a (order m, row by row) by
// Gauss-Jordan elimination; empty when it is singular.
std::vector<double> inverse(std::vector<double> a, std::size_t m) {
  std::vector<double> inv(m * m, 0.0);
  for (std::size_t i = 0; i < m; ++i) inv[i * m + i] = 1;
  for (std::size_t k = 0; k < m; ++k) {
    std::size_t piv = k;
    for (std::size_t r = k + 1; r < m; ++r) {
      if (std::fabs(a[r * m + k]) > std::fabs(a[piv * m + k])) piv = r;
    }
    if (!(std::fabs(a[piv * m + k]) > 0)) return {};
    for (std::size_t c = 0; c < m; ++c) {
      std::swap(a[k * m + c], a[piv * m + c]);
      std::swap(inv[k * m + c], inv[piv * m + c]);
    }
    const double d = a[k * m + k];
    for (std::size_t c = 0; c < m; ++c) {
      a[k * m + c] /= d;
      inv[k * m + c] /= d;
    }
    for (std::size_t r = 0; r < m; ++r) {
      if (r == k) continue;
      const double f = a[r * m + k];
      for (std::size_t c = 0; c < m; ++c) {
        a[r * m + c] -= f * a[k * m + c];
        inv[r * m + c] -= f * inv[k * m + c];
      }
    }
  }
  return inv;
}

// The weight of point i (from 0) in the sums: 1 / sigma_i^2 where each point
// has its uncertainty, else 1 (one uncertainty for all changes no ratio).
double point_weight(std::span<const double> sigma, std::size_t i) {
  return sigma.size() > i ? 1 / (sigma[i] * sigma[i]) : 1.0;
}

// d w_k / d c_j of the weights shown (shown_weights) for the combination c.
double shown_slope(const std::vector<double>& c, const Vec<double>& start, bool sum1, std::size_t k,
                   std::size_t j) {
  double sum = 0, start_sum = 0;
  for (std::size_t i = 0; i < c.size(); ++i) {
    sum += c[i];
    start_sum += start(int(i) + 1);
  }
  const double delta = k == j ? 1.0 : 0.0;
  if (sum1) return (delta - c[k] / sum) / sum;
  if (c[0] > 0 && start(1) > 0) {
    // (c_k / c_0) / c_0, so that the kept first weight has a slope of exactly 0
    return start(1) * (delta / c[0] - (j == 0 ? c[k] / c[0] / c[0] : 0.0));
  }
  return start_sum * (delta - c[k] / sum) / sum;
}

// The noise of a point of unit weight from the residuals of the
// combination c, whose positive elements P are the values it fits.
double residual_noise(const TemplateFit& f, const std::vector<std::size_t>& P, const Spectr& self,
                      std::span<const double> sigma) {
  const std::size_t nt = std::size_t(self.nt);
  double rr = 0;
  for (std::size_t i = 0; i < nt; ++i) {
    double y = 0;
    for (std::size_t k : P) y += f.c[k] * f.cols[k][i];
    const double d = self.yexp(int(i) + 1) - y;
    rr += d * d * point_weight(sigma, i);
  }
  return rr / double(nt - P.size());
}

}  // namespace

Vec<double> weight_errors(const TemplateFit& f, const Spectr& self, bool sum1,
                          std::span<const double> sigma, double noise2) {
  const std::vector<double>& c = f.c;
  const std::vector<double>& G = f.G;
  const Vec<double>& start = f.start;
  const std::size_t n = std::size_t(start.size()), nt = std::size_t(self.nt);
  Vec<double> err(int(n), std::numeric_limits<double>::quiet_NaN());
  if (c.size() != n) return err;  // nothing was fitted
  std::vector<std::size_t> P;
  for (std::size_t k = 0; k < n; ++k) {
    if (c[k] > 0) P.push_back(k);
  }
  if (P.empty() || nt <= P.size()) return err;
  const double s2 = noise2 > 0 ? noise2 : residual_noise(f, P, self, sigma);
  const std::size_t m = P.size();
  std::vector<double> g(m * m);
  for (std::size_t a = 0; a < m; ++a) {
    for (std::size_t b = 0; b < m; ++b) g[a * m + b] = G[P[a] * n + P[b]];
  }
  const std::vector<double> inv = inverse(g, m);
  if (inv.empty()) return err;
  for (std::size_t k = 0; k < n; ++k) {
    if (!(c[k] > 0)) continue;
    double var = 0;
    for (std::size_t a = 0; a < m; ++a) {
      for (std::size_t b = 0; b < m; ++b) {
        var += shown_slope(c, start, sum1, k, P[a]) * s2 * inv[a * m + b] *
               shown_slope(c, start, sum1, k, P[b]);
      }
    }
    err(int(k) + 1) = std::sqrt(std::max(var, 0.0));
  }
  return err;
}

TemplateFit solve_template_weights(const Spectr& self, const Mat<double>& ymod,
                                   const Vec<double>& aa, std::span<const double> sigma) {
  const std::int32_t n = self.nmod, nt = self.nt;
  TemplateFit f;
  f.start = Vec<double>(n > 0 ? n : 1, 0.0);
  for (std::int32_t k = 1; k <= n; ++k) f.start(k) = self.wgt(1, k);
  f.shown = f.start;
  if (n <= 0 || nt <= 0) return f;
  // Each template alone, with unit weight, through the broadening.
  f.cols.assign(std::size_t(n), std::vector<double>(std::size_t(nt), 0.0));
  Vec<double> one = aa;
  Vec<double> b_spec(self.mlo, self.mhi, 0.0);
  for (std::int32_t k = 1; k <= n; ++k) {
    for (std::int32_t j = 1; j <= n; ++j) one(4 + j) = j == k ? 1.0 : 0.0;
    funcalc(ymod, self.nmarg, n, self.de, nt, one, f.cols[std::size_t(k - 1)], b_spec, nullptr);
  }
  f.G.assign(std::size_t(n * n), 0.0);
  std::vector<double> h(std::size_t(n), 0.0);
  for (std::size_t a = 0; a < std::size_t(n); ++a) {
    const std::vector<double>& ca = f.cols[a];
    for (std::size_t i = 0; i < std::size_t(nt); ++i) {
      h[a] += ca[i] * self.yexp(int(i) + 1) * point_weight(sigma, i);
    }
    for (std::size_t b = 0; b <= a; ++b) {
      double s = 0;
      for (std::size_t i = 0; i < std::size_t(nt); ++i) {
        s += ca[i] * f.cols[b][i] * point_weight(sigma, i);
      }
      f.G[a * std::size_t(n) + b] = f.G[b * std::size_t(n) + a] = s;
    }
  }
  f.c = nnls(f.G, h);
  f.shown = shown_weights(f.c, f.start, self.wfree == 2);
  return f;
}

void fit_template_weights(Spectr& self, Vec<double>& aa, std::span<const double> sigma,
                          double noise2) {
  if (self.nmod <= 0 || self.nt <= 0) return;
  const TemplateFit f = solve_template_weights(self, self.ymod, aa, sigma);
  self.wfit = f.shown;
  self.werr = weight_errors(f, self, self.wfree == 2, sigma, noise2);
  for (std::int32_t k = 1; k <= self.nmod; ++k) aa(4 + k) = f.shown(k);
}

}  // namespace voxa
