// The model result reader: one column (or a dichroism difference of two) of
// "mspect" becomes a model spectrum on the model mesh, scaled to unit size.
#include "model/file_read_model.hpp"

#include <cmath>
#include <vector>

#include "base/files.hpp"
#include "base/stop.hpp"

namespace voxa {

namespace {

[[noreturn]] void fail(const char* line, const char* text) {
  rec::out("(a)"_fmt, line);
  stop(text);
}

// Result-column code c >= 0: each point's value is the number after the
// energy and c skipped numbers. A point's numbers may run onto the next line.
// The numbers not used are read only as far as telling that they are numbers.
void read_column(rec::LineFile& in, double* y, std::int32_t n, std::int32_t c) {
  double value = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    rec::ListReader r(in);
    r.skip_real();  // the energy
    for (std::int32_t k = 0; k < c; ++k) r.skip_real();
    r(value);
    if (r.status() != rec::Status::ok) fail("Error reading model result spectrum", "Error");
    y[i] = value;
  }
}

// Negative codes: the difference of the first two intensity columns, a - b
// for -1; each column scaled to its largest value first for the others.
void read_dichroism(rec::LineFile& in, double* y, std::int32_t n, std::int32_t mskip) {
  std::vector<double> b(std::size_t(n > 0 ? n : 0));
  double va = 0, vb = 0;
  double amax = 0, bmax = 0;  // never negative; a non-number never becomes the largest
  for (std::int32_t i = 0; i < n; ++i) {
    // the energy and the number after the two intensities are not used
    rec::ListReader r(in);
    r.skip_real();
    r(va);
    r(vb);
    r.skip_real();
    if (r.status() != rec::Status::ok) fail("Error reading Model result spectrum", "Error");
    y[i] = va;
    b[std::size_t(i)] = vb;
    if (va > amax) amax = va;
    if (vb > bmax) bmax = vb;
  }
  double fa = 1, fb = 1;
  if (mskip != -1) {
    if (!(amax > 0) || !(bmax > 0)) {
      rec::out("(a,1p,2e9.1)"_fmt, "Error normalizing for XLD", amax, bmax);
      stop("Error XLD");
    }
    fa = 1 / amax;
    fb = 1 / bmax;
  }
  for (std::int32_t i = 0; i < n; ++i) y[i] = fa * y[i] - fb * b[std::size_t(i)];
}

}  // namespace

void file_read_model(double* ycol, std::int32_t n, double de, std::int32_t mskip, double& rms,
                     std::int32_t inorm) {
  auto in = rec::LineFile::open("mspect");
  if (!in) fail("Error opening model result spectrum", "Error");

  if (mskip >= 0) {
    read_column(*in, ycol, n, mskip);
  } else {
    read_dichroism(*in, ycol, n, mskip);
  }

  double sum = 0;
  for (std::int32_t i = 0; i < n; ++i) sum += ycol[i] * ycol[i];
  if (sum <= 0) {
    rec::out("(9a)"_fmt, "Error RMS=0 for this spectrum ");
    stop();
  }
  // A NaN or an overflow would make every misfit NaN: the minimiser could
  // then neither compare points nor converge.
  if (!std::isfinite(sum)) {
    rec::out("(9a)"_fmt, "Error RMS not finite for this spectrum");
    stop();
  }
  rms = std::sqrt(sum * de);
  if (inorm != 0) {
    const double f = 1 / rms;
    for (std::int32_t i = 0; i < n; ++i) ycol[i] *= f;
  }
}

}  // namespace voxa
