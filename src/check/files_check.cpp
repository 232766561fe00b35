// Rules for the files that "input_voxa" names: measured spectra, templates,
// and the names a run claims for itself.
#include <cmath>
#include <cstdio>
#include <optional>
#include <set>
#include <string>

#include "base/files.hpp"
#include "check/files_check.hpp"
#include "check/reserved.hpp"
#include "model/symbol_ref.hpp"
#include "spectra/file_read.hpp"

namespace voxa::check {

namespace {

const std::string kFile = "input_voxa";

std::string number(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

void check_measured(const SpectrumEntry& s, Findings& f) {
  const std::string name(rec::trim_right(s.fname));
  std::optional<rec::LineFile> file = rec::LineFile::open(name);
  if (!file) {
    f.error(kFile, s.line,
            "measured file " + quoted(name) + " is missing or cannot be read; check the name");
    return;
  }
  const MeshScan m = scan_mesh(*file, 1);
  if (m.empty) {
    f.error(name, 1, "the measured file is empty; it needs one line per point: energy, intensity");
    return;
  }
  if (!m.first_ok) {
    f.error(name, 1, "the first line holds no energy; remove any header line");
    return;
  }
  if (m.count <= 1) {
    f.error(name, 1, "the measured file holds only one point; a spectrum needs two or more");
    return;
  }
  if (!m.equidistant()) {
    f.error(name, 1,
            "the energies do not rise in equal steps (smallest step " + number(m.smallest) +
                ", largest " + number(m.largest) + "); the steps may differ by 1 per cent at most");
    return;
  }
  if (s.ncol < 1) return;  // reported on the spectrum entry
  file->rewind();
  Vec<double> y(m.count);
  if (const std::int32_t k = read_intensities(*file, m.count, s.ncol, y); k != 0) {
    f.error(name, k,
            "this point has no number in column " + std::to_string(s.ncol) +
                " (the intensity column of the spectrum entry, line " + std::to_string(s.line) +
                "); fix the line or the column");
    return;
  }
  double sum = 0;
  for (std::int32_t k = 1; k <= m.count; ++k) sum += y(k) * y(k);
  if (!(sum > 0.0)) {
    f.error(name, 1,
            "the intensities of column " + std::to_string(s.ncol) +
                " are all zero; check the intensity column of the spectrum entry");
  }
}

// The references of one template line, counted into `refs`; undeclared
// symbols and dropped text are reported.
void check_template_line(const std::string& name, int no, const std::string& line80,
                         const std::set<std::string>& declared, References& refs, Findings& f) {
  // Counted as the start-up check counts them: the four characters after a
  // "$" are scanned again.
  for (int i = next_symbol_ref(line80, 1); i != 0; i = next_symbol_ref(line80, i + 1)) {
    const std::string symbol = line80.substr(std::size_t(i), 4);
    if (declared.count(symbol) != 0) ++refs[symbol];
  }
  // Substituted as the model input writer does it, from after each symbol.
  int last = 0;
  for (int i = next_symbol_ref(line80, 1); i != 0; i = next_symbol_ref(line80, i + 5)) {
    const std::string symbol = line80.substr(std::size_t(i), 4);
    if (declared.count(symbol) == 0) {
      f.error(name, no,
              "symbol " + quoted("$" + symbol) +
                  " names no variable or constant; the first evaluation stops on it; declare "
                  "it in input_voxa or mend the name (four characters after $, blank-padded)");
    }
    last = i;
  }
  if (last == 0) return;
  // The substitution writes the value in eight columns after the text
  // before the symbol and ends the line there.
  const std::string rest(rec::trim_right(line80.substr(std::size_t(last + 4))));
  const std::size_t start = rest.find_first_not_of(" \t");
  // a comment there is dropped too, and nothing is lost by that
  if (start != std::string::npos && rest[start] != '#') {
    f.warning(name, no,
              "text after the last symbol is dropped from the model input: " +
                  quoted(rest.substr(start)) +
                  "; put it before the symbol or on a line of its own");
  }
}

}  // namespace

void check_measured_files(const Description& d, Findings& f) {
  for (const SpectrumEntry& s : d.spectra) check_measured(s, f);
}

References check_templates(const Description& d, Findings& f) {
  std::set<std::string> declared;
  for (const SymbolEntry& v : d.variables) declared.insert(v.symbol);
  for (const SymbolEntry& c : d.constants) declared.insert(c.symbol);
  References refs;
  std::set<std::string> reported;  // a template named twice is reported once
  for (const SpectrumEntry& s : d.spectra) {
    for (const ModelEntry& m : s.models) {
      if (!m.read_ok) continue;
      const std::string name(rec::trim_right(m.tmpl));
      std::optional<rec::LineFile> file = rec::LineFile::open(name);
      if (!file) {
        f.error(kFile, m.line,
                "template " + quoted(name) + " is missing or cannot be read; check the name");
        continue;
      }
      Findings local;
      std::string line(80, ' ');
      std::string_view raw;
      for (int no = 1; file->next(raw) == rec::Status::ok; ++no) {
        line = rec::fixed(raw, 80);
        check_template_line(name, no, line, declared, refs, local);
        if (rec::trim_right(raw).size() > 80) {
          local.warning(name, no,
                        "text after column 80 is not read: " +
                            quoted(std::string(rec::trim_right(raw.substr(80)))) +
                            "; break the line");
        }
      }
      if (reported.insert(name).second) {
        for (const Finding& x : local.all()) {
          if (x.kind == Finding::Kind::error)
            f.error(x.file, x.line, x.text);
          else
            f.warning(x.file, x.line, x.text);
        }
      }
    }
  }
  return refs;
}

void check_reserved_names(const Description& d, Findings& f) {
  for (const NamedFile& n : named_files(d)) {
    if (reserved_name(n.name)) {
      f.error(kFile, n.line,
              "reserved file name " + quoted(n.name) +
                  ": a run deletes or overwrites a file of this name (prefixes s_ t_ u_ spect, "
                  "and its working files); rename the file");
    }
  }
  for (const std::string& name : files_a_run_deletes(d)) {
    f.warning(name, 1,
              "a run deletes this file (it clears s_*, t_*, u_* and spect*); rename it or move "
              "it away if you need it");
  }
}

}  // namespace voxa::check
