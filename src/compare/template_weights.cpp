// Template weights fitted at a trial point by non-negative least squares.
#include "compare/template_weights.hpp"

#include <vector>

#include "compare/funcalc.hpp"
#include "compare/nnls.hpp"

namespace voxa {

Vec<double> shown_weights(const std::vector<double>& c, const Vec<double>& start, bool sum1) {
  const std::int32_t n = start.size();
  Vec<double> w(n, 0.0);
  double sum = 0, start_sum = 0;
  for (std::int32_t k = 1; k <= n; ++k) {
    sum += c[std::size_t(k - 1)];
    start_sum += start(k);
  }
  if (!(sum > 0)) return start;
  // Only the ratios are fitted (the scale takes the rest): the first
  // template keeps its start weight, or, when it has none or was left out
  // of the fit, the weights keep the sum of the start weights.
  const double c1 = c[0];
  const double factor = sum1 ? 1 / sum : c1 > 0 && start(1) > 0 ? start(1) / c1 : start_sum / sum;
  for (std::int32_t k = 1; k <= n; ++k) w(k) = c[std::size_t(k - 1)] * factor;
  return w;
}

void fit_template_weights(Spectr& self, Vec<double>& aa) {
  const std::int32_t n = self.nmod, nt = self.nt;
  if (n <= 0 || nt <= 0) return;
  // Each template alone, with unit weight, through the broadening.
  std::vector<std::vector<double>> cols(std::size_t(n), std::vector<double>(std::size_t(nt), 0.0));
  Vec<double> one = aa;
  Vec<double> b_spec(self.mlo, self.mhi, 0.0);
  for (std::int32_t k = 1; k <= n; ++k) {
    for (std::int32_t j = 1; j <= n; ++j) one(4 + j) = j == k ? 1.0 : 0.0;
    funcalc(self.ymod, self.nmarg, n, self.de, nt, one, cols[std::size_t(k - 1)], b_spec, nullptr);
  }
  std::vector<double> G(std::size_t(n * n), 0.0);
  std::vector<double> h(std::size_t(n), 0.0);
  for (std::size_t a = 0; a < std::size_t(n); ++a) {
    for (std::size_t i = 0; i < std::size_t(nt); ++i) h[a] += cols[a][i] * self.yexp(int(i) + 1);
    for (std::size_t b = 0; b <= a; ++b) {
      double s = 0;
      for (std::size_t i = 0; i < std::size_t(nt); ++i) s += cols[a][i] * cols[b][i];
      G[a * std::size_t(n) + b] = G[b * std::size_t(n) + a] = s;
    }
  }
  Vec<double> start(n);
  for (std::int32_t k = 1; k <= n; ++k) start(k) = self.wgt(1, k);
  const Vec<double> w = shown_weights(nnls(G, h), start, self.wfree == 2);
  self.wfit = w;
  for (std::int32_t k = 1; k <= n; ++k) aa(4 + k) = w(k);
}

}  // namespace voxa
