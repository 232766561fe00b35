#pragma once
// Non-negative least squares for a few unknowns: the c >= 0 that minimises
// |A c - b|^2, from the normal equations G = A'A and h = A'b.
#include <vector>

namespace voxa {

// G: n by n, row by row; h: n values. Returns the n values of c (all 0 when
// no positive combination improves on none).
std::vector<double> nnls(const std::vector<double>& G, const std::vector<double>& h);

}  // namespace voxa
