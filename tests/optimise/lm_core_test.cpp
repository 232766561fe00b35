// The Levenberg-Marquardt search on residuals known in closed form: where
// it ends, in how many iterations, what its batches hold, and that no
// trial point leaves the box or the resolution grid.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "optimise/lm_core.hpp"

namespace voxa {
namespace {

using optimise::LmBox;
using optimise::LmOutcome;
using Point = std::vector<double>;

constexpr double kQ = 0.001;

// Residuals linear in the variables, one block per spectrum: spectrum s
// has r_i = sum_k a[s][i][k] (x_k - c[s][k]) + d[s][i] (d: none or all).
struct Linear {
  std::vector<std::vector<std::vector<double>>> a;
  std::vector<Point> c;
  std::vector<std::vector<double>> d = {};

  LmOutcome at(const Point& x) const {
    LmOutcome o;
    o.ok = true;
    for (std::size_t s = 0; s < a.size(); ++s) {
      std::vector<double> r;
      for (const std::vector<double>& row : a[s]) {
        double v = 0;
        for (std::size_t k = 0; k < x.size(); ++k) v += row[k] * (x[k] - c[s][k]);
        r.push_back(v + (d.empty() ? 0.0 : d[s][r.size()]));
      }
      o.spectra.push_back(r);
    }
    o.zones.assign(x.size(), 0.0);
    return o;
  }
};

const Linear kThree{{{{1, 0.2, 0}, {0.3, 2, 0.1}, {0, 0.5, 1.5}, {1, 1, 1}}},
                    {{0.237, 1.412, -0.300}}};

LmBox box(std::size_t n, double lo, double hi) {
  LmBox b;
  b.lower.assign(n, lo);
  b.upper.assign(n, hi);
  b.scale.assign(n, hi - lo);
  b.step.assign(n, 10 * kQ);
  b.resolution = [](double) { return kQ; };
  return b;
}

bool on_grid(double v) { return std::fabs(v / kQ - std::round(v / kQ)) < 1e-6; }

// Runs the search, checking every trial point and recording the batches.
struct Search {
  Search(std::function<LmOutcome(const Point&)> f, LmBox box_)
      : fn(std::move(f)), b(std::move(box_)) {}
  std::function<LmOutcome(const Point&)> fn;
  LmBox b;
  std::vector<std::size_t> batches;
  std::int32_t lines = 0;

