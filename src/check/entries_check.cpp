// Rules for the lines of "input_voxa" itself.
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/listread.hpp"
#include "check/entries_check.hpp"
#include "spectra/init_spectr.hpp"
#include "tables/fit_entries.hpp"

namespace voxa::check {

namespace {

using entry::take;

// Applies the rules for single lines, entries and symbols to a Description that has already been
// read, and adds what they find to Findings. check_entries drives it: first the raw lines, for
// notes and stray model entries, then the spectrum, model and symbol entries, then repeated
// symbols, and last the rules that depend on References. Those must be complete before the call,
// because the start value and bounds of a variable are examined only when a template references
// it. Values come from the entry readers, while the words and columns quoted in messages are cut
// from the full lines.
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
    // Separators at the end of the line leave k at its size; without this test an empty word would
    // be stored.
    if (k == line.size()) break;
    const std::size_t start = k;
    while (k < line.size() && !separator(line[k])) ++k;
    // Columns count from 1 and indexes from 0: "  ab,c" gives "ab" in column 3 and "c" in column
    // 6.
    v.push_back({start + 1, std::string(line.substr(start, k - start))});
  }
  return v;
}

std::string number(double v) {
  // The longest results, such as -1.23457e+300, take 13 characters, so the buffer is ample. Six
  // digits are kept: two values that differ only beyond them look equal in a message.
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

std::string trimmed(const std::string& s) { return std::string(rec::trim_right(s)); }

// The run's message for an intensity column it cannot read.
std::string reading_columns(std::int32_t ncol) {
  char buf[48];
  // The number is padded to three places, as in the run's own message: column 0 gives "reading  0
  // data columns".
  std::snprintf(buf, sizeof buf, "Error: reading%3d data columns", int(ncol));
  return buf;
}

// Non-blank text after column `last` of a line, which the run never reads.
void check_cut(const std::string& line, std::size_t last, int number_of_line, Findings& f) {
  if (line.size() <= last) return;
  // `last` is a column counted from 1, so as an index it points at the first character after it:
  // 70 starts at column 71.
  const std::string rest = line.substr(last);
  if (rec::trim_right(rest).find_first_not_of(" \t") == std::string::npos) return;
  f.warning(kFile, number_of_line,
            "text after column " + std::to_string(last) +
                " is not read: " + quoted(trimmed(rest.substr(rest.find_first_not_of(" \t")))) +
                "; shorten the line or use fewer blanks");
}

// Damerau distance of at most one, letter case ignored.
bool one_slip(std::string a, std::string b) {
  // The cast matters because tolower is undefined for a negative char, which a letter outside
  // ASCII can be.
  for (char& c : a) c = char(std::tolower(static_cast<unsigned char>(c)));
  for (char& c : b) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (a == b) return true;
  // For equal lengths, one replaced letter or two swapped neighbours are accepted. "modle" and
  // "model" differ at indexes 3 and 4, crosswise, so they match; two separate wrong letters do
  // not.
  if (a.size() == b.size()) {
    std::vector<std::size_t> diff;
    for (std::size_t k = 0; k < a.size(); ++k) {
      if (a[k] != b[k]) diff.push_back(k);
    }
    if (diff.size() == 1) return true;
    return diff.size() == 2 && diff[1] == diff[0] + 1 && a[diff[0]] == b[diff[1]] &&
           a[diff[1]] == b[diff[0]];
  }
  // Written with additions because the sizes are unsigned, and a difference below zero would wrap
  // round to a huge number.
  if (a.size() + 1 != b.size() && b.size() + 1 != a.size()) return false;
  // One letter is missing or extra. After the common start, one letter of the longer word is
  // stepped over and the rests must agree: for "modl" and "model" k stops at 3, and "l" equals
  // "l". If the shorter word is used up, both rests are empty and the words match.
  const std::string& s = a.size() < b.size() ? a : b;
  const std::string& l = a.size() < b.size() ? b : a;
  std::size_t k = 0;
  while (k < s.size() && s[k] == l[k]) ++k;
  return s.substr(k) == l.substr(k + 1);
}

// Whether the text after the first word reads as the fields of an entry of
// that keyword, so that the line was meant as one.
bool reads_as_fields(std::string_view keyword, std::string_view rest) {
  // The values are thrown away; what counts is that fields of the right types can be taken one
  // after the other. The && chain keeps their order and gives up at the first that fails.
  rec::ListReader r(rest);
  std::int32_t n = 0;
  double x = 0;
  std::string word(80, ' ');
  if (keyword == "spectrum")
    return take(r, n) && take(r, x) && take(r, x) && take(r, word) && take(r, word);
  if (keyword == "model") return take(r, x) && take(r, word);
  return take(r, word) && take(r, x);  // variable, constant
}

// Expects a line that entry::kind took for none of the entries. It warns only if the first word is
// within one slip of a keyword and the rest reads as that keyword's fields, so an ordinary remark
// stays silent. The loop returns at the first keyword that fits, which keeps it to one warning a
// line.
void check_note(const std::string& line, int no, Findings& f) {
  static constexpr std::array<std::string_view, 4> kKeywords{"spectrum", "model", "variable",
                                                             "constant"};
  const std::vector<Word> w = words_of(line);
  if (w.empty()) return;
  const std::string& first = w[0].text;
  // Goes from the column of the first word to the index just behind it: for " spectrum 2" that is
  // 2 - 1 + 8 = 9, the blank before the 2.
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
  // A word in quotes is passed over: its text still holds the quote mark, so its size is not the
  // length of the name. A name of exactly `len` characters fits.
  if (w.text.size() <= len || w.text.front() == '\'' || w.text.front() == '"') return;
  f.warning(kFile, no,
            std::string(what) + " " + quoted(w.text) + " is longer than " + std::to_string(len) +
                " characters and is read as " + quoted(w.text.substr(0, len)) +
                "; use a shorter name");
}

void check_spectrum(const SpectrumEntry& s, const std::string& line, Findings& f) {
  // There is no return after this warning, because the run goes on as well. The rules below then
  // look at fields that may be carried over from the entry before.
  if (!s.read_ok) {
    f.warning(kFile, s.line,
              "the fields of this spectrum entry cannot all be read (column, width, gap, type "
              "code, file name); the run writes \"Error reading\" and goes on with those of the "
              "entry before; write them as: spectrum 2  0.3  0.0  XMCD  file.dat");
  }
  check_cut(line, entry::kLine, s.line, f);
  // Keeps the part that a run reads, from column kFields to column kLine. Both cuts are held to
  // the size of the line, since substr throws when its start lies beyond the end.
  const std::vector<Word> w =
      words_of(std::string_view(line)
                   .substr(0, std::min<std::size_t>(line.size(), entry::kLine))
                   .substr(std::min<std::size_t>(line.size(), entry::kFields - 1)));
  // The words are column, width, gap, type code and file name, so the type code has index 3 and
  // needs at least four words.
  if (w.size() >= 4) check_name_length(w[3], 8, "type code", s.line, f);
  bool known = false;
  const std::int32_t mskip = mskip_of(s.fields.type, &known);
  // The type of an entry that could not be read may belong to the entry before, so it is not
  // judged here.
  if (s.read_ok && !known) {
    f.warning(kFile, s.line,
              "unknown type code " + quoted(trimmed(s.fields.type)) + " is taken as XASR (mskip " +
                  std::to_string(mskip) +
                  "); use one of RIXS XASR XASL XAS2 XMCD XMLD XASS XD12 XLD");
  }
  // Tested even when the entry could not be read, since the run would use the carried-over column.
  if (s.fields.ncol < 1) {
    f.error(kFile, s.line,
            "intensity column " + std::to_string(s.fields.ncol) +
                " does not exist; the run stops with \"" + reading_columns(s.fields.ncol) +
                "\"; give the column of the measured file that holds the "
                "intensity (2 for a file of energy and intensity)");
  }
}

void check_model(const ModelEntry& m, const std::string& line, Findings& f) {
  if (!m.read_ok) {
    f.error(kFile, m.line,
            "the weight and the template name of this model entry cannot be read; the run "
            "stops with \"Error reading: \" and the line; write them as: model  1.0  "
            "template_file");
  }
  // The limit is kModelLine and not the kLine of the other entries, because read_model in
  // description.cpp cuts the line there.
  check_cut(line, entry::kModelLine, m.line, f);
}

// The values of a constant are read from column 15 on. A value that the
// first reading (from column 9 on) finds otherwise stops the run; where both
// readings agree the constant reads as written, whatever its columns.
void check_constant_columns(const SymbolEntry& c, Findings& f) {
  if (!c.value_misplaced) return;
  f.error(kFile, c.line,
          "the value of constant " + quoted(trimmed(c.symbol)) + " begins before column " +
              std::to_string(entry::kConstantValues) + " and would be read from its middle as " +
              number(c.value) + "; the run stops with \"Error constant " + c.symbol +
              " value must begin in column 15 or later\"; put the symbol in columns 9 to 14 and "
              "the value from column 15 on");
}

void check_symbol(const SymbolEntry& s, const std::string& line, bool constant, Findings& f) {
  const char* what = constant ? "constant" : "variable";
  // The later rules need a symbol that was really read, so this one returns, unlike the checks of
  // spectrum and model entries.
  if (!s.read_ok) {
    f.warning(kFile, s.line,
              std::string("this ") + what +
                  " entry cannot be read; the run writes \"Error Reading\" and goes on with what "
                  "it could read; write it as: " +
                  what +
                  (constant ? " NAME  value" : " NAME  start  min  min_hard  max  max_hard"));
    return;
  }
  check_cut(line, entry::kLine, s.line, f);
  const std::vector<Word> w =
      words_of(std::string_view(line)
                   .substr(0, std::min<std::size_t>(line.size(), entry::kLine))
                   .substr(entry::kFields - 1));
  if (!w.empty()) check_name_length(w[0], 4, "symbol", s.line, f);
  if (constant) check_constant_columns(s, f);
}

void check_repeats(const Description& d, Findings& f) {
  // line of the first entry of each symbol
  std::unordered_map<std::string, int> variables, constants;
  for (const SymbolEntry& v : d.variables) {
    const auto [first, fresh] = variables.emplace(v.symbol, v.line);
    if (!fresh) {
      f.error(kFile, v.line,
              "variable " + quoted(trimmed(v.symbol)) + " is declared again (first on line " +
                  std::to_string(first->second) + "); the run stops with \"Error variable " +
                  v.symbol + " was specified more than once\"; remove one entry or rename it");
    }
  }
  // Runs after all variables are in the map, so a clash is found whichever of the two entries
  // stands first in the file. One constant can get both errors, for a variable of its name and for
  // an earlier constant.
  for (const SymbolEntry& c : d.constants) {
    const std::string& sym = c.symbol;
    if (const auto v = variables.find(sym); v != variables.end()) {
      f.error(kFile, c.line,
              "constant " + quoted(trimmed(sym)) + " is declared as a variable too (line " +
                  std::to_string(v->second) + "); the run stops with \"Error constant " + sym +
                  " was specified as variable too\"; keep one of the two");
    }
    const auto [first, fresh] = constants.emplace(sym, c.line);
    if (!fresh) {
      f.error(kFile, c.line,
              "constant " + quoted(trimmed(sym)) + " is declared again (first on line " +
                  std::to_string(first->second) + "); the run stops with \"Error constant " + sym +
                  " was specified more than once\"; remove one entry or rename it");
    }
  }
}

// Start value, bounds and scan request of a variable that takes part in the
// fit, read as the run reads them.
void check_free_variable(const SymbolEntry& v, const std::string& line, Findings& f) {
  entry::Variable e;
  // Reads the whole entry again, because SymbolEntry keeps only the symbol of a variable and not
  // its numbers. Without all six fields there is nothing to compare, hence the return.
  if (entry::read_variable(rec::fixed(line, entry::kLine), e) != rec::Status::ok) {
    f.error(kFile, v.line,
            "variable " + quoted(trimmed(v.symbol)) +
                " needs six fields: symbol, start, min, hard min, max, hard max; the run ends "
                "with \"voxa: run-time error: input_voxa: variable entry ...\"; add the missing "
                "numbers");
    return;
  }
  const double p = e.start, pmin = e.min, pminb = e.min_hard, pmax = e.max, pmaxb = e.max_hard;
  const std::string sym = quoted(trimmed(v.symbol));
  // Stands before the scan branch, so that bounds in the wrong order are reported for a scanned
  // variable too.
  if (pmin > pmax) {
    f.warning(kFile, v.line,
              "variable " + sym + ": min " + number(pmin) + " is above max " + number(pmax) +
                  "; the bounds are in the wrong order, swap them");
  }
  if (e.scanned()) {  // no bound test
    const std::int32_t n = e.scan_intervals();
    // Both ends of the range count, so 10 intervals are announced as 11 steps. The start value is
    // a whole number here and prints without a decimal point, so -10 is suggested as "-10.0".
    f.note(kFile, v.line,
           trimmed(v.symbol) + " will be scanned in " + std::to_string(n + 1) + " steps from " +
               number(pmin) + " to " + number(pmax) +
               "; a negative whole number as the start value asks for a scan: write it with a "
               "decimal point (" +
               number(e.start) + ".0) to start the fit from it");
    return;
  }
  // Skipped when min is above max: with min 5 and max 1 every start value is below 5 or above 1,
  // and the warning would only repeat the one about swapped bounds.
  if (pmin <= pmax && (p < pmin || p > pmax)) {
    f.warning(kFile, v.line,
              "variable " + sym + ": start value " + number(p) + " lies outside " + number(pmin) +
                  " to " + number(pmax) + "; start within the bounds");
  }
  // Equal limits pass: min 0 with hard min 0 is accepted. This test and the next are independent,
  // so one variable can get both errors.
  if (pmin < pminb) {
    f.error(kFile, v.line,
            "variable " + sym + ": min " + number(pmin) + " is below the hard min " +
                number(pminb) +
                "; the run stops on it with \"Error p_min < p_minb\"; raise min or lower the hard "
                "min");
  }
  if (pmax > pmaxb) {
    f.error(kFile, v.line,
            "variable " + sym + ": max " + number(pmax) + " is above the hard max " +
                number(pmaxb) +
                "; the run stops on it with \"Error p_max > p_maxb\"; lower max or raise the hard "
                "max");
  }
}

}  // namespace

