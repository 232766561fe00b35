// The report's view of an estimate: a variable within one input resolution
// of a soft bound is at it and has no error, and a partner strongly
// correlated with it is flagged as conditioned on it; two variables that
// enter only as their sum get the sum's error.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "report/covariance.hpp"
#include "report/report_view.hpp"
#include "support/fit_tables.hpp"

namespace {

constexpr std::size_t kRows = 40;

// A Jacobian (a row per variable) from the given columns of residual
// derivatives, and residuals that look like noise.
voxa::Matrix gradients(const std::vector<double (*)(double)>& columns) {
  voxa::Matrix g(columns.size(), kRows);
  for (std::size_t k = 0; k < columns.size(); ++k) {
    for (std::size_t i = 0; i < kRows; ++i) g(k, i) = columns[k](double(i));
  }
  return g;
}
std::vector<double> noise() {
  std::vector<double> r;
  for (std::size_t i = 0; i < kRows; ++i) r.push_back(0.01 * std::sin(7.7 * double(i) + 1.3));
  return r;
}
double wave(double i) { return std::sin(0.3 * i); }
double wave_and_a_little(double i) { return std::sin(0.3 * i) + 0.2 * std::cos(0.11 * i); }
double other(double i) { return std::cos(1.7 * i) + 0.01 * i; }

voxa::Estimate estimate_at(const std::vector<double>& x, const voxa::Matrix& g) {
  voxa::Estimate e;
  e.made = true;
  e.x = x;
  e.step.assign(x.size(), 0.01);
  e.sides.assign(x.size(), 2);
  e.coarse.assign(x.size(), 0);
  e.cov = voxa::covariance(g, noise());
  return e;
}

TEST(ReportView, AtABoundNoErrorAndItsPartnersConditionedOnIt) {
  voxa_test::set_tables({}, {"A", "B", "C"});
  for (int q = 1; q <= 3; ++q) {
    voxa::vd.pmin(q) = 0;
    voxa::vd.pmax(q) = 1;
  }
  const voxa::Matrix g = gradients({wave, wave_and_a_little, other});
  // A lies 0.0004 below its soft upper bound: closer than the model input
  // can tell (0.001).
  const voxa::Estimate e = estimate_at({0.9996, 0.5, 0.5}, g);
  ASSERT_GT(std::fabs(e.cov.corr(0, 1)), voxa::kStrongCorrelation);
  ASSERT_LT(std::fabs(e.cov.corr(0, 2)), voxa::kStrongCorrelation);
  const voxa::ReportView v = voxa::report_view(e, {});
  ASSERT_EQ(v.variables.size(), 3u);
  EXPECT_EQ(v.variables[0].flag, "at bound");
  EXPECT_FALSE(v.variables[0].std_error);
  EXPECT_EQ(v.variables[1].flag, "conditioned on A at its bound");
  EXPECT_TRUE(v.variables[1].std_error);
  EXPECT_EQ(v.variables[2].flag, "");
  EXPECT_TRUE(v.variables[2].std_error);

  // 0.002 below it, A is free again and so is B.
  const voxa::ReportView free_again = voxa::report_view(estimate_at({0.998, 0.5, 0.5}, g), {});
  EXPECT_NE(free_again.variables[0].flag, "at bound");
  EXPECT_TRUE(free_again.variables[0].std_error);
  EXPECT_EQ(free_again.variables[1].flag->find("conditioned"), std::string::npos);
}

TEST(ReportView, APureSumGetsTheErrorOfTheSum) {
  voxa_test::set_tables({}, {"A", "B", "C"});
  // A and B move the residuals alike: only A + B is measured, and it is
  // measured as well as the single height of the same problem with one of
  // them left out (the errors over the noise level of each problem).
  const voxa::Estimate e = estimate_at({0.2, 0.3, 0.5}, gradients({wave, wave, other}));
  const voxa::Covariance one = voxa::covariance(gradients({wave, other}), noise());
  const voxa::ReportView v = voxa::report_view(e, {});
  ASSERT_EQ(v.missed.size(), 1u);
  ASSERT_EQ(v.missed[0].determined.size(), 1u);
  const auto& sum = v.missed[0].determined[0];
  ASSERT_EQ(sum.weights.size(), 2u);
  EXPECT_EQ(sum.weights[0].first, "A");
  EXPECT_EQ(sum.weights[1].first, "B");
  EXPECT_NEAR(sum.weights[0].second, 1.0, 1e-9);
  EXPECT_NEAR(sum.weights[1].second, 1.0, 1e-6);
  EXPECT_NEAR(sum.value, 0.5, 1e-6);
  EXPECT_NEAR(sum.std_error / std::sqrt(e.cov.s2), one.std_error[0] / std::sqrt(one.s2),
              1e-6 * sum.std_error / std::sqrt(e.cov.s2));
  EXPECT_FALSE(v.variables[0].std_error);
  EXPECT_FALSE(v.variables[1].std_error);
}

}  // namespace
