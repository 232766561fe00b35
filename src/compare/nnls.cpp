// Non-negative least squares by the active-set method of Lawson and Hanson,
// worked on the normal equations: the unknowns are the weights of a few
// templates, so the systems are tiny.
#include "compare/nnls.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace voxa {

namespace {

using Index = std::vector<std::size_t>;

// Solves G_PP z = h_P for the passive set P by Gaussian elimination with
// partial pivoting; a template that adds nothing new (a pivot near 0) gets 0.
std::vector<double> solve_passive(const std::vector<double>& G, const std::vector<double>& h,
                                  const Index& P) {
  const std::size_t n = std::size_t(std::sqrt(double(G.size())) + 0.5);
  const std::size_t m = P.size();
  std::vector<double> a(m * (m + 1));
  double scale = 0;
  for (std::size_t r = 0; r < m; ++r) {
    for (std::size_t c = 0; c < m; ++c) a[r * (m + 1) + c] = G[P[r] * n + P[c]];
    a[r * (m + 1) + m] = h[P[r]];
    scale = std::max(scale, std::fabs(G[P[r] * n + P[r]]));
  }
  const double tiny = 1e-13 * scale;
  std::vector<bool> dead(m, false);
  for (std::size_t k = 0; k < m; ++k) {
    std::size_t piv = k;
    for (std::size_t r = k + 1; r < m; ++r) {
      if (std::fabs(a[r * (m + 1) + k]) > std::fabs(a[piv * (m + 1) + k])) piv = r;
    }
    for (std::size_t c = 0; c <= m; ++c) std::swap(a[k * (m + 1) + c], a[piv * (m + 1) + c]);
    if (!(std::fabs(a[k * (m + 1) + k]) > tiny)) {
      dead[k] = true;
      continue;
    }
    for (std::size_t r = k + 1; r < m; ++r) {
      const double f = a[r * (m + 1) + k] / a[k * (m + 1) + k];
      for (std::size_t c = k; c <= m; ++c) a[r * (m + 1) + c] -= f * a[k * (m + 1) + c];
    }
  }
  std::vector<double> z(m, 0.0);
  for (std::size_t k = m; k-- > 0;) {
    if (dead[k]) continue;
    double s = a[k * (m + 1) + m];
    for (std::size_t c = k + 1; c < m; ++c) s -= a[k * (m + 1) + c] * z[c];
    z[k] = s / a[k * (m + 1) + k];
  }
  return z;
}

// The gradient of -|A c - b|^2 / 2: h - G c.
std::vector<double> descent(const std::vector<double>& G, const std::vector<double>& h,
                            const std::vector<double>& c) {
  const std::size_t n = h.size();
  std::vector<double> w(h);
  for (std::size_t r = 0; r < n; ++r) {
    for (std::size_t k = 0; k < n; ++k) w[r] -= G[r * n + k] * c[k];
  }
  return w;
}

}  // namespace

std::vector<double> nnls(const std::vector<double>& G, const std::vector<double>& h) {
  const std::size_t n = h.size();
  std::vector<double> c(n, 0.0);
  std::vector<bool> passive(n, false);
  double hmax = 0;
  for (double v : h) hmax = std::max(hmax, std::fabs(v));
  const double tol = 1e-12 * hmax;
  for (std::size_t round = 0; round < 3 * n + 3; ++round) {
    const std::vector<double> w = descent(G, h, c);
    std::size_t best = n;
    for (std::size_t j = 0; j < n; ++j) {
      if (!passive[j] && w[j] > tol && (best == n || w[j] > w[best])) best = j;
    }
    if (best == n) break;
    passive[best] = true;
    for (std::size_t inner = 0; inner <= n; ++inner) {
      Index P;
      for (std::size_t j = 0; j < n; ++j) {
        if (passive[j]) P.push_back(j);
      }
      const std::vector<double> z = solve_passive(G, h, P);
      // The longest step towards z that keeps every weight at 0 or above;
      // the weight that reaches 0 first leaves the passive set.
      double alpha = 1;
      std::size_t drop = n;
      for (std::size_t k = 0; k < P.size(); ++k) {
        if (z[k] > 0) continue;
        const double a = c[P[k]] / (c[P[k]] - z[k]);
        if (drop == n || a < alpha) {
          alpha = std::min(alpha, a);
          drop = P[k];
        }
      }
      for (std::size_t k = 0; k < P.size(); ++k) c[P[k]] += alpha * (z[k] - c[P[k]]);
      if (drop == n) break;
      c[drop] = 0;
      passive[drop] = false;
      for (std::size_t j : P) {
        if (c[j] <= 0) {
          c[j] = 0;
          passive[j] = false;
        }
      }
    }
  }
  for (double& v : c) {
    if (!(v > 0)) v = 0;
  }
  return c;
}

}  // namespace voxa
