// Non-negative least squares and the weights shown for a fitted combination.
#include <gtest/gtest.h>

#include <cmath>
#include <span>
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

// A spectrum of six points with two templates on its mesh (no broadening,
// no gap background), start weights 0.5 and 0.5.
Spectr two_templates(const std::vector<double>& a1, const std::vector<double>& a2,
                     const std::vector<double>& measured, std::int32_t wfree) {
  Spectr s;
  s.nt = s.ntot = s.mhi = std::int32_t(measured.size());
  s.nmod = 2;
  s.de = 0.1;
  s.yexp = Vec<double>(s.nt);
  s.ymod = Mat<double>(1, s.nt, 2, 0.0);
  for (std::int32_t i = 1; i <= s.nt; ++i) {
    s.yexp(i) = measured[std::size_t(i - 1)];
    s.ymod(i, 1) = a1[std::size_t(i - 1)];
    s.ymod(i, 2) = a2[std::size_t(i - 1)];
  }
  s.wgt = Mat<double>(3, 2, 0.5);
  s.wfree = wfree;
  return s;
}

// The weighted solve against the closed form of two unknowns,
// c = (A'WA)^-1 A'Wb with W = 1/sigma^2: each point weighs by its own
// uncertainty, and the weights shown and their errors (chi-square's, a rise
// by 1) follow from c and (A'WA)^-1.
TEST(TemplateWeights, WeightedSolveMatchesTheClosedForm) {
  const std::vector<double> a1 = {1.0, 0.8, 0.5, 0.2, 0.1, 0.0};
  const std::vector<double> a2 = {0.0, 0.2, 0.4, 0.7, 0.9, 1.0};
  // not an exact mixture, so that the weighing matters
  const std::vector<double> b = {0.35, 0.50, 0.55, 0.60, 0.80, 0.60};
  const std::vector<double> sigma = {0.01, 0.2, 0.02, 0.5, 0.03, 0.05};
  double g11 = 0, g12 = 0, g22 = 0, h1 = 0, h2 = 0, u11 = 0, u12 = 0, u22 = 0, v1 = 0, v2 = 0;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const double w = 1 / (sigma[i] * sigma[i]);
    g11 += w * a1[i] * a1[i];
    g12 += w * a1[i] * a2[i];
    g22 += w * a2[i] * a2[i];
    h1 += w * a1[i] * b[i];
    h2 += w * a2[i] * b[i];
    u11 += a1[i] * a1[i];
    u12 += a1[i] * a2[i];
    u22 += a2[i] * a2[i];
    v1 += a1[i] * b[i];
    v2 += a2[i] * b[i];
  }
  const double det = g11 * g22 - g12 * g12;
  const double c1 = (g22 * h1 - g12 * h2) / det, c2 = (g11 * h2 - g12 * h1) / det;
  const double udet = u11 * u22 - u12 * u12;
  const double plain2 = (u11 * v2 - u12 * v1) / udet;
  ASSERT_GT(c1, 0);
  ASSERT_GT(c2, 0);
  ASSERT_GT(std::fabs(plain2 - c2), 0.01);  // the unweighted answer is another one

  for (const std::int32_t wfree : {1, 2}) {
    Spectr s = two_templates(a1, a2, b, wfree);
    Vec<double> aa(6, 0.0);
    const TemplateFit f = solve_template_weights(s, s.ymod, aa, sigma);
    ASSERT_EQ(f.c.size(), 2u);
    EXPECT_NEAR(f.c[0], c1, 1e-9 * c1) << wfree;
    EXPECT_NEAR(f.c[1], c2, 1e-9 * c2) << wfree;
    // the shown weights and their gradient by c
    double w2 = 0, d1 = 0, d2 = 0;
    if (wfree == 2) {
      w2 = c2 / (c1 + c2);
      d1 = -c2 / ((c1 + c2) * (c1 + c2));
      d2 = c1 / ((c1 + c2) * (c1 + c2));
      EXPECT_NEAR(f.shown(1) + f.shown(2), 1.0, 1e-12);
    } else {
      w2 = 0.5 * c2 / c1;
      d1 = -0.5 * c2 / (c1 * c1);
      d2 = 0.5 / c1;
      EXPECT_EQ(f.shown(1), 0.5);  // the first keeps its start weight
    }
    EXPECT_NEAR(f.shown(2), w2, 1e-9 * w2) << wfree;
    const double var = (d1 * d1 * g22 - 2 * d1 * d2 * g12 + d2 * d2 * g11) / det;
    const Vec<double> err = weight_errors(f, s, wfree == 2, sigma, 1.0);
    EXPECT_NEAR(err(2), std::sqrt(var), 1e-9 * std::sqrt(var)) << wfree;
    if (wfree == 1) {
      EXPECT_EQ(err(1), 0.0);  // the kept weight has no error at all
    }
  }

  // a mixture whose least-squares answer has a negative second weight: that
  // weight stays at 0 and the first is the one-column answer
  const std::vector<double> neg = {0.9, 0.7, 0.4, 0.1, 0.0, -0.1};
  Spectr s = two_templates(a1, a2, neg, 1);
  Vec<double> aa(6, 0.0);
  const TemplateFit f = solve_template_weights(s, s.ymod, aa, sigma);
  double alone = 0;
  for (std::size_t i = 0; i < neg.size(); ++i) alone += a1[i] * neg[i] / (sigma[i] * sigma[i]);
  EXPECT_EQ(f.c[1], 0.0);
  EXPECT_NEAR(f.c[0], alone / g11, 1e-9);
}

}  // namespace
