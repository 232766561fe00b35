#pragma once
// Profile intervals: for a free variable held at a value, the objective
// minimised over all the other variables, and the interval of values over
// which that minimum rises by no more than the rise that one (and two)
// standard errors of the report's noise model give.
//
// The objective is Q = sum_k m_k^2 / M_k, with m_k the misfit of spectrum
// k and M_k its misfit at the best point: at the best point it has the
// gradient and twice the curvature H of the fit's own sum of misfits, and
// it is a sum of squares of the residuals, so that for a model linear in
// its variables it is exactly a parabola. Along the profile of variable q
// it then rises by d^2 / (H^-1)_qq at a distance d, so one standard error
// sqrt(C_qq) is a rise of C_qq / (H^-1)_qq, two are four times that. Where the straight-line error
// describes the fit, the two agree; along a curved valley of two strongly correlated variables the
// profile interval is the one to trust, and it may be asymmetric, end at a
// bound, or show a second minimum.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "report/matrix.hpp"

namespace voxa {

struct ProfileInterval {
  std::size_t variable = 0;
  // Ends of the one- and two-standard-error intervals as values of the
  // variable; NaN where the profile did not rise that far within the range
  // it went (five straight-line errors, or a bound).
  double lower1 = 0, upper1 = 0, lower2 = 0, upper2 = 0;
  bool lower_bound = false, upper_bound = false;  // went as far as a soft bound first
  bool second_minimum = false;  // the profile falls again, or below the best point
  std::string why;              // when it could not be made: the reason, one line
};

// What the profile starts from: the best point, the estimate's Jacobian (a
// row per variable) and residuals there, each spectrum's residual count and
// misfit, the covariance and H^-1, the soft bounds and the input resolution
// of each variable.
struct ProfileStart {
  std::vector<double> x;
  Matrix gradients;
  std::vector<double> r;
  std::vector<std::size_t> spectrum_points;
  std::vector<double> misfit;
  Matrix cov, curvature_inverse;
  std::vector<double> lower, upper, resolution;
  std::vector<char> determined;  // has a straight-line error; empty: every variable
};

// The residuals at each of the points (none where the model failed there).
using ResidualsAt = std::function<std::vector<std::optional<std::vector<double>>>(
    const std::vector<std::vector<double>>& points)>;

// The intervals of the variables `which`, evaluating all points of one
// round at once through `residuals`.
std::vector<ProfileInterval> profile_intervals(const ProfileStart& s,
                                               const std::vector<std::size_t>& which,
                                               const ResidualsAt& residuals);

}  // namespace voxa
