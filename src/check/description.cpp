// Reading "input_voxa" entry by entry with the run's own line kinds and
// field readers, keeping the line of every entry.
#include "check/description.hpp"

#include <string_view>

#include "base/files.hpp"
#include "base/listread.hpp"
#include "input/entry_line.hpp"

namespace voxa::check {

namespace {

constexpr std::size_t kMaxSpectra = 100;

void read_spectrum(SpectrumEntry& e, const std::string& line80) {
  rec::ListReader r(fields_from(line80, 9));
  e.read_ok =
      take(r, e.ncol) && take(r, e.r1) && take(r, e.r2) && take(r, e.stype) && take(r, e.fname);
}

void read_model(ModelEntry& m, const std::string& line) {
  m.text = rec::fixed(line, 70);
  m.tmpl = std::string(80, ' ');
  m.read_ok =
      rec::read_list(std::string_view(m.text).substr(5), m.weight, m.tmpl) == rec::Status::ok;
}

void read_symbol(SymbolEntry& s, const std::string& line80, bool constant) {
  s.symbol = std::string(4, ' ');
  rec::ListReader r(fields_from(line80, 9));
  double value = 0;
  s.read_ok = take(r, s.symbol) && (!constant || take(r, value));
}

}  // namespace

std::optional<Description> read_description(const std::string& name) {
  std::optional<rec::LineFile> file = rec::LineFile::open(name);
  if (!file) return std::nullopt;
  Description d;
  std::string_view raw;
  while (file->next(raw) == rec::Status::ok) d.lines.emplace_back(raw);

  SpectrumEntry fields;  // fields not read keep those of the entry before
  for (std::size_t k = 0; k < d.lines.size(); ++k) {
    const int number = int(k + 1);
    const std::string line80 = rec::fixed(d.lines[k], 80);
    switch (line_kind(line80)) {
      case LineKind::spectrum:
        if (d.spectra.size() == kMaxSpectra) {
          if (d.too_many_spectra_line == 0) d.too_many_spectra_line = number;
          break;
        }
        if (d.too_many_spectra_line != 0) break;
        fields.line = number;
        fields.models.clear();
        read_spectrum(fields, line80);
        d.spectra.push_back(fields);
        break;
      case LineKind::model:
        // model entries before the first spectrum entry belong to none
        if (!d.spectra.empty() && d.too_many_spectra_line == 0) {
          ModelEntry m;
          m.line = number;
          read_model(m, d.lines[k]);
          d.spectra.back().models.push_back(m);
        }
        break;
      case LineKind::variable:
        d.variables.push_back({number, false, {}});
        read_symbol(d.variables.back(), line80, false);
        break;
      case LineKind::constant:
        d.constants.push_back({number, false, {}});
        read_symbol(d.constants.back(), line80, true);
        break;
      case LineKind::other: break;
    }
  }
  return d;
}

std::vector<NamedFile> named_files(const Description& d) {
  std::vector<NamedFile> v;
  for (const SpectrumEntry& s : d.spectra) {
    v.push_back({s.line, std::string(rec::trim_right(s.fname)), true});
  }
  for (const SpectrumEntry& s : d.spectra) {
    for (const ModelEntry& m : s.models) {
      if (m.read_ok) v.push_back({m.line, std::string(rec::trim_right(m.tmpl)), false});
    }
  }
  return v;
}

}  // namespace voxa::check
