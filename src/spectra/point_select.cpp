// The window of a measured spectrum and its column of uncertainties.
#include "spectra/point_select.hpp"

#include <cmath>
#include <cstdio>

#include "spectra/file_read.hpp"

namespace voxa {

namespace {

std::string number(double v) {
  char buf[40];
  // Six significant digits keep the messages short: 1234.5678 appears as 1234.57. The longest such
  // text fits well within the buffer.
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

}  // namespace

// With e1 = 5, de = 0.5 and a window from 6 to 7, points 3, 4 and 5 lie inside, so first = 3 and
// count = 3; apply_window then skips first - 1 = 2 points.
WindowPoints window_points(double e1, double de, std::int32_t nt, const entry::Window& w) {
  WindowPoints p;
  const double slack = 1e-6 * std::fabs(de);
  for (std::int32_t k = 1; k <= nt; ++k) {
    const double e = e1 + (k - 1) * de;
    if (e < w.emin - slack || e > w.emax + slack) continue;
    if (p.count == 0) p.first = k;
    ++p.count;
  }
  return p;
}

std::string window_fault(const entry::Window& w, std::int32_t held, double e1, double e2,
                         const std::string& fname) {
  // The empty text is the caller's sign that the window can be used.
  if (held >= kWindowMinPoints) return {};
  const std::string range = number(w.emin) + " to " + number(w.emax);
  const std::string data =
      "the energies of " + fname + " run from " + number(e1) + " to " + number(e2);
  if (held == 0) return "the window " + range + " lies outside the measured points (" + data + ")";
  return "the window " + range + " holds " + std::to_string(held) + " measured point" +
         (held == 1 ? "" : "s") + ", fewer than " + std::to_string(kWindowMinPoints) + " (" + data +
         ")";
}

SigmaColumn read_sigma_column(rec::LineFile& file, std::int32_t skip, std::int32_t nt,
                              std::int32_t col, int sigma_line) {
  SigmaColumn s;
  s.sig = Vec<double>(nt > 0 ? nt : 0);
  const std::int32_t header = pass_header(file, 1);
  // The skipped points must be consumed after the header, or the uncertainties would pair with the
  // wrong intensities.
  for (std::int32_t k = 0; k < skip; ++k) file.read_a(1);
  const std::string entry = " (the sigma entry on line " + std::to_string(sigma_line) + ")";
  for (std::int32_t k = 1; k <= nt; ++k) {
    const std::string line = file.read_a(120);
    double v = 0;
    const int at = int(header + skip + k);
    // The status is tested before v, because a line with too few numbers may leave an earlier
    // column's value there.
    if (read_column(line, col, v) != rec::Status::ok) {
      s.fault_line = at;
      s.fault = "this point has no uncertainty in column " + std::to_string(col) + entry;
      return s;
    }
    // Written as !(v > 0), so zero and negative values both fail; infinities and NaN are caught by
    // isfinite and worded separately below.
    if (!std::isfinite(v) || !(v > 0)) {
      s.fault_line = at;
      s.fault = "the uncertainty in column " + std::to_string(col) + " is " + number(v) +
                (std::isfinite(v) ? ", not above 0" : ", not finite") + entry;
      return s;
    }
    s.sig(k) = v;
  }
  return s;
}

std::string point_fault_line(const std::string& file, int line, const std::string& text) {
  return "Error " + file + ":" + std::to_string(line) + ": " + text;
}

}  // namespace voxa
