// Loading a measured spectrum file: its energy mesh from the chosen column,
// then its intensities scaled to unit RMS, echoed to "nspect".
#include "spectra/file_read.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/files.hpp"
#include "base/stop.hpp"

namespace voxa {

namespace {

std::optional<rec::LineFile> open_measured(const std::string& fname) {
  std::optional<rec::LineFile> f = rec::LineFile::open(std::string(rec::trim_right(fname)));
  if (!f) {
    rec::out("(9a)"_fmt, "Error missing file ", fname);
    stop("Error-file");
  }
  return f;
}

}  // namespace

rec::Status read_column(std::string_view line, std::int32_t col, double& value) {
  rec::ListReader r(line);
  rec::Status st = rec::Status::ok;
  for (std::int64_t k = 1; k <= col && st == rec::Status::ok; ++k) st = r(value);
  return st;
}

std::int32_t pass_header(rec::LineFile& file, std::int32_t ecol) {
  file.rewind();
  std::string_view line;
  std::int32_t passed = 0;
  while (file.next(line) == rec::Status::ok) {
    double energy = 0;
    if (read_column(line.substr(0, std::min<std::size_t>(line.size(), 80)), ecol, energy) ==
        rec::Status::ok) {
      file.rewind();
      for (std::int32_t k = 0; k < passed; ++k) file.next(line);
      return passed;
    }
    ++passed;
  }
  file.rewind();
  return -1;
}

MeshScan scan_mesh(rec::LineFile& file, std::int32_t ecol) {
  MeshScan m;
  if (file.at_end()) return m;
  m.empty = false;
  // The energy stands within the first 80 characters of a line.
  m.first = file.read_a(80);
  m.header = pass_header(file, ecol);
  if (m.header < 0) {
    m.header = 0;
    return m;
  }
  const std::string first_point = file.read_a(80);
  double energy = 0;
  read_column(first_point, ecol, energy);
  m.first_ok = true;
  m.e1 = energy;
  double previous = energy;
  // The points end at the first line whose energy cannot be read, or at the
  // end of the file; either way the count reaches the number of points.
  std::string_view line = first_point;
  for (;;) {
    std::string_view next;
    const rec::Status line_status = file.next(next);
    if (line_status == rec::Status::ok) line = next.substr(0, 80);
    const rec::Status energy_status = read_column(line, ecol, energy);
    ++m.count;
    if (line_status != rec::Status::ok || energy_status != rec::Status::ok) break;
    const double step = energy - previous;
    previous = energy;
    if (!std::isfinite(step)) m.finite_steps = false;
    m.smallest = std::min(m.smallest, step);
    m.largest = std::max(m.largest, step);
  }
  m.e2 = previous;
  return m;
}

bool MeshScan::equidistant() const {
  // Energies must rise with a constant step. A step of zero or less, or a
  // mesh that is not finite, has no step to speak of and fails as well.
  return finite_steps && smallest > 0.0 && !(largest > 1.01 * smallest);
}

std::int32_t read_intensities(rec::LineFile& file, std::int32_t nt, std::int32_t ncol,
                              Vec<double>& yexp) {
  // Every point must hold number ncol within its first 120 characters;
  // taking the last number that happens to stand there would mix columns.
  for (std::int32_t k = 1; k <= nt; ++k) {
    const std::string line = file.read_a(120);
    double value = 0;
    if (ncol < 1 || read_column(line, ncol, value) != rec::Status::ok) return k;
    yexp(k) = value;
  }
  return 0;
}

void file_read_err(const std::string& fname, std::int32_t ecol, double& e1, double& e2, double& de,
                   std::int32_t& nt) {
  std::optional<rec::LineFile> file = open_measured(fname);
  const MeshScan m = scan_mesh(*file, ecol);
  if (m.empty) file->read_a(80);  // the unchecked first read meets the end of the file
  if (!m.first_ok) {
    rec::out("(2a)"_fmt, "ck_line1 ", m.first);
    stop("read ERROR");
  }
  if (m.count <= 1) {
    rec::list_out("Error init_spectr", m.count, fname);
    stop();
  }
  e1 = m.e1;
  e2 = m.e2;
  de = (e2 - e1) / (m.count - 1);
  nt = m.count;
  if (!m.equidistant()) {
    rec::out("(a,2f12.4,a)"_fmt, "Error, non-equidistant mesh", m.smallest, m.largest,
             "   use plt_kelvor to inspect and fix by quendo");
    stop();
  }
  rec::out("(3f9.3,i5,2x,a)"_fmt, e1, e2, de, nt, fname);
  // said only for a file that has them, so that the reading of any other
  // reads as it always did
  if (m.header > 0) rec::out("(i9,a)"_fmt, m.header, " lines before the first point passed over");
}

double file_read_dat(Vec<double>& yexp, std::int32_t nt, double de, double e1,
                     const std::string& fname, std::int32_t ncol, std::int32_t skip) {
  std::optional<rec::LineFile> file = open_measured(fname);
  pass_header(*file, 1);
  for (std::int32_t k = 0; k < skip; ++k) file->read_a(1);

  if (read_intensities(*file, nt, ncol, yexp) != 0) {
    rec::out("(a,i3,a)"_fmt, "Error: reading", ncol, " data columns");
    stop("Error");
  }

  double s = 0;
  for (std::int32_t k = 1; k <= nt; ++k) s += yexp(k) * yexp(k);
  if (s <= 0.0) {
    rec::out("(9a)"_fmt, "Error RMS=0 for this exp spectrum");
    stop();
  }
  // A NaN or an overflow would make every misfit NaN.
  if (!std::isfinite(s)) {
    rec::out("(9a)"_fmt, "Error RMS not finite for this exp spectrum");
    stop();
  }
  const double rms = std::sqrt(s * de);
  const double multiplier = 1.0 / rms;
  rec::out("(a,1p,e12.4,a,e12.4,2x,a)"_fmt, "  RMS", rms, "  multiplier", multiplier, fname);

  rec::OutFile nspect("nspect");
  double energy = e1;
  for (std::int32_t k = 1; k <= nt; ++k) {
    yexp(k) = multiplier * yexp(k);
    nspect.write("(f9.3,1p,e12.4)"_fmt, energy, yexp(k));
    energy += de;
  }
  nspect.close();
  return multiplier;
}

}  // namespace voxa
