// Building a spectrum record from its spectrum entry: the measured spectrum
// loaded, the model mesh around it, its templates from the model entries.
#include "spectra/init_spectr.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/files.hpp"
#include "base/stop.hpp"
#include "spectra/file_read.hpp"
#include "spectra/point_select.hpp"
#include "tables/fit_entries.hpp"

namespace voxa {

namespace {

// Points added on each side of the measured mesh, or the end of the run
// when the model mesh cannot be counted.
std::int32_t margin(double width, double de, std::int32_t nt) {
  const ModelMesh m = model_mesh(width, de, nt);
  if (!m.countable) {
    runtime_error("init_spectr",
                  "broadening width too large for the energy step: the model mesh does not fit "
                  "in memory");
  }
  return m.margin;
}

// Reads the spectrum's nmod model entries from the fit description. Lines of
// the block that are not model entries (notes, blank lines, other entries)
// are passed over.
void read_model_lines(Spectr& self, rec::LineFile& in) {
  for (std::int32_t i = 1; i <= self.nmod;) {
    const std::string line = in.read_a(entry::kModelLine);
    if (entry::kind(line) != entry::Kind::model) continue;
    rec::out("(a)"_fmt, line);
    entry::Model m;
    const rec::Status st = entry::read_model(line, m);
    self.tmpl(i) = m.tmpl;
    self.inorm(i) = 1;
    for (int row = 1; row <= 3; ++row) self.wgt(row, i) = m.weight;
    if (st != rec::Status::ok) {
      rec::out("(2a)"_fmt, "Error reading: ", line);
      stop("Error");
    }
    ++i;
  }
}

// Narrows the measured mesh to the window's points; returns the points
// before it.
std::int32_t apply_window(Spectr& self, std::int32_t& nt, const entry::PointEntries& points) {
  if (!points.windowed()) return 0;
  const WindowPoints w = window_points(self.e1, self.de, nt, points.window);
  const std::string fault = window_fault(points.window, w.count, self.e1, self.e2,
                                         std::string(rec::trim_right(self.fname)));
  if (!fault.empty()) {
    rec::out("(a)"_fmt, point_fault_line("input_voxa", points.window_line, fault));
    stop("Error");
  }
  self.e1 += (w.first - 1) * self.de;
  self.e2 = self.e1 + (w.count - 1) * self.de;
  nt = w.count;
  rec::out("(a,2f10.3,a,i6,a)"_fmt, "  window", points.window.emin, points.window.emax, ":", nt,
           " points compared");
  return w.first - 1;
}

// The uncertainties of the compared points, scaled as their intensities were.
void read_sigmas(Spectr& self, std::int32_t skip, double multiplier,
                 const entry::PointEntries& points) {
  if (!points.has_sigma()) return;
  const std::string name(rec::trim_right(self.fname));
  std::optional<rec::LineFile> file = rec::LineFile::open(name);
  if (!file) runtime_error(name, "cannot be opened again for its uncertainties");
  SigmaColumn s = read_sigma_column(*file, skip, self.nt, points.sigma_col, points.sigma_line);
  if (!s.fault.empty()) {
    rec::out("(a)"_fmt, point_fault_line(name, s.fault_line, s.fault));
    stop("Error");
  }
  for (std::int32_t k = 1; k <= self.nt; ++k) s.sig(k) *= multiplier;
  self.sig = std::move(s.sig);
  rec::out("(a,i3,a)"_fmt, "  sigma from column", points.sigma_col,
           ", scaled with the intensities");
}

}  // namespace

ModelMesh model_mesh(double width, double de, std::int32_t nt) {
  ModelMesh mesh;
  mesh.points = nt;
  if (!(width > 0.0)) return mesh;
  const double m = 5.0 * width / de + 1.0;
  // The model mesh of nt + 2*margin points must stay countable.
  const double room = (double(std::numeric_limits<std::int32_t>::max()) - double(nt)) / 2.0;
  if (!(m < room)) {
    mesh.countable = false;
    return mesh;
  }
  mesh.margin = std::int32_t(m);
  mesh.points = std::int64_t(nt) + 2 * std::int64_t(mesh.margin);
  return mesh;
}

// Result-column code of a spectrum type code: the first code of the table
// that equals the type (trailing blanks ignored, case significant) decides.
std::int32_t mskip_of(std::string_view stype, bool* known) {
  struct Code {
    std::string_view code;
    std::int32_t mskip;
  };
  static constexpr std::array<Code, 9> codes{{{"RIXS", 1},
                                              {"XASR", 0},
                                              {"XASL", 1},
                                              {"XAS2", 1},
                                              {"XMCD", 2},
                                              {"XMLD", 2},
                                              {"XASS", 3},
                                              {"XD12", -1},
                                              {"XLD", -2}}};
  const std::string_view type = rec::trim_right(stype);
  for (const Code& c : codes) {
    if (type == c.code) {
      if (known) *known = true;
      return c.mskip;
    }
  }
  if (known) *known = false;
  return 0;
}

void init_spectr(Spectr& self, std::int32_t ecol, std::int32_t ncol, std::int32_t nmod,
                 const Vec<double>& fitpar, const std::string& fname, const std::string& stype,
                 rec::LineFile& in, const entry::PointEntries& points) {
  self = Spectr{};
  self.fname = rec::fixed(fname, 80);
  self.stype = rec::fixed(stype, 8);
  rec::list_out("Reading ", self.fname, self.stype, " ,finding it has e1,e2,de,nt:");

  std::int32_t nt = 0;
  file_read_err(self.fname, ecol, self.e1, self.e2, self.de, nt);
  const std::int32_t skip = apply_window(self, nt, points);
  self.nt = nt;
  self.nmarg = margin(fitpar(3), self.de, nt);
  for (int k = 1; k <= 4; ++k) self.fitpar(k) = fitpar(k);
  self.emin = self.e1 - self.nmarg * self.de;
  self.emax = self.e2 + self.nmarg * self.de;
  self.ntot = nt + 2 * self.nmarg;
  // A larger mesh would reach the model as a number glued to its keyword,
  // or as asterisks.
  if (self.ntot > kMaxModelPoints) {
    rec::out("(9a)"_fmt, "Error model mesh of ", std::to_string(self.ntot),
             " points, more than 999999, for ", rec::trim_right(self.fname));
    stop("Error");
  }
  // An energy that does not fit its field would reach the model as
  // asterisks, and the fit would stay at its start without a word.
  if (!model_energy_carried(self.emin) || !model_energy_carried(self.emax)) {
    rec::out("(9a)"_fmt, "Error model mesh energy out of range for ", rec::trim_right(self.fname));
    stop("Error");
  }
  self.mlo = 1 - self.nmarg;
  self.mhi = nt + self.nmarg;
  self.nmod = nmod;

  self.mskip = mskip_of(self.stype);
  rec::out("(a,i2,9a)"_fmt, "  mskip =", self.mskip, " for ", self.stype);

  try {
    self.yexp = Vec<double>(nt);
    self.ymod = Mat<double>(self.mlo, self.mhi, nmod, 0.0);
    self.tmpl = Vec<std::string>(nmod, std::string(80, ' '));
    self.wgt = Mat<double>(3, nmod);
    self.inorm = Vec<std::int32_t>(nmod, 0);
  } catch (const std::bad_alloc&) {
    runtime_error("init_spectr",
                  "out of memory for the spectra of " + std::string(rec::trim_right(self.fname)));
  } catch (const std::length_error&) {
    runtime_error("init_spectr",
                  "out of memory for the spectra of " + std::string(rec::trim_right(self.fname)));
  }
  const double multiplier = file_read_dat(self.yexp, nt, self.de, self.e1, self.fname, ncol, skip);
  read_sigmas(self, skip, multiplier, points);
  read_model_lines(self, in);
}

}  // namespace voxa
