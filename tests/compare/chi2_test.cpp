// Chi-square of one spectrum: the weighted scale and the residuals.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "compare/chi2.hpp"

namespace {

using voxa::chi2_residuals;

TEST(Chi2, WeightedScaleAndResiduals) {
  const std::vector<double> fit = {1, 2, 3};
  // measured twice the fit at the two first points, the third point off
  const std::vector<double> measured = {2, 4, 7};
  // a very uncertain third point leaves the scale at 2
  const std::vector<double> sigma = {0.1, 0.1, 1e6};
  std::vector<double> r(3);
  const voxa::Chi2Fit c = chi2_residuals(measured, fit, sigma, r);
  EXPECT_NEAR(c.scale, 2.0, 1e-9);
  EXPECT_NEAR(r[0], 0.0, 1e-7);
  EXPECT_NEAR(r[2], (c.scale * 3 - 7) / 1e6, 1e-12);
  EXPECT_NEAR(c.chi2, r[0] * r[0] + r[1] * r[1] + r[2] * r[2], 1e-15);

  // one sigma for all points: the unweighted scale, chi-square the sum of
  // squares over sigma squared
  const double one[] = {0.5};
  const voxa::Chi2Fit u = chi2_residuals(measured, fit, one);
  const double scale = (2 * 1 + 4 * 2 + 7 * 3) / 14.0;
  EXPECT_NEAR(u.scale, scale, 1e-12);
  double ss = 0;
  for (int i = 0; i < 3; ++i) ss += std::pow(scale * fit[i] - measured[i], 2);
  EXPECT_NEAR(u.chi2, ss / 0.25, 1e-12);
}

TEST(Chi2, ScatterAndSummary) {
  // residuals about the scale 1 of +-0.1: sqrt(4 * 0.01 / 3)
  const std::vector<double> fit = {1, 1, 1, 1}, measured = {1.1, 0.9, 1.1, 0.9};
  EXPECT_NEAR(voxa::residual_scatter(measured, fit), std::sqrt(0.04 / 3), 1e-12);
  // an exact fit still gives an uncertainty above 0
  EXPECT_GT(voxa::residual_scatter(fit, fit), 0.0);
  voxa::Chi2Summary s{105.0, 110, 3, 2};
  EXPECT_DOUBLE_EQ(s.reduced(), 1.0);
  EXPECT_EQ(voxa::chi2_line(s),
            "chi2 = 105 over 110 points, 3 free variables and 2 scales: reduced chi2 = 1");
  // template weights fitted beside a scale take their degrees of freedom too
  s.weights = 5;
  s.chi2 = 100.0;
  EXPECT_DOUBLE_EQ(s.reduced(), 1.0);
  EXPECT_EQ(voxa::chi2_line(s),
            "chi2 = 100 over 110 points, 3 free variables, 2 scales and 5 fitted weights: "
            "reduced chi2 = 1");
}

}  // namespace
