// Covariance from the Jacobian of the residuals, for the objective voxa
// minimises (the sum of the spectra's misfits), each spectrum with its own
// noise. The directions the data determine are found by an
// eigen-decomposition of the curvature scaled to unit diagonal, so that
// variables of very different sizes compare.
//
// Why not s^2 (J^T J)^-1 over all points: the fit does not minimise one
// pooled sum of squares but F = sum_k m_k, where m_k = ||rho_k|| is the
// misfit of spectrum k and rho_k its weighted residuals; and the spectra
// differ in noise (after unit scaling a dichroism spectrum is much noisier
// than its absorption spectrum), so one s^2 for all of them overstates the
// quiet spectrum's noise and understates the noisy one's. With G_k the
// Jacobian of rho_k and A_k = G_k^T G_k:
//   gradient  dF/dx = sum_k G_k^T rho_k / m_k
//   curvature H = sum_k A_k / m_k  (Gauss-Newton: the residuals' own
//             second derivatives and the change of 1/m_k are dropped, as
//             the usual least-squares estimate drops them)
// If spectrum k's residuals carry independent noise of variance sigma_k^2
// per point (uniform within the spectrum), G_k^T rho_k has covariance
// sigma_k^2 A_k, so the gradient has spread
//   V = sum_k (sigma_k^2 / m_k^2) A_k,
// and the best point, where the gradient vanishes, moves by -H^-1 times
// the gradient's noise: C = H^-1 V H^-1. The noise of each spectrum is
// estimated from its own misfit, sigma_k^2 = m_k^2 / d_k, where d_k shares
// the free variables p among the spectra by their points:
// d_k = n_k - p n_k / N, so that the d_k add up to N - p.
// For one spectrum H = A/m and V = A/d, so C = m^2/d A^-1 = s^2 (J^T J)^-1
// with s^2 = r.r / (N - p): the usual estimate, unchanged.
#include "report/covariance.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace voxa {

namespace {

// Within each undetermined direction u of several variables, the first
// variable that takes part, i, paired with each other one, j: the
// combination x_i - (u_i / u_j) x_j does not change along u. Its variance
// w^T C w is that of a quantity the data determine when it does not change
// along any other undetermined direction either; C holds no part along
// those directions.
void add_determined_combinations(const Matrix& cov, std::vector<Undetermined>& directions) {
  for (Undetermined& u : directions) {
    if (u.no_effect) continue;
    const std::size_t n = u.step.size();
    std::size_t first = n;
    for (std::size_t j = 0; j < n; ++j) {
      if (u.step[j] == 0) continue;
      if (first == n) {
        first = j;
        continue;
      }
      Combination comb;
      comb.weight.assign(n, 0.0);
      comb.weight[first] = 1;
      comb.weight[j] = -u.step[first] / u.step[j];
      bool across = true;
      for (const Undetermined& other : directions) {
        double dot = 0, ww = 0, oo = 0;
        for (std::size_t q = 0; q < n; ++q) {
          dot += comb.weight[q] * other.step[q];
          ww += comb.weight[q] * comb.weight[q];
          oo += other.step[q] * other.step[q];
        }
        across = across && std::fabs(dot) <= 1e-6 * std::sqrt(ww * oo);
      }
      if (!across) continue;
      double var = 0;
      for (std::size_t p = 0; p < n; ++p) {
        for (std::size_t q = 0; q < n; ++q) {
          if (comb.weight[p] != 0 && comb.weight[q] != 0)
            var += comb.weight[p] * cov(p, q) * comb.weight[q];
        }
      }
      comb.std_error = std::sqrt(std::max(var, 0.0));
      u.determined.push_back(std::move(comb));
    }
  }
}

}  // namespace

