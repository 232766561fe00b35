#pragma once
// The one matrix of the error estimate: the Jacobian (a row per residual, a
// column per free variable), the curvature and the covariance, the
// correlations and the eigenvectors. Stored row by row; element (i, j) is
// also element i * cols + j of the whole, the order in which a matrix is
// listed (the correlation rows of the report).
#include <cstddef>
#include <utility>
#include <vector>

namespace voxa {

class Matrix {
 public:
  Matrix() = default;
  Matrix(std::size_t rows, std::size_t cols, double fill = 0.0)
      : rows_(rows), cols_(cols), a_(rows * cols, fill) {}
  // A matrix of the given order from its elements listed row by row.
  Matrix(std::size_t rows, std::size_t cols, std::vector<double> elements)
      : rows_(rows), cols_(cols), a_(std::move(elements)) {
    a_.resize(rows * cols);
  }
  // The square identity matrix of order n.
  static Matrix identity(std::size_t n) {
    Matrix m(n, n);
    for (std::size_t i = 0; i < n; ++i) m(i, i) = 1;
    return m;
  }

  std::size_t rows() const { return rows_; }
  std::size_t cols() const { return cols_; }

  double& operator()(std::size_t i, std::size_t j) { return a_[i * cols_ + j]; }
  double operator()(std::size_t i, std::size_t j) const { return a_[i * cols_ + j]; }

  // The elements in their listed order.
  double& operator[](std::size_t k) { return a_[k]; }
  double operator[](std::size_t k) const { return a_[k]; }
  std::size_t size() const { return a_.size(); }
  const std::vector<double>& elements() const { return a_; }

 private:
  std::size_t rows_ = 0, cols_ = 0;
  std::vector<double> a_;
};

}  // namespace voxa
