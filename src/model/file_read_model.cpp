// The model result reader: one column (or a dichroism difference of two) of
// "mspect" becomes a model spectrum on the model mesh, scaled to unit size.
#include "model/file_read_model.hpp"

#include <cmath>
#include <vector>

#include "base/files.hpp"
#include "base/stop.hpp"
#include "model/results_in_place.hpp"

namespace voxa {

namespace {

// Result-column code c >= 0: each point's value is the number after the
// energy and c skipped numbers. A point's numbers may run onto the next line.
// The numbers not used are read only as far as telling that they are numbers.
// A line of plain numbers (nearly every line a model program writes) is read
// in one pass; any other goes the general way, from the same line on.
bool read_column(rec::LineFile& in, double* y, std::int32_t n, std::int32_t c) {
  double value = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    std::string_view line;
    if (in.next(line) != rec::Status::ok) return false;
    if (!rec::read_plain_reals(line, c + 1, {&value, 1})) {
      rec::ListReader r(in, line);
      r.skip_real();  // the energy
      for (std::int32_t k = 0; k < c; ++k) r.skip_real();
      r(value);
      if (r.status() != rec::Status::ok) return false;
    }
    y[i] = value;
  }
  return true;
}

// Negative codes: the difference of the first two intensity columns, a - b
// for -1; each column scaled to its largest value first for the others.
ModelRead read_dichroism(rec::LineFile& in, double* y, std::int32_t n, std::int32_t mskip,
                         double largest[2]) {
  std::vector<double> b(std::size_t(n > 0 ? n : 0));
  double va = 0, vb = 0;
  double amax = 0, bmax = 0;  // never negative; a non-number never becomes the largest
  for (std::int32_t i = 0; i < n; ++i) {
    // the energy and the number after the two intensities are not used
    std::string_view line;
    if (in.next(line) != rec::Status::ok) return ModelRead::unreadable_pair;
    double v[3];  // the fourth read in the one pass: the same outcome as passing it over
    if (rec::read_plain_reals(line, 1, v)) {
      va = v[0];
      vb = v[1];
    } else {
      rec::ListReader r(in, line);
      r.skip_real();
      r(va);
      r(vb);
      r.skip_real();
      if (r.status() != rec::Status::ok) return ModelRead::unreadable_pair;
    }
    y[i] = va;
    b[std::size_t(i)] = vb;
    if (va > amax) amax = va;
    if (vb > bmax) bmax = vb;
  }
  double fa = 1, fb = 1;
  if (mskip != -1) {
    if (!(amax > 0) || !(bmax > 0)) {
      if (largest) {
        largest[0] = amax;
        largest[1] = bmax;
      }
      return ModelRead::xld_scale;
    }
    fa = 1 / amax;
    fb = 1 / bmax;
  }
  for (std::int32_t i = 0; i < n; ++i) y[i] = fa * y[i] - fb * b[std::size_t(i)];
  return ModelRead::ok;
}

}  // namespace

ModelRead read_model_result(const std::string& path, double* ycol, std::int32_t n, double de,
                            std::int32_t mskip, double& rms, std::int32_t inorm,
                            double largest[2]) {
  auto in = rec::LineFile::open(path);
  if (!in) return ModelRead::missing;

  if (mskip >= 0) {
    if (!read_column(*in, ycol, n, mskip)) return ModelRead::unreadable;
  } else if (const ModelRead r = read_dichroism(*in, ycol, n, mskip, largest); r != ModelRead::ok) {
    return r;
  }

  double sum = 0;
  for (std::int32_t i = 0; i < n; ++i) sum += ycol[i] * ycol[i];
  if (sum <= 0) return ModelRead::rms_zero;
  // A NaN or an overflow would make every misfit NaN: the minimiser could
  // then neither compare points nor converge.
  if (!std::isfinite(sum)) return ModelRead::rms_not_finite;
  rms = std::sqrt(sum * de);
  if (inorm != 0) {
    const double f = 1 / rms;
    for (std::int32_t i = 0; i < n; ++i) ycol[i] *= f;
  }
  return ModelRead::ok;
}

const char* model_read_text(ModelRead r) {
  switch (r) {
    case ModelRead::ok: return "read";
    case ModelRead::missing: return "no model result";
    case ModelRead::unreadable: return "model result unreadable";
    case ModelRead::unreadable_pair: return "model result unreadable (two columns)";
    case ModelRead::xld_scale: return "a model result column has no positive value to scale by";
    case ModelRead::rms_zero: return "model spectrum is zero everywhere";
    case ModelRead::rms_not_finite: return "model spectrum is not finite";
  }
  return "model result unreadable";
}

[[noreturn]] void stop_for_model_read(ModelRead r, const double largest[2]) {
  // A result left in place would be taken for a file of the user's by the
  // next run, which then refuses to start.
  remove_results_in_place();
  switch (r) {
    case ModelRead::ok: break;
    case ModelRead::missing:
      rec::out("(a)"_fmt, "Error opening model result spectrum");
      stop("Error");
    case ModelRead::unreadable:
      rec::out("(a)"_fmt, "Error reading model result spectrum");
      stop("Error");
    case ModelRead::unreadable_pair:
      rec::out("(a)"_fmt, "Error reading Model result spectrum");
      stop("Error");
    case ModelRead::xld_scale:
      rec::out("(a,1p,2e9.1)"_fmt, "Error normalizing for XLD", largest[0], largest[1]);
      stop("Error XLD");
    case ModelRead::rms_zero: rec::out("(9a)"_fmt, "Error RMS=0 for this spectrum "); stop();
    case ModelRead::rms_not_finite:
      rec::out("(9a)"_fmt, "Error RMS not finite for this spectrum");
      stop();
  }
  stop();
}

void file_read_model(double* ycol, std::int32_t n, double de, std::int32_t mskip, double& rms,
                     std::int32_t inorm) {
  double largest[2] = {0, 0};
  const ModelRead r = read_model_result("mspect", ycol, n, de, mskip, rms, inorm, largest);
  if (r != ModelRead::ok) stop_for_model_read(r, largest);
}

}  // namespace voxa
