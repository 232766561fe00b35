// Rules for the lines of "input_voxa" itself.
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "base/listread.hpp"
#include "check/entries_check.hpp"
#include "input/entry_line.hpp"
#include "spectra/init_spectr.hpp"

namespace voxa::check {

namespace {

const std::string kFile = "input_voxa";

struct Word {
  std::size_t column;  // 1-based
  std::string text;
};

// The blank-separated words of a line with their columns, as a reader of the
// file sees them (a comma or semicolon also separates).
std::vector<Word> words_of(std::string_view line) {
  std::vector<Word> v;
  std::size_t k = 0;
  auto separator = [](char c) { return c == ' ' || c == '\t' || c == ',' || c == ';'; };
  while (k < line.size()) {
    while (k < line.size() && separator(line[k])) ++k;
    if (k == line.size()) break;
    const std::size_t start = k;
    while (k < line.size() && !separator(line[k])) ++k;
    v.push_back({start + 1, std::string(line.substr(start, k - start))});
  }
  return v;
}

std::string number(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

std::string trimmed(const std::string& s) { return std::string(rec::trim_right(s)); }

// Non-blank text after column `last` of a line, which the run never reads.
void check_cut(const std::string& line, std::size_t last, int number_of_line, Findings& f) {
  if (line.size() <= last) return;
  const std::string rest = line.substr(last);
  if (rec::trim_right(rest).find_first_not_of(" \t") == std::string::npos) return;
  f.warning(kFile, number_of_line,
            "text after column " + std::to_string(last) +
                " is not read: " + quoted(trimmed(rest.substr(rest.find_first_not_of(" \t")))) +
                "; shorten the line or use fewer blanks");
}

// Damerau distance of at most one, letter case ignored.
bool one_slip(std::string a, std::string b) {
  for (char& c : a) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : b) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (a == b) return true;
  if (a.size() == b.size()) {
    std::vector<std::size_t> diff;
    for (std::size_t k = 0; k < a.size(); ++k) {
      if (a[k] != b[k]) diff.push_back(k);
    }
    if (diff.size() == 1) return true;
    return diff.size() == 2 && diff[1] == diff[0] + 1 && a[diff[0]] == b[diff[1]] &&
           a[diff[1]] == b[diff[0]];
  }
  if (a.size() + 1 != b.size() && b.size() + 1 != a.size()) return false;
  const std::string& s = a.size() < b.size() ? a : b;
  const std::string& l = a.size() < b.size() ? b : a;
  std::size_t k = 0;
  while (k < s.size() && s[k] == l[k]) ++k;
  return s.substr(k) == l.substr(k + 1);
}

// Whether the text after the first word reads as the fields of an entry of
// that keyword, so that the line was meant as one.
bool reads_as_fields(std::string_view keyword, std::string_view rest) {
  rec::ListReader r(rest);
  std::int32_t n = 0;
  double x = 0;
  std::string word(80, ' ');
  if (keyword == "spectrum")
    return take(r, n) && take(r, x) && take(r, x) && take(r, word) && take(r, word);
  if (keyword == "model") return take(r, x) && take(r, word);
  return take(r, word) && take(r, x);  // variable, constant
}

void check_note(const std::string& line, int no, Findings& f) {
  static constexpr std::array<std::string_view, 4> kKeywords{"spectrum", "model", "variable",
                                                             "constant"};
  const std::vector<Word> w = words_of(line);
  if (w.empty()) return;
  const std::string& first = w[0].text;
  const std::string_view rest = std::string_view(line).substr(w[0].column - 1 + first.size());
  for (std::string_view kw : kKeywords) {
    if (!one_slip(first, std::string(kw)) || !reads_as_fields(kw, rest)) continue;
    std::string why;
    if (first == kw) {
      why = "it does not begin in column 1";
    } else {
      why = quoted(first) + " is not the keyword";
    }
    if (kw == "spectrum") why += ", and the model entries after it join the spectrum before";
    f.warning(kFile, no,
              "this line is read as a note, not as a " + std::string(kw) + " entry: " + why +
                  "; write " + quoted(std::string(kw)) + " in lower case from column 1");
    return;
  }
}

// A word taken into a field of `len` characters.
void check_name_length(const Word& w, std::size_t len, const char* what, int no, Findings& f) {
  if (w.text.size() <= len || w.text.front() == '\'' || w.text.front() == '"') return;
  f.warning(kFile, no,
            std::string(what) + " " + quoted(w.text) + " is longer than " + std::to_string(len) +
                " characters and is read as " + quoted(w.text.substr(0, len)) +
                "; use a shorter name");
}

void check_spectrum(const SpectrumEntry& s, const std::string& line, Findings& f) {
  if (!s.read_ok) {
    f.error(kFile, s.line,
            "the fields of this spectrum entry cannot all be read (column, width, gap, type "
            "code, file name); write them as: spectrum 2  0.3  0.0  XMCD  file.dat");
  }
  check_cut(line, 80, s.line, f);
  const std::vector<Word> w = words_of(std::string_view(line)
                                           .substr(0, std::min<std::size_t>(line.size(), 80))
                                           .substr(std::min<std::size_t>(line.size(), 8)));
  if (w.size() >= 4) check_name_length(w[3], 8, "type code", s.line, f);
  bool known = false;
  const std::int32_t mskip = mskip_of(s.stype, &known);
  if (s.read_ok && !known) {
    f.warning(kFile, s.line,
              "unknown type code " + quoted(trimmed(s.stype)) + " is taken as XASR (mskip " +
                  std::to_string(mskip) +
                  "); use one of RIXS XASR XASL XAS2 XMCD XMLD XASS XD12 XLD");
  }
  if (s.ncol < 1) {
    f.error(kFile, s.line,
            "intensity column " + std::to_string(s.ncol) +
                " does not exist; give the column of the measured file that holds the "
                "intensity (2 for a file of energy and intensity)");
  }
}

void check_model(const ModelEntry& m, const std::string& line, Findings& f) {
  if (!m.read_ok) {
    f.error(kFile, m.line,
            "the weight and the template name of this model entry cannot be read; write "
            "them as: model  1.0  template_file");
  }
  check_cut(line, 70, m.line, f);
}

void check_constant_columns(const std::string& line, int no, Findings& f) {
  const std::vector<Word> w =
      words_of(std::string_view(line).substr(0, std::min<std::size_t>(line.size(), 80)));
  if (w.size() < 2) return;
  // w[0] is the keyword (it may run on into the symbol), the symbol after it
  std::size_t k = w[0].text.size() > 8 ? 1 : 2;
  if (k > w.size()) return;
  // The values are read from column 15 on: every word that begins before it
  // other than the keyword and the symbol, and every word across it, is
  // misread.
  for (std::size_t j = k - 1; j < w.size(); ++j) {
    const std::size_t start = w[j].column, end = w[j].column + w[j].text.size() - 1;
    const bool symbol = j == k - 1;
    if (end < 15 && symbol) continue;
    if (start >= 15) break;
    double value = 0;
    const std::string line80 = rec::fixed(line, 80);
    rec::ListReader values(fields_from(line80, 15));
    const bool read = values(value) == rec::Status::ok;
    const std::string uses = read ? "the run uses the value " + number(value)
                                  : "the run reads no value from column 15 on";
    f.warning(kFile, no,
              quoted(w[j].text) +
                  (end >= 15 ? " straddles column 15" : " stands before column 15") +
                  ", where the values of a constant begin; " + uses +
                  "; put the symbol in columns 9 to 14 and the value from column 15 on");
    return;
  }
}

void check_symbol(const SymbolEntry& s, const std::string& line, bool constant, Findings& f) {
  const char* what = constant ? "constant" : "variable";
  if (!s.read_ok) {
    f.error(kFile, s.line,
            std::string("this ") + what + " entry cannot be read; write it as: " + what +
                (constant ? " NAME  value" : " NAME  start  min  min_hard  max  max_hard"));
    return;
  }
  check_cut(line, 80, s.line, f);
  const std::vector<Word> w =
      words_of(std::string_view(line).substr(0, std::min<std::size_t>(line.size(), 80)).substr(8));
  if (!w.empty()) check_name_length(w[0], 4, "symbol", s.line, f);
  if (constant) check_constant_columns(line, s.line, f);
}

void check_repeats(const Description& d, Findings& f) {
  for (std::size_t i = 0; i < d.variables.size(); ++i) {
    for (std::size_t n = 0; n < i; ++n) {
      if (d.variables[n].symbol == d.variables[i].symbol) {
        f.error(kFile, d.variables[i].line,
                "variable " + quoted(trimmed(d.variables[i].symbol)) +
                    " is declared again (first on line " + std::to_string(d.variables[n].line) +
                    "); remove one entry or rename it");
        break;
      }
    }
  }
  for (std::size_t c = 0; c < d.constants.size(); ++c) {
    const std::string& sym = d.constants[c].symbol;
    for (const SymbolEntry& v : d.variables) {
      if (v.symbol == sym) {
        f.error(kFile, d.constants[c].line,
                "constant " + quoted(trimmed(sym)) + " is declared as a variable too (line " +
                    std::to_string(v.line) + "); keep one of the two");
        break;
      }
    }
    for (std::size_t n = 0; n < c; ++n) {
      if (d.constants[n].symbol == sym) {
        f.error(kFile, d.constants[c].line,
                "constant " + quoted(trimmed(sym)) + " is declared again (first on line " +
                    std::to_string(d.constants[n].line) + "); remove one entry or rename it");
        break;
      }
    }
  }
}

// Start value, bounds and scan request of a variable that takes part in the
// fit, read as the run reads them.
void check_free_variable(const SymbolEntry& v, const std::string& line, Findings& f) {
  const std::string fields = std::string(fields_from(rec::fixed(line, 80), 9));
  std::string word(8, ' ');
  double p = 0, pmin = 0, pminb = 0, pmax = 0, pmaxb = 0;
  if (rec::read_list(fields, word, p, pmin, pminb, pmax, pmaxb) != rec::Status::ok) {
    f.error(kFile, v.line,
            "variable " + quoted(trimmed(v.symbol)) +
                " needs six fields: symbol, start, min, hard min, max, hard max; add the "
                "missing numbers");
    return;
  }
  std::string start_word(8, ' ');
  rec::read_list(fields, word, start_word);
  std::int32_t n = 1;
  if (rec::read_i8(start_word, n) != rec::Status::ok) n = 1;
  const std::string sym = quoted(trimmed(v.symbol));
  if (pmin > pmax) {
    f.warning(kFile, v.line,
              "variable " + sym + ": min " + number(pmin) + " is above max " + number(pmax) +
                  "; the bounds are in the wrong order, swap them");
  }
  if (n < 0) return;  // scanned: no bound test
  if (pmin <= pmax && (p < pmin || p > pmax)) {
    f.warning(kFile, v.line,
              "variable " + sym + ": start value " + number(p) + " lies outside " + number(pmin) +
                  " to " + number(pmax) + "; start within the bounds");
  }
  if (pmin < pminb) {
    f.error(kFile, v.line,
            "variable " + sym + ": min " + number(pmin) + " is below the hard min " +
                number(pminb) + "; the run stops on it, raise min or lower the hard min");
  }
  if (pmax > pmaxb) {
    f.error(kFile, v.line,
            "variable " + sym + ": max " + number(pmax) + " is above the hard max " +
                number(pmaxb) + "; the run stops on it, lower max or raise the hard max");
  }
}

}  // namespace

void check_entries(const Description& d, const References& refs, Findings& f) {
  if (d.too_many_spectra_line != 0) {
    f.error(kFile, d.too_many_spectra_line,
            "more than 100 spectrum entries; a run fits at most 100 spectra at once");
  }
  const auto line_of = [&](int no) -> const std::string& { return d.lines[std::size_t(no - 1)]; };
  bool after_spectrum = false;
  for (std::size_t k = 0; k < d.lines.size(); ++k) {
    const std::string line80 = rec::fixed(d.lines[k], 80);
    const LineKind kind = line_kind(line80);
    if (kind == LineKind::other) check_note(d.lines[k], int(k + 1), f);
    if (kind == LineKind::spectrum) after_spectrum = true;
    if (kind == LineKind::model && !after_spectrum) {
      f.warning(kFile, int(k + 1),
                "this model entry follows no spectrum entry and is not read; move it under "
                "its spectrum entry");
    }
  }
  for (const SpectrumEntry& s : d.spectra) {
    check_spectrum(s, line_of(s.line), f);
    for (const ModelEntry& m : s.models) check_model(m, line_of(m.line), f);
  }
  for (const SymbolEntry& v : d.variables) check_symbol(v, line_of(v.line), false, f);
  for (const SymbolEntry& c : d.constants) check_symbol(c, line_of(c.line), true, f);
  check_repeats(d, f);
  for (const SymbolEntry& v : d.variables) {
    if (!v.read_ok) continue;
    const auto it = refs.find(v.symbol);
    if (it == refs.end()) {
      f.warning(kFile, v.line,
                "variable " + quoted(trimmed(v.symbol)) +
                    " is referenced by no template and stays out of the fit; write $" + v.symbol +
                    " in a template, or remove the entry");
    } else {
      check_free_variable(v, line_of(v.line), f);
    }
  }
  for (const SymbolEntry& c : d.constants) {
    if (c.read_ok && refs.count(c.symbol) == 0) {
      f.warning(kFile, c.line,
                "constant " + quoted(trimmed(c.symbol)) + " is referenced by no template; write $" +
                    c.symbol + " in a template, or remove the entry");
    }
  }
}

}  // namespace voxa::check
