// The fit spectrum before scaling: the weighted template sum, the gap
// background and the Gaussian broadening, with the comparison trace.
#include "compare/funcalc.hpp"

#include <cmath>
#include <cstring>
#include <vector>

namespace voxa {

namespace {

// Gap in mesh points, truncated towards zero. Any gap wider than the mesh
// acts the same, so a huge one is held at a size that still fits.
std::int32_t gap_points(double gap, double de) {
  const double g = gap / de;
  return g < 1e9 ? std::int32_t(g) : std::int32_t(1000000000);
}

// Adds the integrated background that makes the rise of S from point 1 to
// point nt the measured one; leaves S alone when that needs a negative
// factor or there is nothing to integrate. Every outcome leaves a trace line
// (a not-a-number integral leaves none: it is neither above nor below 0).
void gap_background(Vec<double>& s, Vec<double>& b, std::int32_t nt, double de, double gap,
                    double bg0, double bge, CompareTrace* trace) {
  const std::int32_t mlo = s.lo(), mhi = s.hi();
  const std::int32_t g = gap_points(gap, de);
  double run = 0;
  for (std::int32_t r = mlo; r <= mhi; ++r) {
    if (r - g >= mlo) run += de * s(r - g);
    b(r) = run;
  }
  if (b(nt) <= 0 && trace) trace->line(g, nt, mhi, {b(nt)});
  if (!(b(nt) > 0)) return;
  const double f = (bge - s(nt) - bg0 + s(1)) / b(nt);
  if (f < 0) {
    if (trace) trace->line(g, nt, mhi, {b(nt), f, bg0, bge});
    return;
  }
  for (std::int32_t r = mlo; r <= mhi; ++r) {
    b(r) = f * b(r);
    s(r) = s(r) + b(r);
  }
  if (trace) trace->line(g, nt, mhi, {b(nt), f, bg0, bge, s(mlo), s(mhi)});
}

// Neighbouring points' values worked on together, one point per lane (the
// compiler's own vector types: one instruction for all lanes where the
// processor has it, narrower ones elsewhere).
using Pair = double __attribute__((vector_size(2 * sizeof(double))));
using Quad = double __attribute__((vector_size(4 * sizeof(double))));
using Oct = double __attribute__((vector_size(8 * sizeof(double))));

// The same products and sums as one point at a time, in every lane (no
// fused multiply-add, which would round differently). Eight sums in flight
// keep the adders busy while each waits for its last addition, and one
// weight is taken for eight products of all lanes. Returns the number of
// points done, a whole number of blocks from the first.
constexpr std::size_t kSums = 8;

template <class Lanes>
[[gnu::always_inline]] inline std::size_t broaden_lanes(const double* base, const double* w,
                                                        std::size_t rows, double* out,
                                                        std::size_t n) {
  constexpr std::size_t kLanes = sizeof(Lanes) / sizeof(double);
  constexpr std::size_t kBlock = kLanes * kSums;
  std::size_t i = 0;
  for (; i + kBlock <= n; i += kBlock) {
    Lanes acc[kSums];
    for (std::size_t k = 0; k < kSums; ++k)
      std::memcpy(&acc[k], out + i + kLanes * k, sizeof(Lanes));
    const double* src = base + i;
    for (std::size_t r = 0; r < rows; ++r, ++src) {
      const double wr = w[r];
      for (std::size_t k = 0; k < kSums; ++k) {
        Lanes v;
        std::memcpy(&v, src + kLanes * k, sizeof v);
        acc[k] += wr * v;
      }
    }
    for (std::size_t k = 0; k < kSums; ++k)
      std::memcpy(out + i + kLanes * k, &acc[k], sizeof(Lanes));
  }
  return i;
}

#if defined(__x86_64__) && defined(__GNUC__)
// Where the processor has them, eight or four points in one instruction.
__attribute__((target("avx512f"))) std::size_t broaden_widest(const double* base, const double* w,
                                                              std::size_t rows, double* out,
                                                              std::size_t n) {
  return broaden_lanes<Oct>(base, w, rows, out, n);
}
__attribute__((target("avx"))) std::size_t broaden_wide(const double* base, const double* w,
                                                        std::size_t rows, double* out,
                                                        std::size_t n) {
  return broaden_lanes<Quad>(base, w, rows, out, n);
}
bool widest_lanes() {
  static const bool avx512 = __builtin_cpu_supports("avx512f");
  return avx512;
}
bool wide_lanes() {
  static const bool avx = __builtin_cpu_supports("avx");
  return avx;
}
#else
std::size_t broaden_widest(const double*, const double*, std::size_t, double*, std::size_t) {
  return 0;
}
std::size_t broaden_wide(const double*, const double*, std::size_t, double*, std::size_t) {
  return 0;
}
bool widest_lanes() { return false; }
bool wide_lanes() { return false; }
#endif

// Unnormalised Gaussian kernel of standard deviation sigma over plus or
// minus nmarg rows, with single-precision coefficients and weights.
//
// Each point's sum runs over the kernel rows from -nmarg to nmarg, one
// product and one addition per row, exactly in that order (it decides the
// last bits); the speed comes from working on blocks of neighbouring points at
// once, whose partial sums stay in registers while the kernel is walked, and
// from computing each row's weight once per evaluation.
void broaden(const Vec<double>& s, std::span<double> y, std::int32_t nmarg, double de,
             double sigma) {
  const float c1 = float(de / (2.5066282746310002 * sigma));
  const float c2 = float(1 / (2 * sigma * sigma));
  const std::size_t rows = std::size_t(2 * nmarg + 1);
  thread_local std::vector<double> weights;
  weights.resize(rows);
  for (std::int32_t j = -nmarg; j <= nmarg; ++j) {
    const double jde = j * de;
    weights[std::size_t(j + nmarg)] =
        double(float(std::exp(-(jde * jde) * double(c2)) * double(c1)));
  }
  const double* const w = weights.data();
  // s(i + j) for point i (from 1) and row j (from -nmarg) is base[i - 1 + (j + nmarg)]
  const double* const base = s.data() + (1 - nmarg - s.lo());
  const std::size_t n = y.size();
  double* const out = y.data();

  std::size_t i = widest_lanes() ? broaden_widest(base, w, rows, out, n) : 0;
  if (wide_lanes()) i += broaden_wide(base + i, w, rows, out + i, n - i);
  i += broaden_lanes<Pair>(base + i, w, rows, out + i, n - i);
  for (; i < n; ++i) {
    double acc = out[i];
    const double* src = base + i;
    for (std::size_t r = 0; r < rows; ++r) acc += w[r] * src[r];
    out[i] = acc;
  }
}

}  // namespace

void funcalc(const Mat<double>& ymod, std::int32_t nmarg, std::int32_t nmod, double de,
             std::int32_t nt, const Vec<double>& aa, std::span<double> y, Vec<double>& b_spec,
             CompareTrace* trace) {
  const std::int32_t mlo = 1 - nmarg, mhi = nt + nmarg;
  const double bg0 = aa(1), bge = aa(2), sigma = aa(3), gap = aa(4);

  Vec<double> s(mlo, mhi, 0.0);
  const std::size_t rows = std::size_t(s.size());
  for (std::int32_t k = 1; k <= nmod; ++k) {
    const double w = aa(4 + k);
    const double* const col = &ymod(mlo, k);
    double* const sum = s.data();
    for (std::size_t r = 0; r < rows; ++r) sum[r] += w * col[r];
  }

  if (gap > 0) {
    gap_background(s, b_spec, nt, de, gap, bg0, bge, trace);
    for (double& v : y) v = bg0 - s(1);
  } else {
    for (double& v : y) v = 0;
  }

  if (sigma > 0) {
    broaden(s, y, nmarg, de, sigma);
  } else {
    for (std::size_t i = 1; i <= y.size(); ++i) y[i - 1] += s(std::int32_t(i));
  }
}

}  // namespace voxa
