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
    return start(1) * (delta / c[0] - (j == 0 ? c[k] / (c[0] * c[0]) : 0.0));
  }
  return start_sum * (delta - c[k] / sum) / sum;
}

}  // namespace

Vec<double> weight_errors(const std::vector<double>& c, const std::vector<double>& G,
                          const std::vector<std::vector<double>>& cols, const Spectr& self,
                          const Vec<double>& start, bool sum1, std::span<const double> sigma) {
  const std::size_t n = c.size(), nt = std::size_t(self.nt);
  Vec<double> err(int(n), std::numeric_limits<double>::quiet_NaN());
  std::vector<std::size_t> P;
  for (std::size_t k = 0; k < n; ++k) {
    if (c[k] > 0) P.push_back(k);
  }
  if (P.empty() || nt <= P.size()) return err;
  // the noise of the spectrum from its residuals at this point
  double rr = 0;
  for (std::size_t i = 0; i < nt; ++i) {
    double y = 0;
    for (std::size_t k : P) y += c[k] * cols[k][i];
    const double d = self.yexp(int(i) + 1) - y;
    rr += d * d * point_weight(sigma, i);
  }
  const double s2 = rr / double(nt - P.size());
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

void fit_template_weights(Spectr& self, Vec<double>& aa, std::span<const double> sigma) {
  const std::int32_t n = self.nmod, nt = self.nt;
  if (n <= 0 || nt <= 0) return;
  // Each template alone, with unit weight, through the broadening.
  std::vector<std::vector<double>> cols(std::size_t(n), std::vector<double>(std::size_t(nt), 0.0));
  Vec<double> one = aa;
  Vec<double> b_spec(self.mlo, self.mhi, 0.0);
  for (std::int32_t k = 1; k <= n; ++k) {
    for (std::int32_t j = 1; j <= n; ++j) one(4 + j) = j == k ? 1.0 : 0.0;
    funcalc(self.ymod, self.nmarg, n, self.de, nt, one, cols[std::size_t(k - 1)], b_spec, nullptr);
  }
  std::vector<double> G(std::size_t(n * n), 0.0);
  std::vector<double> h(std::size_t(n), 0.0);
  for (std::size_t a = 0; a < std::size_t(n); ++a) {
    for (std::size_t i = 0; i < std::size_t(nt); ++i) {
      h[a] += cols[a][i] * self.yexp(int(i) + 1) * point_weight(sigma, i);
    }
    for (std::size_t b = 0; b <= a; ++b) {
      double s = 0;
      for (std::size_t i = 0; i < std::size_t(nt); ++i) {
        s += cols[a][i] * cols[b][i] * point_weight(sigma, i);
      }
      G[a * std::size_t(n) + b] = G[b * std::size_t(n) + a] = s;
    }
  }
  Vec<double> start(n);
  for (std::int32_t k = 1; k <= n; ++k) start(k) = self.wgt(1, k);
  const std::vector<double> c = nnls(G, h);
  const Vec<double> w = shown_weights(c, start, self.wfree == 2);
  self.wfit = w;
  self.werr = weight_errors(c, G, cols, self, start, self.wfree == 2, sigma);
  for (std::int32_t k = 1; k <= n; ++k) aa(4 + k) = w(k);
}

}  // namespace voxa
