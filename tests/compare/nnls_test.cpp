// Non-negative least squares and the weights shown for a fitted combination.
#include <gtest/gtest.h>

#include <vector>

#include "compare/nnls.hpp"
#include "compare/template_weights.hpp"

namespace {

using namespace voxa;

// The normal equations of the columns `a` (each of the same length) and b.
void normal(const std::vector<std::vector<double>>& a, const std::vector<double>& b,
            std::vector<double>& G, std::vector<double>& h) {
  const std::size_t n = a.size();
  G.assign(n * n, 0.0);
  h.assign(n, 0.0);
  for (std::size_t r = 0; r < n; ++r) {
    for (std::size_t i = 0; i < b.size(); ++i) h[r] += a[r][i] * b[i];
    for (std::size_t c = 0; c < n; ++c) {
      for (std::size_t i = 0; i < b.size(); ++i) G[r * n + c] += a[r][i] * a[c][i];
    }
  }
}

TEST(Nnls, RecoversAPositiveMixtureAndHoldsANegativeOneAtZero) {
  const std::vector<std::vector<double>> a = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  std::vector<double> G, h;
  // b = 2 a1 + 0.5 a2 - 1 a3: the third may not be negative
  const std::vector<double> b = {2, 0.5, -1, 1.5};
  normal(a, b, G, h);
  const std::vector<double> c = nnls(G, h);
  EXPECT_EQ(c[2], 0.0);
  EXPECT_GT(c[0], 0.0);
  EXPECT_GT(c[1], 0.0);
  // exact mixture
  normal(a, {0.3, 0.7, 0.1, 1.1}, G, h);
  const std::vector<double> e = nnls(G, h);
  EXPECT_NEAR(e[0], 0.3, 1e-12);
  EXPECT_NEAR(e[1], 0.7, 1e-12);
  EXPECT_NEAR(e[2], 0.1, 1e-12);
}

TEST(Nnls, ASpectrumUnlikeEveryTemplateGetsNone) {
  std::vector<double> G, h;
  normal({{1, 1}, {1, 0.5}}, {-1, -1}, G, h);
  EXPECT_EQ(nnls(G, h), (std::vector<double>{0, 0}));
}

TEST(Nnls, ShownWeightsKeepTheFirstStartWeightOrSumToOne) {
  Vec<double> start(2);
  start(1) = 0.5;
  start(2) = 0.5;
  const Vec<double> w = shown_weights({3, 7}, start, false);
  EXPECT_DOUBLE_EQ(w(1), 0.5);
  EXPECT_DOUBLE_EQ(w(2), 0.5 * 7 / 3);
  const Vec<double> s = shown_weights({3, 7}, start, true);
  EXPECT_DOUBLE_EQ(s(1), 0.3);
  EXPECT_DOUBLE_EQ(s(2), 0.7);
  // the first left out: the sum of the start weights is kept
  const Vec<double> z = shown_weights({0, 4}, start, false);
  EXPECT_DOUBLE_EQ(z(1), 0.0);
  EXPECT_DOUBLE_EQ(z(2), 1.0);
  // nothing fitted: the start weights stay
  const Vec<double> n = shown_weights({0, 0}, start, false);
  EXPECT_DOUBLE_EQ(n(2), 0.5);
}

}  // namespace
