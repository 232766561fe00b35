#pragma once
// The covariance of the free variables from the residual vector and its
// Jacobian at the best point, each spectrum with its own noise: standard
// errors, correlations, and the variables or combinations of them that the
// data do not determine.
#include <cstddef>
#include <vector>

#include "report/matrix.hpp"

namespace voxa {

// The eigen-decomposition of a symmetric matrix of order n.
struct SymEigen {
  std::vector<double> values;  // n eigenvalues
  Matrix vectors;              // n by n, column k the vector of value k
};
// Cyclic Jacobi rotations: accurate for the small, well-scaled matrices here.
SymEigen jacobi_eigen(Matrix a);
// The same for the matrix of order n listed row by row.
SymEigen jacobi_eigen(std::vector<double> a, std::size_t n);

// A direction of the free variables along which the residuals do not change
// (to the accuracy of the estimate): moving variable q by step[q] times any
// amount leaves the fit as it is. Variables outside it have step 0; the
// largest step in size is 1.
// A combination sum_q weight[q] x_q of the variables of an undetermined
// direction that the data do determine (for two variables that enter only
// as a sum, the sum), with its standard error.
struct Combination {
  std::vector<double> weight;  // the first variable that takes part has weight 1
  double std_error = 0;
};

struct Undetermined {
  std::vector<double> step;
  bool no_effect = false;  // one variable that changes nothing at all
  // Combinations of the variables that take part, one fewer than they are,
  // each across the direction and every other undetermined one.
  std::vector<Combination> determined;
};

struct Covariance {
  std::size_t points = 0;         // length of the residual vector
  double rr = 0;                  // r.r
  double s2 = 0;                  // r.r / (points - free variables)
  std::vector<double> noise;      // per spectrum: its misfit / sqrt(its degrees of freedom)
  std::vector<double> dof;        // per spectrum: its points less its share of the free variables
  std::vector<double> std_error;  // NaN where not determined
  Matrix corr;                    // n by n; NaN where not determined
  Matrix cov;                     // n by n, on the determined directions; NaN for no effect
  Matrix curvature_inverse;       // H^-1 on the same directions
  std::vector<double> misfit;     // per spectrum: its misfit m_k
  std::vector<char> determined;
  std::vector<Undetermined> undetermined;
};

// Smallest eigenvalue of the scaled normal matrix (unit diagonal) that
// still counts as information rather than a direction the data miss.
inline constexpr double kSingular = 1e-9;

// The Jacobian transposed: row q holds the derivatives of all residuals by
// free variable q. r: the residuals, the spectra one after another with
// spectrum_points[k] residuals each (empty: one spectrum). Needs more
// residuals than free variables.
// `unit_noise`: the residuals are already divided by their standard
// uncertainties (chi-square), so every point's noise is 1 and none is
// estimated from the misfit; with all residuals in one block the
// covariance is then (J^T J)^-1, the errors of a rise of chi-square by 1.
Covariance covariance(const Matrix& gradients, const std::vector<double>& r,
                      const std::vector<std::size_t>& spectrum_points = {},
                      bool unit_noise = false);
// The same with the Jacobian of `r.size()` rows and n columns listed column
// by column.
Covariance covariance(const std::vector<double>& jac, const std::vector<double>& r, std::size_t n,
                      const std::vector<std::size_t>& spectrum_points = {});

}  // namespace voxa
