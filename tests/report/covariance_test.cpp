// The covariance from a Jacobian: eigen-decomposition, standard errors and
// correlations against a direct inverse, spectra of different noise, and the
// directions the data miss.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "report/covariance.hpp"
#include "report/trial_residuals.hpp"

namespace {

using voxa::covariance;

// Inverse of a small symmetric positive matrix by Gauss-Jordan.
std::vector<double> inverse(std::vector<double> a, std::size_t n) {
  std::vector<double> inv(n * n, 0.0);
  for (std::size_t i = 0; i < n; ++i) inv[i * n + i] = 1;
  for (std::size_t c = 0; c < n; ++c) {
    const double p = a[c * n + c];
    for (std::size_t j = 0; j < n; ++j) {
      a[c * n + j] /= p;
      inv[c * n + j] /= p;
    }
    for (std::size_t r = 0; r < n; ++r) {
      if (r == c) continue;
      const double f = a[r * n + c];
      for (std::size_t j = 0; j < n; ++j) {
        a[r * n + j] -= f * a[c * n + j];
        inv[r * n + j] -= f * inv[c * n + j];
      }
    }
  }
  return inv;
}

// A Jacobian of m rows (column by column) with columns of very different
// sizes and some overlap, and residuals that look like noise.
struct Problem {
  std::size_t m = 40, n = 3;
  std::vector<double> jac, r;
  Problem() {
    for (std::size_t i = 0; i < m; ++i) jac.push_back(std::sin(0.3 * double(i)));
    for (std::size_t i = 0; i < m; ++i)
      jac.push_back(1e3 * (0.5 * std::sin(0.3 * double(i)) + std::cos(0.11 * double(i))));
    for (std::size_t i = 0; i < m; ++i) jac.push_back(1e-3 * double(i) / double(m));
    for (std::size_t i = 0; i < m; ++i) r.push_back(0.01 * std::sin(7.7 * double(i) + 1.3));
  }
};

TEST(Covariance, EigenDecompositionRebuildsTheMatrix) {
  const std::size_t n = 4;
  const std::vector<double> a = {4, 1, 0.5, -2, 1, 3, 0.2, 0, 0.5, 0.2, 2, 0.7, -2, 0, 0.7, 5};
  const voxa::SymEigen e = voxa::jacobi_eigen(a, n);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      double sum = 0;
      for (std::size_t k = 0; k < n; ++k)
        sum += e.vectors[i * n + k] * e.values[k] * e.vectors[j * n + k];
      EXPECT_NEAR(sum, a[i * n + j], 1e-12);
    }
  }
}

TEST(Covariance, MatchesTheDirectInverseForAWellPosedProblem) {
  const Problem p;
  const voxa::Covariance c = covariance(p.jac, p.r, p.n);
  std::vector<double> nm(p.n * p.n);
  for (std::size_t a = 0; a < p.n; ++a) {
    for (std::size_t b = 0; b < p.n; ++b) {
      for (std::size_t i = 0; i < p.m; ++i)
        nm[a * p.n + b] += p.jac[a * p.m + i] * p.jac[b * p.m + i];
    }
  }
  const std::vector<double> inv = inverse(nm, p.n);
  double rr = 0;
  for (const double v : p.r) rr += v * v;
  const double s2 = rr / double(p.m - p.n);
  EXPECT_DOUBLE_EQ(c.s2, s2);
  ASSERT_TRUE(c.undetermined.empty());
  for (std::size_t a = 0; a < p.n; ++a) {
    EXPECT_NEAR(c.std_error[a], std::sqrt(s2 * inv[a * p.n + a]), 1e-9 * c.std_error[a]);
    for (std::size_t b = 0; b < p.n; ++b) {
      const double want = inv[a * p.n + b] / std::sqrt(inv[a * p.n + a] * inv[b * p.n + b]);
      EXPECT_NEAR(c.corr[a * p.n + b], want, 1e-9);
    }
  }
}

TEST(Covariance, NamesWhatTheDataDoNotDetermine) {
  // Column 2 moves nothing; then a problem where columns 1 and 3 only act
  // through their sum (3 is 1 in units ten times smaller).
  Problem p;
  std::fill(p.jac.begin() + std::ptrdiff_t(p.m), p.jac.begin() + std::ptrdiff_t(2 * p.m), 0.0);
  const voxa::Covariance dead = covariance(p.jac, p.r, p.n);
  ASSERT_EQ(dead.undetermined.size(), 1u);
  EXPECT_TRUE(dead.undetermined[0].no_effect);
  EXPECT_EQ(dead.determined, (std::vector<char>{1, 0, 1}));
  // the others keep the errors of the problem without the dead column
  Problem two;
  std::vector<double> jac2(p.jac.begin(), p.jac.begin() + std::ptrdiff_t(p.m));
  jac2.insert(jac2.end(), p.jac.begin() + std::ptrdiff_t(2 * p.m), p.jac.end());
  const voxa::Covariance ref = covariance(jac2, p.r, 2);
  EXPECT_NEAR(dead.std_error[0] / std::sqrt(dead.s2), ref.std_error[0] / std::sqrt(ref.s2),
              1e-9 * dead.std_error[0]);
  EXPECT_NEAR(dead.std_error[2] / std::sqrt(dead.s2), ref.std_error[1] / std::sqrt(ref.s2),
              1e-9 * dead.std_error[2]);

  Problem sum;
  for (std::size_t i = 0; i < sum.m; ++i) sum.jac[2 * sum.m + i] = 0.1 * sum.jac[i];
  const voxa::Covariance c = covariance(sum.jac, sum.r, sum.n);
  ASSERT_EQ(c.undetermined.size(), 1u);
  EXPECT_FALSE(c.undetermined[0].no_effect);
  EXPECT_EQ(c.determined, (std::vector<char>{0, 1, 0}));
  // moving variable 1 by +0.1 and 3 by -1 (or the opposite) changes nothing
  const std::vector<double>& d = c.undetermined[0].step;
  EXPECT_NEAR(std::fabs(d[2]), 1.0, 1e-9);
  EXPECT_NEAR(d[0] / d[2], -0.1, 1e-6);
  EXPECT_EQ(d[1], 0.0);
  EXPECT_TRUE(std::isfinite(c.std_error[1]));
  EXPECT_TRUE(std::isnan(c.std_error[0]));
}

