// The bound penalty: free inside the soft bounds, growing quadratically from
// 0 to 1 across the zone between a soft and its hard bound, a flat 1 per
// violated hard bound, which also marks the point as out of range.
#include "optimise/penalty.hpp"

#include "base/format.hpp"
#include "tables/voxa_data.hpp"

namespace voxa {

namespace {

void report(const char* tag, std::int32_t k, double pen, double x, double soft, double hard) {
  rec::out("(a,i3,9f10.3)"_fmt, tag, k, pen, x, soft, hard);
}

}  // namespace

void penalty(double& pen, std::int32_t& hard, std::span<const double> x) {
  pen = 0;
  hard = 0;
  for (std::int32_t k = 1; k <= vd.ndim; ++k) {
    const double v = x[std::size_t(k - 1)];
    if (v < vd.pmin(k)) {
      if (v > vd.pminb(k)) {
        // Strictly inside the zone, so its width is positive.
        const double w = 1 / (vd.pmin(k) - vd.pminb(k));
        const double t = (vd.pmin(k) - v) * w;
        pen += t * t;
      } else {
        pen += 1;
        hard = 1;
        report("Penalty<", k, pen, v, vd.pmin(k), vd.pminb(k));
      }
    }
    if (v > vd.pmax(k)) {
      if (v < vd.pmaxb(k)) {
        const double w = 1 / (vd.pmaxb(k) - vd.pmax(k));
        const double t = (v - vd.pmax(k)) * w;
        pen += t * t;
      } else {
        pen += 1;
        hard = 1;
        report("Penalty>", k, pen, v, vd.pmax(k), vd.pmaxb(k));
      }
    }
  }
}

bool beyond_hard_bound(std::span<const double> x) {
  for (std::int32_t k = 1; k <= vd.ndim; ++k) {
    const double v = x[std::size_t(k - 1)];
    if (v < vd.pmin(k) && !(v > vd.pminb(k))) return true;
    if (v > vd.pmax(k) && !(v < vd.pmaxb(k))) return true;
  }
  return false;
}

}  // namespace voxa
