// Reading "input_voxa" entry by entry with the run's own line kinds and
// field readers, keeping the line of every entry.
#include "check/description.hpp"

#include <string_view>

#include "base/files.hpp"
#include "base/listread.hpp"
#include "tables/fit_entries.hpp"

namespace voxa::check {

namespace {

// Loads all lines of the fit description, then sorts each by entry::kind and hands it to the
// reader of its kind, which fills an entry with its line number and whether it could be read. A
// failed reading is recorded in the entry and the loop goes on, so later rules can report it.
// Model entries join the latest spectrum entry, so the order of the lines matters. named_files
// works on the finished Description.
constexpr std::size_t kMaxSpectra = 100;

void read_spectrum(SpectrumEntry& e, const std::string& line80) {
  e.read_ok = entry::read_spectrum(line80, e.fields);
}

void read_model(ModelEntry& m, const std::string& line) {
  m.text = rec::fixed(line, entry::kModelLine);
  entry::Model fields;
  // Weight and template are copied whatever the status, so look at read_ok before using them.
  m.read_ok = entry::read_model(m.text, fields) == rec::Status::ok;
  m.weight = fields.weight;
  m.tmpl = fields.tmpl;
}

void read_symbol(SymbolEntry& s, const std::string& line80, bool constant) {
  s.symbol = std::string(entry::kSymbol, ' ');
  if (constant) {
    entry::Constant c;
    entry::read_constant(line80, c);
    s.symbol = c.symbol;
    s.read_ok = c.read;
    s.value_misplaced = c.value_misplaced();
    s.value = c.values[0];
  } else {
    s.read_ok = entry::read_variable_symbol(line80, s.symbol);
  }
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
    const std::string line80 = rec::fixed(d.lines[k], entry::kLine);
    switch (entry::kind(line80)) {
      case entry::Kind::spectrum:
        // With 100 spectra held, entry 101 leaves only its line number. From then on model entries
        // are skipped too, or they would join spectrum 100.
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
      case entry::Kind::model:
        // model entries before the first spectrum entry belong to none
        if (!d.spectra.empty() && d.too_many_spectra_line == 0) {
          ModelEntry m;
          m.line = number;
          read_model(m, d.lines[k]);
          d.spectra.back().models.push_back(m);
        }
        break;
      case entry::Kind::variable:
        d.variables.emplace_back();
        d.variables.back().line = number;
        read_symbol(d.variables.back(), line80, false);
        break;
      case entry::Kind::constant:
        d.constants.emplace_back();
        d.constants.back().line = number;
        read_symbol(d.constants.back(), line80, true);
        break;
      case entry::Kind::other: break;
    }
  }
  d.points = entry::collect_point_entries(d.lines, d.point_faults, kMaxSpectra);
  return d;
}

// Two passes put all measured files before all templates: two spectra with one template each give
// file 1, file 2, template 1, template 2. An unreadable model entry is left out, but an unreadable
// spectrum entry stays in the list, since its file name may be carried over from the entry before.
std::vector<NamedFile> named_files(const Description& d) {
  std::vector<NamedFile> v;
  for (const SpectrumEntry& s : d.spectra) {
    v.push_back({s.line, std::string(rec::trim_right(s.fields.file)), true});
  }
  for (const SpectrumEntry& s : d.spectra) {
    for (const ModelEntry& m : s.models) {
      if (m.read_ok) v.push_back({m.line, std::string(rec::trim_right(m.tmpl)), false});
    }
  }
  return v;
}

}  // namespace voxa::check
