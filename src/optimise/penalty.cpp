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

// How deep v lies in the soft zone below or above variable k's free range
// (strictly inside the zone, so its width is positive).
double depth_below(std::int32_t k, double v) {
  const double w = 1 / (vd.pmin(k) - vd.pminb(k));
  return (vd.pmin(k) - v) * w;
}

double depth_above(std::int32_t k, double v) {
  const double w = 1 / (vd.pmaxb(k) - vd.pmax(k));
  return (v - vd.pmax(k)) * w;
}

}  // namespace

void penalty(double& pen, std::int32_t& hard, std::span<const double> x) {
  pen = 0;
  hard = 0;
  for (std::int32_t k = 1; k <= vd.ndim; ++k) {
    const double v = x[std::size_t(k - 1)];
    if (v < vd.pmin(k)) {
      if (v > vd.pminb(k)) {
        const double t = depth_below(k, v);
        pen += t * t;
      } else {
        pen += 1;
        hard = 1;
        report("Penalty<", k, pen, v, vd.pmin(k), vd.pminb(k));
      }
    }
    if (v > vd.pmax(k)) {
      if (v < vd.pmaxb(k)) {
        const double t = depth_above(k, v);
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

std::vector<double> soft_zone_depths(std::span<const double> x) {
  std::vector<double> depths(std::size_t(vd.ndim), 0.0);
  for (std::int32_t k = 1; k <= vd.ndim; ++k) {
    const double v = x[std::size_t(k - 1)];
    double& t = depths[std::size_t(k - 1)];
    if (v < vd.pmin(k) && v > vd.pminb(k)) t = depth_below(k, v);
    if (v > vd.pmax(k) && v < vd.pmaxb(k)) t = depth_above(k, v);
  }
  return depths;
}

}  // namespace voxa
