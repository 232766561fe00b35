#pragma once
// The covariance of the free variables from the residual vector and its
// Jacobian at the best point, each spectrum with its own noise: standard
// errors, correlations, and the variables or combinations of them that the
// data do not determine.
#include <cstddef>
#include <vector>

namespace voxa {

// A symmetric matrix of order n, row by row.
struct SymEigen {
  std::vector<double> values;   // n eigenvalues
  std::vector<double> vectors;  // n by n, column k the vector of value k
};
// Cyclic Jacobi rotations: accurate for the small, well-scaled matrices here.
SymEigen jacobi_eigen(std::vector<double> a, std::size_t n);

// A direction of the free variables along which the residuals do not change
// (to the accuracy of the estimate): moving variable q by step[q] times any
// amount leaves the fit as it is. Variables outside it have step 0; the
// largest step in size is 1.
struct Undetermined {
  std::vector<double> step;
  bool no_effect = false;  // one variable that changes nothing at all
};

struct Covariance {
  std::size_t points = 0;         // length of the residual vector
  double rr = 0;                  // r.r
  double s2 = 0;                  // r.r / (points - free variables)
  std::vector<double> noise;      // per spectrum: its misfit / sqrt(its degrees of freedom)
  std::vector<double> dof;        // per spectrum: its points less its share of the free variables
  std::vector<double> std_error;  // NaN where not determined
  std::vector<double> corr;       // n by n, row by row; NaN where not determined
  std::vector<char> determined;
  std::vector<Undetermined> undetermined;
};

// Smallest eigenvalue of the scaled normal matrix (unit diagonal) that
// still counts as information rather than a direction the data miss.
inline constexpr double kSingular = 1e-9;

// J: `points` rows by n columns, column by column; r: the residuals, the
// spectra one after another with spectrum_points[k] residuals each (empty:
// one spectrum). Needs points > n.
Covariance covariance(const std::vector<double>& jac, const std::vector<double>& r, std::size_t n,
                      const std::vector<std::size_t>& spectrum_points = {});

}  // namespace voxa