TEST(Covariance, EachSpectrumCarriesItsOwnNoise) {
  // Two spectra of a model linear in two variables: the first spectrum (60
  // points, quiet) fixes mainly variable 0, the second (40 points, five
  // times noisier) mainly variable 1. The fit minimises the sum of the two
  // misfits, so the errors are the sandwich H^-1 V H^-1 with
  // H = sum A_k / m_k and V = sum A_k / d_k; one s^2 pooled over both
  // spectra would put the quiet spectrum's variable far off.
  const std::size_t n1 = 60, n2 = 40, m = n1 + n2, n = 2;
  std::vector<double> jac(m * n), r(m);
  for (std::size_t i = 0; i < m; ++i) {
    const bool first = i < n1;
    const double t = double(i);
    jac[i] = (first ? 1.0 : 0.15) * std::sin(0.21 * t + 0.4);
    jac[m + i] = (first ? 0.1 : 1.0) * std::cos(0.17 * t) + 0.05;
    r[i] = (first ? 0.01 : 0.05) * std::sin(7.7 * t + 1.3) * 1.4;
  }
  const voxa::Covariance c = covariance(jac, r, n, {n1, n2});

  std::vector<double> h(n * n, 0.0), v(n * n, 0.0);
  double noise[2];
  const std::size_t from[3] = {0, n1, m};
  for (std::size_t k = 0; k < 2; ++k) {
    double rr = 0;
    for (std::size_t i = from[k]; i < from[k + 1]; ++i) rr += r[i] * r[i];
    const double mk = std::sqrt(rr), nk = double(from[k + 1] - from[k]);
    const double dk = nk - double(n) * nk / double(m);
    noise[k] = mk / std::sqrt(dk);
    for (std::size_t a = 0; a < n; ++a) {
      for (std::size_t b = 0; b < n; ++b) {
        double ab = 0;
        for (std::size_t i = from[k]; i < from[k + 1]; ++i) ab += jac[a * m + i] * jac[b * m + i];
        h[a * n + b] += ab / mk;
        v[a * n + b] += ab / dk;
      }
    }
  }
  const std::vector<double> hi = inverse(h, n);
  std::vector<double> want(n * n, 0.0);
  for (std::size_t a = 0; a < n; ++a) {
    for (std::size_t b = 0; b < n; ++b) {
      for (std::size_t x = 0; x < n; ++x) {
        for (std::size_t y = 0; y < n; ++y)
          want[a * n + b] += hi[a * n + x] * v[x * n + y] * hi[y * n + b];
      }
    }
  }
  ASSERT_TRUE(c.undetermined.empty());
  ASSERT_EQ(c.noise.size(), 2u);
  EXPECT_NEAR(c.noise[0] / noise[0], 1.0, 1e-12);
  EXPECT_NEAR(c.noise[1] / noise[1], 1.0, 1e-12);
  EXPECT_GT(c.noise[1], 3 * c.noise[0]);
  for (std::size_t a = 0; a < n; ++a)
    EXPECT_NEAR(c.std_error[a] / std::sqrt(want[a * n + a]), 1.0, 0.02) << a;
  const double corr = want[1] / std::sqrt(want[0] * want[3]);
  EXPECT_NEAR(c.corr[1], corr, 0.02 * std::fabs(corr));

  // the pooled estimate misses the quiet spectrum's variable by far
  const voxa::Covariance pooled = covariance(jac, r, n);
  EXPECT_LT(c.std_error[0], 0.7 * pooled.std_error[0]);
}

TEST(Covariance, PrintedDigitsOfAModelValue) {
  const struct {
    double v;
    int digits;
  } cases[] = {{0.0, 0},
               {1.5, 2},
               {707.25, 5},
               {1.2345e-7, 5},
               {0.1, 1},
               {1.0 / 3.0, 16},
               {0.0016337403303562925, 17}};
  for (const auto& c : cases) EXPECT_EQ(voxa::printed_digits(c.v), c.digits) << c.v;
}

}  // namespace
