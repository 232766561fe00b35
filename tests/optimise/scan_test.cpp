// The grid scan on known functions: whole console output against the
// committed tables, the order of the grid points, and what the caller gets
// back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "known_functions.hpp"
#include "optimise/scan_core.hpp"

namespace voxa {
namespace {

using testing::Capture;

struct Grid {
  int which, ndim, nspec;
  std::vector<std::int32_t> iuse;
  std::vector<double> pmin, pmax, start;
};

// The scenarios of the reference tables: one variable with 4 intervals and 4
// spectra; scanned variables 1 and 3 around an unscanned variable 2, with an
// unscanned variable 4 above them, and 2 spectra; no point below 1000.
Grid grid(int which) {
  switch (which) {
    case 1: return {1, 1, 4, {4}, {0}, {1}, {-4}};
    case 2: return {2, 4, 2, {1, 0, 2, 0}, {-1, 0, -5, 0}, {3, 0, 4, 0}, {-1, 7.5, -2, 0.125}};
    default: return {3, 2, 1, {3, 1}, {10, -2}, {1500, 2}, {-3, -1}};
  }
}

struct Outcome {
  std::string text;
  std::vector<std::vector<double>> points;
  std::int32_t n = 0;
  double ybest = 1000.0;
  std::vector<double> best;
};

Outcome run(const Grid& s) {
  Outcome r;
  Capture out;
  auto fun = [&](double& v, std::span<const double> x, std::int32_t iprint) {
    EXPECT_EQ(iprint, 0);
    v = testing::scan_function(s.which, x);
    r.points.emplace_back(x.begin(), x.end());
  };
  Vec<double> pmin(s.ndim), pmax(s.ndim);
  Vec<std::int32_t> iuse(s.ndim);
  for (int k = 1; k <= s.ndim; ++k) {
    pmin(k) = s.pmin[k - 1];
    pmax(k) = s.pmax[k - 1];
    iuse(k) = s.iuse[k - 1];
  }
  r.best = s.start;
  std::vector<double> cur = s.start;
  r.n = s.ndim;
  optimise::scan_run(fun, out, s.nspec, r.n, r.ybest, std::span<double>(r.best),
                     std::span<double>(cur), pmin, pmax, iuse, s.ndim);
  rec::write(out, "(a,i3,f15.7,(t25,30f10.4))"_fmt, "best", r.n, r.ybest,
             std::span<const double>(r.best));
  r.text = out.text;
  return r;
}

// Covers the four tags and their two widths (a value equal to the best so
// far, or equal to nspec/4, takes the tag without the underscore or the
// capital), values that overflow f6.2, the order of the grid points, and the
// best point and level handed back.
TEST(Scan, ConsoleOutputMatchesTable) {
  for (int which : {1, 2, 3}) {
    const std::string name = "scan_" + std::to_string(which) + ".txt";
    const std::string expected = voxa_test::slurp(testing::data_file(name));
    ASSERT_FALSE(expected.empty()) << name;
    EXPECT_EQ(run(grid(which)).text, expected) << name;
  }
}

TEST(Scan, OneVariableRunsFromTopGridValueDownToMinimum) {
  const Outcome r = run(grid(1));
  ASSERT_EQ(r.points.size(), 5u);
  const double expected[] = {1.0, 0.75, 0.5, 0.25, 0.0};
  for (int j = 0; j < 5; ++j) EXPECT_EQ(r.points[std::size_t(j)][0], expected[j]);
}

TEST(Scan, HighestScannedVariableIsOutermostAndUnscannedOnesKeepTheirValues) {
  Grid s = grid(2);
  s.iuse = {1, 0, 1, 0};
  const Outcome r = run(s);
  const std::vector<std::vector<double>> expected = {
      {3, 7.5, 4, 0.125}, {-1, 7.5, 4, 0.125}, {3, 7.5, -5, 0.125}, {-1, 7.5, -5, 0.125}};
  EXPECT_EQ(r.points, expected);
  EXPECT_EQ(r.n, 3);  // lowered past the unscanned variable 4
}

TEST(Scan, TopGridValueIsComputedNotCopied) {
  // (0.3 - 0.1) / 3 * 3 + 0.1 differs from 0.3 in the last bit.
  Grid s{1, 1, 4, {3}, {0.1}, {0.3}, {0}};
  const Outcome r = run(s);
  ASSERT_FALSE(r.points.empty());
  EXPECT_EQ(r.points[0][0], 0.1 + 3 * ((0.3 - 0.1) / 3));
}

TEST(Scan, NoPointBelowStartingBestLeavesBestPointUnchanged) {
  const Outcome r = run(grid(3));
  EXPECT_EQ(r.points.size(), 8u);
  EXPECT_EQ(r.ybest, 1000.0);
  EXPECT_EQ(r.best, (std::vector<double>{-3, -1}));
}

TEST(Scan, EqualLowestValuesKeepTheFirstPoint) {
  const Outcome r = run(grid(2));
  EXPECT_EQ(r.best, (std::vector<double>{3, 7.5, -0.5, 0.125}));
}

}  // namespace
}  // namespace voxa
