// The fit description reader: two passes over "input_voxa" that fill the
// fit parameter tables and the spectrum table, or stop the run with the
// message for the first fault found.
#include "input/parse0.hpp"

#include <array>
#include <cstdint>
#include <string>

#include "base/files.hpp"
#include "base/stop.hpp"
#include "input/check_var.hpp"
#include "input/entries.hpp"
#include "input/entry_line.hpp"
#include "spectra/init_spectr.hpp"
#include "tables/voxa_data.hpp"

namespace voxa {

namespace {

constexpr std::int32_t kMaxSpectra = 100;

// Model entries of each spectrum entry, as counted in the first pass.
using ModelCounts = std::array<std::int32_t, kMaxSpectra>;

// The fields of the spectrum entry last read. A field that cannot be read
// keeps the value of the entry before; the first entry starts from these.
struct SpectrumFields {
  std::int32_t ncol = 2;
  double r1 = 0;  // broadening width
  double r2 = 0;  // gap energy of the integrated background
  std::string stype = std::string(8, ' ');
  std::string fname = std::string(80, ' ');
};

void count_entries(rec::LineFile& in, ModelCounts& nmods) {
  std::string_view line;
  while (in.next(line) == rec::Status::ok) {
    switch (line_kind(line)) {
      case LineKind::spectrum:
        ++sd.nspec;
        if (sd.nspec > kMaxSpectra) {
          rec::out("(a)"_fmt, "Error: more than 100 spectra to be fitted simultaneously!");
          stop("error");
        }
        nmods[std::size_t(sd.nspec - 1)] = 0;
        break;
      case LineKind::model:
        // Model entries before the first spectrum entry belong to none.
        if (sd.nspec > 0) ++nmods[std::size_t(sd.nspec - 1)];
        break;
      case LineKind::variable: ++vd.ndim0; break;
      case LineKind::constant: ++vd.ndimc; break;
      case LineKind::other: break;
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

void spectrum_pass(rec::LineFile& in, const ModelCounts& nmods) {
  SpectrumFields f;
  for (std::int32_t m = 1; m <= sd.nspec;) {
    const std::string line = in.read_a(80);
    if (line_kind(line) != LineKind::spectrum) continue;
    rec::out("(a)"_fmt, line);
    rec::ListReader r(fields_from(line, 9));
    if (!(take(r, f.ncol) && take(r, f.r1) && take(r, f.r2) && take(r, f.stype) &&
          take(r, f.fname))) {
      rec::out("(2a)"_fmt, "Error reading ", line);
    }
    Vec<double> fitpar(4);
    fitpar(1) = f.r1;
    fitpar(3) = f.r1;
    fitpar(4) = f.r2;
    init_spectr(sd.spect(m), 1, f.ncol, nmods[std::size_t(m - 1)], fitpar, f.fname, f.stype, in);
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

  in.rewind();
  entries::first_reading(in);

  in.rewind();
  spectrum_pass(in, nmods);

  for (std::int32_t m = 1; m <= sd.nspec; ++m) check_var(sd.spect(m));

  entries::check_unique();
  entries::free_variables();
  entries::size_simplex();
  in.rewind();
  const bool bound_error = entries::second_reading(in);
  entries::verdict(bound_error);
}

}  // namespace voxa