  optimise::LmResult run(const Point& x0) {
    const optimise::LmBatch batch = [&](const std::vector<Point>& xs) {
      batches.push_back(xs.size());
      std::vector<LmOutcome> out;
      for (const Point& x : xs) {
        for (std::size_t k = 0; k < x.size(); ++k) {
          EXPECT_GE(x[k], b.lower[k]);
          EXPECT_LE(x[k], b.upper[k]);
          EXPECT_TRUE(on_grid(x[k])) << x[k];
        }
        out.push_back(fn(x));
      }
      return out;
    };
    optimise::LmEvents ev;
    ev.line = [&](const optimise::LmLine&) { ++lines; };
    return optimise::lm_run(batch, b, x0, ev);
  }
};

TEST(LmCore, LinearResidualsEndAtTheirMinimumInAFewIterations) {
  Search s{[](const Point& x) { return kThree.at(x); }, box(3, -2, 3)};
  const optimise::LmResult r = s.run({0.9, 0.1, 0.8});
  ASSERT_TRUE(r.ok);
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(r.x[k], kThree.c[0][k], 0.5 * kQ) << k;
  EXPECT_LE(r.iterations, 8);
  // the start alone; then a Jacobian's three points, or up to three candidates
  ASSERT_GE(s.batches.size(), 3u);
  EXPECT_EQ(s.batches[0], 1u);
  EXPECT_EQ(s.batches[1], 3u);
  for (const std::size_t n : s.batches) EXPECT_LE(n, 6u);
}

// Two spectra whose residuals pull towards different points: the search
// ends where the summed misfits (not their squares) are least, lower than
// at every grid point around it.
TEST(LmCore, SummedMisfitsEndAtTheirOwnMinimum) {
  const Linear two{{{{1, 0}, {0, 1}, {1, 1}}, {{2, 0.5}, {0.2, 1}, {1, -1}, {0.5, 0.5}}},
                   {{0.2, 0.3}, {0.6, -0.1}},
                   {{0.05, -0.03, 0.02}, {0.1, -0.2, 0.15, 0.05}}};
  Search s{[&](const Point& x) { return two.at(x); }, box(2, -1, 1)};
  const optimise::LmResult r = s.run({-0.5, 0.7});
  ASSERT_TRUE(r.ok);
  EXPECT_DOUBLE_EQ(r.value, optimise::lm_value(two.at(r.x)));
  for (int i = -40; i <= 40; ++i) {
    for (int j = -40; j <= 40; ++j) {
      const Point p{r.x[0] + i * kQ, r.x[1] + j * kQ};
      EXPECT_GE(optimise::lm_value(two.at(p)), r.value - 1e-12) << i << " " << j;
    }
  }
}

TEST(LmCore, MinimumBeyondTheBoxEndsOnTheBound) {
  Search s{[](const Point& x) { return kThree.at(x); }, box(3, -2, 3)};
  s.b.upper[1] = 1.2;  // the free minimum has 1.412
  const optimise::LmResult r = s.run({0.0, 0.0, 0.0});
  ASSERT_TRUE(r.ok);
  EXPECT_DOUBLE_EQ(r.x[1], 1.2);
  // the least-squares point with variable 2 held on the bound
  EXPECT_LT(r.value, optimise::lm_value(kThree.at({r.x[0], 1.199, r.x[2]})));
  EXPECT_LE(r.iterations, 10);
}

// The soft-zone penalty is minimised with the misfit: a zone that starts
// below the free minimum pulls the result back into it, to where the sum
// is least on the grid around it.
TEST(LmCore, SoftZonePenaltyIsPartOfTheValue) {
  Linear noisy = kThree;
  noisy.d = {{0.02, -0.03, 0.01, 0.015}};
  auto fn = [&](const Point& x) {
    LmOutcome o = noisy.at(x);
    o.zones[0] = x[0] > 0.1 ? (x[0] - 0.1) / 0.5 : 0.0;  // zone from 0.1 to the hard 0.6
    return o;
  };
  Search s{fn, box(3, -2, 3)};
  s.b.upper[0] = 0.599;
  const optimise::LmResult r = s.run({0.0, 0.0, 0.0});
  ASSERT_TRUE(r.ok);
  EXPECT_GT(r.x[0], 0.1);
  EXPECT_LT(r.x[0], kThree.c[0][0]);
  for (std::size_t k = 0; k < 3; ++k) {
    for (const int d : {-3, -2, -1, 1, 2, 3}) {
      Point p = r.x;
      p[k] += d * kQ;
      EXPECT_GE(optimise::lm_value(fn(p)), r.value) << k << " " << d;
    }
  }
}

// Model runs that fail: every point whose first variable is an odd
// thousandth of some kind, which catches difference points and candidates
// alike, and a region beyond the minimum that steps overshoot into.
TEST(LmCore, FailedPointsAreWalkedAround) {
  struct Case {
    const char* name;
    std::function<bool(const Point&)> fails;
  };
  const Case cases[] = {
      {"scattered", [](const Point& x) { return long(std::lround(x[0] / kQ)) % 7 == 3; }},
      {"region", [](const Point& x) { return x[0] > 0.3 || x[2] < -0.35; }},
      {"a whole variable's differences",
       [](const Point& x) { return std::lround(x[1] / kQ) % 10 != 2; }},
  };
  for (const Case& c : cases) {
    Search s{[&](const Point& x) {
               if (c.fails(x)) return LmOutcome{};
               return kThree.at(x);
             },
             box(3, -2, 3)};
    const optimise::LmResult r = s.run({0.9 - 0.9 * (c.name[0] == 'r'), 0.102, 0.8});
    ASSERT_TRUE(r.ok) << c.name;
    EXPECT_LT(r.value, optimise::lm_value(kThree.at({0.9, 0.102, 0.8}))) << c.name;
    if (c.name[0] != 'a') {
      for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(r.x[k], kThree.c[0][k], 0.5 * kQ) << c.name;
    }
  }
}

TEST(LmCore, AStartWithoutResultEndsAtOnce) {
  Search s{[](const Point&) { return LmOutcome{}; }, box(2, -1, 1)};
  const optimise::LmResult r = s.run({0.5, 0.5});
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(s.batches.size(), 1u);
  EXPECT_EQ(r.x, (Point{0.5, 0.5}));
}

}  // namespace
}  // namespace voxa