void check_entries(const Description& d, const References& refs, Findings& f) {
  if (d.too_many_spectra_line != 0) {
    f.error(kFile, d.too_many_spectra_line,
            "more than 100 spectrum entries; the run stops with \"Error: more than 100 spectra "
            "to be fitted simultaneously!\"; a run fits at most 100 spectra at once");
  }
  if (d.spectra.empty()) {
    f.warning(kFile, 1,
              "the fit description holds no spectrum entry: a run fits nothing and replaces "
              "inp_lo with a log of no spectrum; write a line \"spectrum 2  0.3  0.0  XMCD  "
              "file.dat\" (is this the fit description?)");
  }
  // Returns the line in full and not cut to kLine, because check_cut looks at what lies beyond the
  // cut. The number must come from an entry of this description: it counts from 1, and 0 would
  // index out of the vector.
  const auto line_of = [&](int no) -> const std::string& { return d.lines[std::size_t(no - 1)]; };
  bool after_spectrum = false;
  // This walk over the raw lines is needed because notes and model entries before the first
  // spectrum entry are not stored in the entries of the Description.
  for (std::size_t k = 0; k < d.lines.size(); ++k) {
    const std::string line80 = rec::fixed(d.lines[k], entry::kLine);
    const entry::Kind kind = entry::kind(line80);
    if (kind == entry::Kind::other) check_note(d.lines[k], int(k + 1), f);
    if (kind == entry::Kind::spectrum) after_spectrum = true;
    // The flag stays set once a spectrum entry has been seen. Model entries after a spectrum entry
    // beyond the limit are therefore not reported here, as the error above already covers that
    // part of the file.
    if (kind == entry::Kind::model && !after_spectrum) {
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
    // check_symbol has already reported this entry, and its symbol may not be what was written.
    if (!v.read_ok) continue;
    // Being present in `refs` is what counts, not the number stored there. check_templates and
    // add_derived_references create a key only by counting it.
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
