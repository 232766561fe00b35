// Covariance from the Jacobian of the residuals: C = s^2 (J^T J)^-1 on the
// directions the data determine, found by an eigen-decomposition of J^T J
// scaled to unit diagonal, so that variables of very different sizes compare.
#include "report/covariance.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace voxa {

SymEigen jacobi_eigen(std::vector<double> a, std::size_t n) {
  SymEigen e;
  e.vectors.assign(n * n, 0.0);
  for (std::size_t i = 0; i < n; ++i) e.vectors[i * n + i] = 1;
  auto A = [&](std::size_t i, std::size_t j) -> double& { return a[i * n + j]; };
  auto V = [&](std::size_t i, std::size_t j) -> double& { return e.vectors[i * n + j]; };
  for (int sweep = 0; sweep < 100; ++sweep) {
    double off = 0, diag = 0;
    for (std::size_t i = 0; i < n; ++i) {
      diag += A(i, i) * A(i, i);
      for (std::size_t j = i + 1; j < n; ++j) off += A(i, j) * A(i, j);
    }
    if (off <= 1e-32 * diag || off == 0) break;
    for (std::size_t p = 0; p < n; ++p) {
      for (std::size_t q = p + 1; q < n; ++q) {
        if (A(p, q) == 0) continue;
        const double theta = (A(q, q) - A(p, p)) / (2 * A(p, q));
        const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
        const double c = 1 / std::sqrt(t * t + 1), s = t * c;
        for (std::size_t k = 0; k < n; ++k) {  // columns p and q
          const double akp = A(k, p), akq = A(k, q);
          A(k, p) = c * akp - s * akq;
          A(k, q) = s * akp + c * akq;
        }
        for (std::size_t k = 0; k < n; ++k) {  // rows p and q
          const double apk = A(p, k), aqk = A(q, k);
          A(p, k) = c * apk - s * aqk;
          A(q, k) = s * apk + c * aqk;
        }
        for (std::size_t k = 0; k < n; ++k) {
          const double vkp = V(k, p), vkq = V(k, q);
          V(k, p) = c * vkp - s * vkq;
          V(k, q) = s * vkp + c * vkq;
        }
      }
    }
  }
  e.values.resize(n);
  for (std::size_t i = 0; i < n; ++i) e.values[i] = A(i, i);
  return e;
}

Covariance covariance(const std::vector<double>& jac, const std::vector<double>& r, std::size_t n) {
  Covariance c;
  c.points = r.size();
  const std::size_t m = c.points;
  for (const double v : r) c.rr += v * v;
  c.s2 = m > n ? c.rr / double(m - n) : std::numeric_limits<double>::quiet_NaN();

  // The normal matrix J^T J.
  std::vector<double> nm(n * n, 0.0);
  for (std::size_t p = 0; p < n; ++p) {
    for (std::size_t q = p; q < n; ++q) {
      double sum = 0;
      for (std::size_t i = 0; i < m; ++i) sum += jac[p * m + i] * jac[q * m + i];
      nm[p * n + q] = nm[q * n + p] = sum;
    }
  }

  // A variable that moves no residual at all is left out of the rest.
  c.determined.assign(n, 1);
  std::vector<std::size_t> active;
  for (std::size_t q = 0; q < n; ++q) {
    if (nm[q * n + q] > 0 && std::isfinite(nm[q * n + q])) {
      active.push_back(q);
    } else {
      Undetermined u;
      u.step.assign(n, 0.0);
      u.step[q] = 1;
      u.no_effect = true;
      c.undetermined.push_back(u);
      c.determined[q] = 0;
    }
  }

  const std::size_t k = active.size();
  std::vector<double> d(k), a(k * k);
  for (std::size_t i = 0; i < k; ++i) d[i] = 1 / std::sqrt(nm[active[i] * n + active[i]]);
  for (std::size_t i = 0; i < k; ++i) {
    for (std::size_t j = 0; j < k; ++j) a[i * k + j] = d[i] * nm[active[i] * n + active[j]] * d[j];
  }
  const SymEigen e = jacobi_eigen(a, k);

  // Pseudo-inverse on the directions with information; the others named.
  std::vector<double> inv(k * k, 0.0);
  for (std::size_t v = 0; v < k; ++v) {
    const double lambda = e.values[v];
    if (lambda > kSingular) {
      for (std::size_t i = 0; i < k; ++i) {
        for (std::size_t j = 0; j < k; ++j) {
          inv[i * k + j] += e.vectors[i * k + v] * e.vectors[j * k + v] / lambda;
        }
      }
      continue;
    }
    // In the variables' own units the direction is d_i v_i; the variables
    // that take part noticeably in the scaled direction are not determined.
    Undetermined u;
    u.step.assign(n, 0.0);
    double big = 0;
    for (std::size_t i = 0; i < k; ++i) {
      if (std::fabs(e.vectors[i * k + v]) < 0.05) continue;
      u.step[active[i]] = d[i] * e.vectors[i * k + v];
      big = std::max(big, std::fabs(u.step[active[i]]));
      c.determined[active[i]] = 0;
    }
    if (big > 0) {
      for (double& s : u.step) s /= big;
    }
    c.undetermined.push_back(u);
  }

  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> cov(n * n, nan);
  for (std::size_t i = 0; i < k; ++i) {
    for (std::size_t j = 0; j < k; ++j) {
      cov[active[i] * n + active[j]] = c.s2 * d[i] * inv[i * k + j] * d[j];
    }
  }
  c.std_error.assign(n, nan);
  c.corr.assign(n * n, nan);
  for (std::size_t p = 0; p < n; ++p) {
    if (!c.determined[p]) continue;
    c.std_error[p] = std::sqrt(cov[p * n + p]);
  }
  for (std::size_t p = 0; p < n; ++p) {
    for (std::size_t q = 0; q < n; ++q) {
      if (!c.determined[p] || !c.determined[q]) continue;
      const double den = c.std_error[p] * c.std_error[q];
      c.corr[p * n + q] = p == q ? 1.0 : (den > 0 ? cov[p * n + q] / den : nan);
    }
  }
  return c;
}

}  // namespace voxa
