// Profile intervals of a model linear in its variables: the profile is a
// parabola and its one- and two-error intervals are the straight-line
// error and twice it, in closed form; a bound within the interval ends it
// there; a model that fits as well at -x as at x shows its second minimum;
// where the curvature at the best point nearly vanishes (two lines fallen
// together) and the straight-line error is far wider than the valley, the
// intervals are still where the profile crosses its levels, and so they are
// where it has no straight-line error at all (lines fallen together
// exactly).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "report/covariance.hpp"
#include "report/profile.hpp"

namespace {

constexpr std::size_t kRows = 40, kVars = 3;

double column(std::size_t k, std::size_t i) {
  const double t = double(i);
  switch (k) {
    case 0: return std::sin(0.3 * t);
    case 1: return std::sin(0.3 * t) + 0.3 * std::cos(0.11 * t);  // correlated with the first
    default: return 1e-2 * std::cos(1.7 * t) + 1e-3 * t;
  }
}

// r(x) = J x - y for data y made from `truth` and a noise-like wiggle.
struct Linear {
  std::vector<double> y;
  Linear() {
    const double truth[kVars] = {1.0, -0.5, 20.0};
    for (std::size_t i = 0; i < kRows; ++i) {
      double v = 0.01 * std::sin(7.7 * double(i) + 1.3);
      for (std::size_t k = 0; k < kVars; ++k) v += column(k, i) * truth[k];
      y.push_back(v);
    }
  }
  std::vector<double> residuals(const std::vector<double>& x) const {
    std::vector<double> r;
    for (std::size_t i = 0; i < kRows; ++i) {
      double v = -y[i];
      for (std::size_t k = 0; k < kVars; ++k) v += column(k, i) * x[k];
      r.push_back(v);
    }
    return r;
  }
  // The least-squares point by Gauss-Newton from anywhere: one step is exact.
  std::vector<double> best() const {
    std::vector<double> x(kVars, 0.0);
    double a[kVars][kVars + 1] = {};
    const std::vector<double> r = residuals(x);
    for (std::size_t p = 0; p < kVars; ++p) {
      for (std::size_t i = 0; i < kRows; ++i) {
        for (std::size_t q = 0; q < kVars; ++q) a[p][q] += column(p, i) * column(q, i);
        a[p][kVars] -= column(p, i) * r[i];
      }
    }
    for (std::size_t c = 0; c < kVars; ++c) {  // Gauss-Jordan
      for (std::size_t rr = 0; rr < kVars; ++rr) {
        if (rr == c) continue;
        const double f = a[rr][c] / a[c][c];
        for (std::size_t j = 0; j <= kVars; ++j) a[rr][j] -= f * a[c][j];
      }
    }
    for (std::size_t k = 0; k < kVars; ++k) x[k] = a[k][kVars] / a[k][k];
    return x;
  }
};

// The start of a profile at the best point x of a fit of one spectrum, with
// the gradients g and the residuals r there and the soft bounds at
// +-bound.
voxa::ProfileStart start_at(std::vector<double> x, voxa::Matrix g, std::vector<double> r,
                            const voxa::Covariance& c, double bound = 1e9) {
  const std::size_t n = x.size();
  voxa::ProfileStart s;
  s.x = std::move(x);
  s.gradients = std::move(g);
  s.r = std::move(r);
  s.spectrum_points = {kRows};
  s.misfit = c.misfit;
  s.cov = c.cov;
  s.curvature_inverse = c.curvature_inverse;
  s.lower.assign(n, -bound);
  s.upper.assign(n, bound);
  s.resolution.assign(n, 1e-9);
  return s;
}

// Refits whose residuals at a point p are f(p).
template <class F>
voxa::ResidualsAt residuals_by(F f) {
  return [f](const std::vector<std::vector<double>>& xs) {
    std::vector<std::optional<std::vector<double>>> out;
    for (const auto& p : xs) out.emplace_back(f(p));
    return out;
  };
}

TEST(Profile, ALinearModelGivesTheStraightLineErrorInClosedForm) {
  const Linear model;
  const std::vector<double> x = model.best();
  voxa::Matrix g(kVars, kRows);
  for (std::size_t k = 0; k < kVars; ++k) {
    for (std::size_t i = 0; i < kRows; ++i) g(k, i) = column(k, i);
  }
  const voxa::Covariance c = voxa::covariance(g, model.residuals(x));
  ASSERT_GT(std::fabs(c.corr(0, 1)), 0.9);
  voxa::ProfileStart s = start_at(x, g, model.residuals(x), c);
  int rounds = 0;
  const voxa::ResidualsAt at = [&](const std::vector<std::vector<double>>& xs) {
    ++rounds;
    std::vector<std::optional<std::vector<double>>> out;
    for (const auto& p : xs) out.emplace_back(model.residuals(p));
    return out;
  };
  const std::vector<voxa::ProfileInterval> got = voxa::profile_intervals(s, {0, 1, 2}, at);
  ASSERT_EQ(got.size(), kVars);
  for (std::size_t k = 0; k < kVars; ++k) {
    SCOPED_TRACE(k);
    const double se = c.std_error[k], tol = 1e-6 * se;
    EXPECT_TRUE(got[k].why.empty()) << got[k].why;
    EXPECT_NEAR(got[k].lower1, x[k] - se, tol);
    EXPECT_NEAR(got[k].upper1, x[k] + se, tol);
    EXPECT_NEAR(got[k].lower2, x[k] - 2 * se, tol);
    EXPECT_NEAR(got[k].upper2, x[k] + 2 * se, tol);
    EXPECT_FALSE(got[k].lower_bound || got[k].upper_bound || got[k].second_minimum);
  }
  // the conditional start is the profile's minimum already: no step taken
  EXPECT_EQ(rounds, 1);

  // An input resolution above half the straight-line error: grid values
  // that round alike are passed over, and a parabola still gives the ends.
  s.resolution.assign(kVars, 0.7 * c.std_error[0]);
  const voxa::ProfileInterval coarse = voxa::profile_intervals(s, {0}, at)[0];
  EXPECT_NEAR(coarse.lower1, x[0] - c.std_error[0], 1e-6 * c.std_error[0]);
  EXPECT_NEAR(coarse.upper2, x[0] + 2 * c.std_error[0], 1e-6 * c.std_error[0]);
  s.resolution.assign(kVars, 1e-9);

  // A soft bound half an error above the best value: the interval reaches it.
  s.upper[0] = x[0] + 0.5 * c.std_error[0];
  const voxa::ProfileInterval bounded = voxa::profile_intervals(s, {0}, at)[0];
  EXPECT_TRUE(bounded.upper_bound);
  EXPECT_TRUE(std::isnan(bounded.upper1));
  EXPECT_NEAR(bounded.lower1, x[0] - c.std_error[0], 1e-6 * c.std_error[0]);
}

// r_i = x^2 - 1 + n_i: the data fix x^2, so x and -x fit alike; with noise
// as large as here the profile reaches the other side within three errors.
TEST(Profile, ASecondMinimumIsSeen) {
  std::vector<double> n;
  double mean = 0;
  for (std::size_t i = 0; i < kRows; ++i) {
    n.push_back(10.0 * std::sin(7.7 * double(i) + 1.3));
    mean += n.back() / double(kRows);
  }
  const auto residuals = [&](double x) {
    std::vector<double> r;
    for (const double v : n) r.push_back(x * x - 1 + v);
    return r;
  };
  const double best = std::sqrt(1 - mean);
  voxa::Matrix g(1, kRows, 2 * best);
  const voxa::Covariance c = voxa::covariance(g, residuals(best));
  ASSERT_GT(3 * c.std_error[0], best);  // the grid reaches the far side of zero
  const voxa::ProfileStart s = start_at({best}, g, residuals(best), c);
  const voxa::ResidualsAt at =
      residuals_by([&](const std::vector<double>& p) { return residuals(p[0]); });
  const voxa::ProfileInterval p = voxa::profile_intervals(s, {0}, at)[0];
  EXPECT_TRUE(p.second_minimum);
  // above the best value the profile only rises
  EXPECT_TRUE(std::isfinite(p.upper1));
}

// r_i = c_i (e x + x^3) + n_i, the noise n orthogonal to c: the best point
// is x = 0 with the slope e there, so the straight-line error sigma is many
// times the width of the valley. The rise is that of a model linear in
// f = e x + x^3, so the one-error ends lie where f = +-e sigma and the
// two-error ends where f = +-2 e sigma.
TEST(Profile, AValleyFarNarrowerThanTheStraightLineErrorIsFound) {
  constexpr double e = 1e-3;
  std::vector<double> c, n;
  double cn = 0, cc = 0;
  for (std::size_t i = 0; i < kRows; ++i) {
    c.push_back(std::sin(0.3 * double(i)));
    n.push_back(0.01 * std::sin(7.7 * double(i) + 1.3));
    cn += c.back() * n.back();
    cc += c.back() * c.back();
  }
  for (std::size_t i = 0; i < kRows; ++i) n[i] -= cn / cc * c[i];
  const auto residuals = [&](double x) {
    std::vector<double> r;
    for (std::size_t i = 0; i < kRows; ++i) r.push_back(c[i] * (e * x + x * x * x) + n[i]);
    return r;
  };
  voxa::Matrix g(1, kRows);
  for (std::size_t i = 0; i < kRows; ++i) g(0, i) = e * c[i];
  const voxa::Covariance cov = voxa::covariance(g, residuals(0));
  const double sigma = cov.std_error[0];
  ASSERT_GT(sigma, 1.0);  // the first grid value far up the wall
  const voxa::ProfileStart s = start_at({0}, g, residuals(0), cov);
  const voxa::ResidualsAt at =
      residuals_by([&](const std::vector<double>& p) { return residuals(p[0]); });
  // where e x + x^3 = f, by bisection
  const auto where = [](double f) {
    double lo = 0, hi = 10;
    for (int i = 0; i < 200; ++i) {
      const double mid = (lo + hi) / 2;
      (e * mid + mid * mid * mid < f ? lo : hi) = mid;
    }
    return lo;
  };
  const double one = where(e * sigma), two = where(2 * e * sigma);
  ASSERT_LT(two, sigma / 4);
  const voxa::ProfileInterval p = voxa::profile_intervals(s, {0}, at)[0];
  EXPECT_NEAR(p.lower1, -one, 0.01 * one);
  EXPECT_NEAR(p.upper1, one, 0.01 * one);
  EXPECT_NEAR(p.lower2, -two, 0.01 * two);
  EXPECT_NEAR(p.upper2, two, 0.01 * two);
  EXPECT_FALSE(p.second_minimum || p.lower_bound || p.upper_bound);
}

// r = c (x0 + x1) + d (x0 - x1)^3 + n with c, d and n orthogonal: at the
// best point 0 only x0 + x1 is measured, neither variable has a
// straight-line error, yet the profile of x0 (x1 = -x0 makes the first term
// vanish, and c much larger than d keeps it so) rises as |d|^2 (2 x0)^6.
TEST(Profile, AVariableWithoutAStraightLineErrorStillGetsItsInterval) {
  std::vector<double> c, d, n;
  for (std::size_t i = 0; i < kRows; ++i) {
    c.push_back(10 * std::sin(0.3 * double(i)));
    d.push_back(std::cos(0.7 * double(i)));
    n.push_back(0.01 * std::sin(7.7 * double(i) + 1.3));
  }
  const auto dot = [](const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += a[i] * b[i];
    return sum;
  };
  const auto minus = [&](std::vector<double>& a, const std::vector<double>& b) {
    const double f = dot(a, b) / dot(b, b);
    for (std::size_t i = 0; i < a.size(); ++i) a[i] -= f * b[i];
  };
  minus(d, c);
  minus(n, c);
  minus(n, d);
  const auto residuals = [&](const std::vector<double>& x) {
    std::vector<double> r;
    const double u = x[0] + x[1], v = (x[0] - x[1]) * (x[0] - x[1]) * (x[0] - x[1]);
    for (std::size_t i = 0; i < kRows; ++i) r.push_back(c[i] * u + d[i] * v + n[i]);
    return r;
  };
  voxa::Matrix g(2, kRows);
  for (std::size_t i = 0; i < kRows; ++i) g(0, i) = g(1, i) = c[i];
  const voxa::Covariance cov = voxa::covariance(g, residuals({0, 0}));
  ASSERT_FALSE(cov.determined[0] || cov.determined[1]);
  voxa::ProfileStart s = start_at({0, 0}, g, residuals({0, 0}), cov, 10);
  s.determined = cov.determined;
  const voxa::ResidualsAt at = residuals_by(residuals);
  // the objective sum r^2 / M (M the misfit at the best point) rises by
  // |d|^2 (2 x0)^6 / M; one error is the rise C_00 / (H^-1)_00
  const double one = cov.cov(0, 0) / cov.curvature_inverse(0, 0);
  const auto end = [&](double level) {
    return std::pow(level * cov.misfit[0] / dot(d, d), 1.0 / 6) / 2;
  };
  const voxa::ProfileInterval p = voxa::profile_intervals(s, {0}, at)[0];
  EXPECT_TRUE(p.why.empty()) << p.why;
  EXPECT_NEAR(p.lower1, -end(one), 0.01 * end(one));
  EXPECT_NEAR(p.upper1, end(one), 0.01 * end(one));
  EXPECT_NEAR(p.lower2, -end(4 * one), 0.01 * end(4 * one));
  EXPECT_NEAR(p.upper2, end(4 * one), 0.01 * end(4 * one));
  EXPECT_FALSE(p.second_minimum || p.lower_bound || p.upper_bound);
}

}  // namespace