SymEigen jacobi_eigen(Matrix a) {
  const std::size_t n = a.rows();
  SymEigen e;
  e.vectors = Matrix::identity(n);
  Matrix& A = a;
  Matrix& V = e.vectors;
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
        const double t =
            (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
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

SymEigen jacobi_eigen(std::vector<double> a, std::size_t n) {
  return jacobi_eigen(Matrix(n, n, std::move(a)));
}

Covariance covariance(const std::vector<double>& jac, const std::vector<double>& r, std::size_t n,
                      const std::vector<std::size_t>& spectrum_points) {
  return covariance(Matrix(n, r.size(), jac), r, spectrum_points);
}

Covariance covariance(const Matrix& gradients, const std::vector<double>& r,
                      const std::vector<std::size_t>& spectrum_points, bool unit_noise) {
  Covariance c;
  const std::size_t n = gradients.rows();
  c.points = r.size();
  const std::size_t m = c.points;
  for (const double v : r) c.rr += v * v;
  c.s2 = m > n ? c.rr / double(m - n) : std::numeric_limits<double>::quiet_NaN();

  // Where each spectrum's residuals start and end.
  std::vector<std::size_t> bounds{0};
  if (spectrum_points.empty()) {
    bounds.push_back(m);
  } else {
    for (const std::size_t p : spectrum_points) bounds.push_back(bounds.back() + p);
  }
  const std::size_t ns = bounds.size() - 1;

  // Each spectrum's misfit and noise, then the weights of its A_k in the
  // curvature (1/m_k) and in the gradient's spread (sigma_k^2/m_k^2).
  std::vector<double> mis(ns, 0.0);
  double largest = 0;
  for (std::size_t k = 0; k < ns; ++k) {
    for (std::size_t i = bounds[k]; i < bounds[k + 1] && i < m; ++i) mis[k] += r[i] * r[i];
    mis[k] = std::sqrt(mis[k]);
    largest = std::max(largest, mis[k]);
    const double nk = double(bounds[k + 1] - bounds[k]);
    c.dof.push_back(m > 0 ? nk - double(n) * nk / double(m) : 0.0);
    if (unit_noise) {
      c.noise.push_back(1.0);
    } else {
      c.noise.push_back(c.dof.back() > 0 ? mis[k] / std::sqrt(c.dof.back())
                                         : std::numeric_limits<double>::quiet_NaN());
    }
  }
  // A spectrum fitted exactly has no noise to spread; keep its curvature
  // finite. With every misfit zero, every error is zero.
  std::vector<double> wh(ns), wv(ns);
  for (std::size_t k = 0; k < ns; ++k) {
    const double mk = largest > 0 ? std::max(mis[k], 1e-12 * largest) : 1.0;
    wh[k] = 1 / mk;
    wv[k] = c.noise[k] * c.noise[k] / (mk * mk);
  }

  // The curvature H and the gradient's spread V.
  Matrix nm(n, n), spread(n, n);
  for (std::size_t p = 0; p < n; ++p) {
    for (std::size_t q = p; q < n; ++q) {
      double h = 0, v = 0;
      for (std::size_t k = 0; k < ns; ++k) {
        double a = 0;
        for (std::size_t i = bounds[k]; i < bounds[k + 1] && i < m; ++i)
          a += gradients(p, i) * gradients(q, i);
        h += wh[k] * a;
        v += wv[k] * a;
      }
      nm(p, q) = nm(q, p) = h;
      spread(p, q) = spread(q, p) = v;
    }
  }

  // A variable that moves no residual at all is left out of the rest.
  c.determined.assign(n, 1);
  std::vector<std::size_t> active;
  for (std::size_t q = 0; q < n; ++q) {
    if (nm(q, q) > 0 && std::isfinite(nm(q, q))) {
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
  std::vector<double> d(k);
  Matrix a(k, k);
  for (std::size_t i = 0; i < k; ++i) d[i] = 1 / std::sqrt(nm(active[i], active[i]));
  for (std::size_t i = 0; i < k; ++i) {
    for (std::size_t j = 0; j < k; ++j) a(i, j) = d[i] * nm(active[i], active[j]) * d[j];
  }
  const SymEigen e = jacobi_eigen(a);

  // Pseudo-inverse on the directions with information; the others named.
  Matrix inv(k, k);
  for (std::size_t v = 0; v < k; ++v) {
    const double lambda = e.values[v];
    if (lambda > kSingular) {
      for (std::size_t i = 0; i < k; ++i) {
        for (std::size_t j = 0; j < k; ++j) {
          inv(i, j) += e.vectors(i, v) * e.vectors(j, v) / lambda;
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
      if (std::fabs(e.vectors(i, v)) < 0.05) continue;
      u.step[active[i]] = d[i] * e.vectors(i, v);
      big = std::max(big, std::fabs(u.step[active[i]]));
      c.determined[active[i]] = 0;
    }
    if (big > 0) {
      for (double& s : u.step) s /= big;
    }
    c.undetermined.push_back(u);
  }

  // H^-1 V H^-1 on the active variables, H^-1 in their own units.
  Matrix hinv(k, k), hv(k, k);
  for (std::size_t i = 0; i < k; ++i) {
    for (std::size_t j = 0; j < k; ++j) hinv(i, j) = d[i] * inv(i, j) * d[j];
  }
  for (std::size_t i = 0; i < k; ++i) {
    for (std::size_t j = 0; j < k; ++j) {
      for (std::size_t l = 0; l < k; ++l) hv(i, j) += hinv(i, l) * spread(active[l], active[j]);
    }
  }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  Matrix cov(n, n, nan);
  for (std::size_t i = 0; i < k; ++i) {
    for (std::size_t j = 0; j < k; ++j) {
      double sum = 0;
      for (std::size_t l = 0; l < k; ++l) sum += hv(i, l) * hinv(l, j);
      cov(active[i], active[j]) = sum;
    }
  }
  add_determined_combinations(cov, c.undetermined);
  c.cov = cov;
  c.misfit = mis;
  c.curvature_inverse = Matrix(n, n, nan);
  for (std::size_t i = 0; i < k; ++i) {
    for (std::size_t j = 0; j < k; ++j) c.curvature_inverse(active[i], active[j]) = hinv(i, j);
  }
  c.std_error.assign(n, nan);
  c.corr = Matrix(n, n, nan);
  for (std::size_t p = 0; p < n; ++p) {
    if (!c.determined[p]) continue;
    c.std_error[p] = std::sqrt(cov(p, p));
  }
  for (std::size_t p = 0; p < n; ++p) {
    for (std::size_t q = 0; q < n; ++q) {
      if (!c.determined[p] || !c.determined[q]) continue;
      const double den = c.std_error[p] * c.std_error[q];
      c.corr(p, q) = p == q ? 1.0 : (den > 0 ? cov(p, q) / den : nan);
    }
  }
  return c;
}

}  // namespace voxa
