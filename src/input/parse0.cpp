// The fit description reader: two passes over "input_voxa" that fill the
// fit parameter tables and the spectrum table, or stop the run with the
// message for the first fault found.
#include "input/parse0.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/files.hpp"
#include "base/stop.hpp"
#include "input/check_var.hpp"
#include "input/entries.hpp"
#include "input/extras_reader.hpp"
#include "spectra/init_spectr.hpp"
#include "spectra/point_select.hpp"
#include "tables/fit_entries.hpp"
#include "tables/point_entries.hpp"
#include "tables/voxa_data.hpp"

namespace voxa {

namespace {

constexpr std::int32_t kMaxSpectra = 100;

// Model entries of each spectrum entry, as counted in the first pass.
using ModelCounts = std::array<std::int32_t, kMaxSpectra>;

void count_entries(rec::LineFile& in, ModelCounts& nmods) {
  std::string_view line;
  while (in.next(line) == rec::Status::ok) {
    switch (entry::kind(line)) {
      case entry::Kind::spectrum:
        ++sd.nspec;
        if (sd.nspec > kMaxSpectra) {
          rec::out("(a)"_fmt, "Error: more than 100 spectra to be fitted simultaneously!");
          stop("error");
        }
        nmods[std::size_t(sd.nspec - 1)] = 0;
        break;
      case entry::Kind::model:
        // Model entries before the first spectrum entry belong to none.
        if (sd.nspec > 0) ++nmods[std::size_t(sd.nspec - 1)];
        break;
      case entry::Kind::variable: ++vd.ndim0; break;
      case entry::Kind::constant: ++vd.ndimc; break;
      case entry::Kind::other: break;
    }
  }
}

// Sizes the variable, constant and combined-list tables and the spectrum
// table. The variable and constant tables keep one element when their count
// is 0; a symbol that is never read stays four blanks, a value 0.
void size_tables() {
  const int nv = vd.ndim0 > 0 ? vd.ndim0 : 1;
  const int nc = vd.ndimc > 0 ? vd.ndimc : 1;
  vd.varsymbol = Vec<std::string>(nv, std::string(4, ' '));
  vd.iuse = Vec<std::int32_t>(nv, 0);
  vd.ivar = Vec<std::int32_t>(nv, 0);
  vd.constsymb = Vec<std::string>(nc, std::string(4, ' '));
  vd.constval = Mat<double>(nc, 5);
  vd.juse = Vec<std::int32_t>(nc, 0);
  vd.ivc = Vec<std::int32_t>(vd.ndimv, 0);
  vd.jvc = Vec<std::int32_t>(vd.ndimv, 0);
  vd.gensymb = Vec<std::string>(vd.ndimv, std::string(5, ' '));
  vd.genval = Mat<double>(vd.ndimv, 5);
  sd.spect = Vec<Spectr>(sd.nspec);
}

// The window and sigma entries of every spectrum entry; an entry that
// cannot be taken stops the run.
std::vector<entry::PointEntries> point_entries(rec::LineFile& in) {
  in.rewind();
  std::vector<std::string> lines;
  std::string_view line;
  while (in.next(line) == rec::Status::ok) lines.emplace_back(line);
  std::vector<entry::PointFault> faults;
  std::vector<entry::PointEntries> v = entry::collect_point_entries(lines, faults, kMaxSpectra);
  if (!faults.empty()) {
    rec::out("(a)"_fmt, point_fault_line("input_voxa", faults.front().line, faults.front().text));
    stop("Error");
  }
  v.resize(std::size_t(sd.nspec));
  return v;
}

void spectrum_pass(rec::LineFile& in, const ModelCounts& nmods,
                   const std::vector<entry::PointEntries>& points) {
  // A field that cannot be read keeps the value of the entry before; the
  // first entry starts from the defaults.
  entry::Spectrum f;
  for (std::int32_t m = 1; m <= sd.nspec;) {
    const std::string line = in.read_a(entry::kLine);
    if (entry::kind(line) != entry::Kind::spectrum) continue;
    rec::out("(a)"_fmt, line);
    if (!entry::read_spectrum(line, f)) rec::out("(2a)"_fmt, "Error reading ", line);
    Vec<double> fitpar(4);
    fitpar(1) = f.width;
    fitpar(3) = f.width;
    fitpar(4) = f.gap;
    init_spectr(sd.spect(m), 1, f.ncol, nmods[std::size_t(m - 1)], fitpar, f.file, f.type, in,
                points[std::size_t(m - 1)]);
    rec::out("(a)"_fmt);
    ++m;
  }
}

}  // namespace

void parse0() {
  std::optional<rec::LineFile> file = rec::LineFile::open("input_voxa");
  if (!file) runtime_error("input_voxa", "cannot be opened for reading");
  rec::LineFile& in = *file;

  vd = VoxaData{};
  sd = SpectrData{};
  ModelCounts nmods{};
  count_entries(in, nmods);
  vd.ndimv = vd.ndim0 + vd.ndimc;
  rec::out("(a,5i5)"_fmt, "ck_ndimv", vd.ndim0, vd.ndimc, vd.ndimv);
  size_tables();

  const std::vector<entry::PointEntries> points = point_entries(in);

  in.rewind();
  entries::first_reading(in);

  in.rewind();
  spectrum_pass(in, nmods, points);
  extras::read_entries(in);

  for (std::int32_t m = 1; m <= sd.nspec; ++m) check_var(sd.spect(m));
  extras::count_uses();

  entries::check_unique();
  entries::free_variables();
  entries::size_simplex();
  in.rewind();
  const bool bound_error = entries::second_reading(in);
  extras::list();
  entries::verdict(bound_error);
}

}  // namespace voxa
