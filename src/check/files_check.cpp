// Rules for the files that "input_voxa" names: measured spectra, templates,
// and the names a run claims for itself.
#include <cmath>
#include <cstdio>
#include <optional>
#include <set>
#include <string>

#include "base/files.hpp"
#include "base/shell.hpp"
#include "check/files_check.hpp"

#include "check/extras_check.hpp"
#include "check/reserved.hpp"
#include "model/results_in_place.hpp"
#include "model/symbol_ref.hpp"
#include "spectra/archive.hpp"
#include "spectra/file_read.hpp"
#include "spectra/init_spectr.hpp"

namespace voxa::check {

namespace {

// Opens the files that the description names and examines their content, then compares names in
// the working directory with those a run claims. check_measured goes from the energy mesh to the
// intensities and leaves a file once a fault gives the later steps nothing to work on.
// check_templates collects the declared symbols first, then walks the template lines and returns
// the References that check_entries takes, so it has to run before that. The functions share no
// state beyond the Findings passed in.
const std::string kFile = "input_voxa";

std::string number(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

// Lines of the measured file after point `count` that hold more than
// blanks: what a run does not read when its points end early.
int lines_not_read(rec::LineFile& file, std::int32_t count, int& stop_line) {
  // The caller has already scanned the file, and line numbers are only right when counted from its
  // first line.
  file.rewind();
  std::string_view raw;
  int no = 0, last_text = 0;
  while (file.next(raw) == rec::Status::ok) {
    ++no;
    // "\r" counts as blank, so that an empty line of a file with CRLF line ends is not taken for
    // text.
    if (no > count && raw.find_first_not_of(" \t\r") != std::string_view::npos) last_text = no;
  }
  stop_line = int(count) + 1;
  return last_text > int(count) ? no - int(count) : 0;
}

// The model mesh around the measured one, as the model input carries it.
void check_model_mesh(const SpectrumEntry& s, const MeshScan& m, Findings& f) {
  const std::string name(rec::trim_right(s.fields.file));
  // The mean step: 101 points from 700 to 710 have 100 steps of 0.1. The count must be at least 2,
  // which check_measured makes sure of before it calls.
  const double de = (m.e2 - m.e1) / (m.count - 1);
  const ModelMesh mesh = model_mesh(s.fields.width, de, m.count);
  // Tested first, because the size and energy tests below rely on the points and margin of a mesh
  // that could be counted.
  if (!mesh.countable) {
    f.error(kFile, s.line,
            "the broadening width " + number(s.fields.width) + " over the energy step " +
                number(de) +
                " makes a model mesh too large to count; the run ends with \"voxa: run-time "
                "error: init_spectr: broadening width too large for the energy step ...\"; give "
                "a smaller width");
    return;
  }
  if (mesh.points > kMaxModelPoints) {
    const std::string points = std::to_string(mesh.points);
    f.error(kFile, s.line,
            "the model mesh would have " + points + " points (broadening width " +
                number(s.fields.width) + " over the energy step " + number(de) + "), more than " +
                std::to_string(kMaxModelPoints) + "; the run stops with \"Error model mesh of " +
                points + " points, more than 999999, for " + name + "\"; give a smaller width");
    return;
  }
  // "spect_emin" and "spect_emax" stand in nine columns with three decimals
  const double emin = m.e1 - mesh.margin * de, emax = m.e2 + mesh.margin * de;
  // The mesh reaches `margin` steps beyond each end: 700 to 710 with step 0.1 and margin 20
  // becomes 698 to 712. The return inside the loop keeps it to one error when both ends are out of
  // range.
  for (const double e : {emin, emax}) {
    if (!model_energy_carried(e)) {
      f.error(kFile, s.line,
              "the model mesh reaches the energy " + number(e) +
                  ", which the model input cannot carry (from -9999.999 to 99999.999); the "
                  "run stops with \"Error model mesh energy out of range for " +
                  name + "\"; shift the energies of " + quoted(name) + " or use a smaller width");
      return;
    }
  }
}

void check_measured(const SpectrumEntry& s, Findings& f) {
  const std::string name(rec::trim_right(s.fields.file));
  std::optional<rec::LineFile> file = rec::LineFile::open(name);
  if (!file) {
    f.error(kFile, s.line,
            "measured file " + quoted(name) +
                " is missing or cannot be read; the run stops with \"Error missing file " + name +
                "\"; check the name");
    return;
  }
  const MeshScan m = scan_mesh(*file, 1);
  // The order of these tests matters: an empty file has no first point, and without two points
  // there is no step to compare.
  if (m.empty) {
    f.error(name, 1,
            "the measured file is empty; the run ends with \"voxa: run-time error: " + name +
                ": end of file\"; it needs one line per point: energy, intensity");
    return;
  }
  if (!m.first_ok) {
    f.error(name, 1,
            "no line holds an energy (lines before the first point are passed over); the run "
            "stops with \"ck_line1 \" and the first line, then \"STOP read ERROR\"; it needs "
            "one line per point: energy, intensity");
    return;
  }
  if (m.count <= 1) {
    f.error(name, 1,
            "the measured file holds only one point; the run stops with \"Error init_spectr\"; a "
            "spectrum needs two or more");
    return;
  }
  if (!m.equidistant()) {
    f.error(name, 1,
            "the energies do not rise in equal steps (smallest step " + number(m.smallest) +
                ", largest " + number(m.largest) +
                "); the run stops with \"Error, non-equidistant mesh\"; the steps may differ by 1 "
                "per cent at most");
    return;
  }
  int stop_line = 0;
  // The sum is the last line that was taken as a point, header lines included, since
  // lines_not_read counts lines of the file and not points.
  if (const int lost = lines_not_read(*file, m.header + m.count, stop_line); lost > 0) {
    f.warning(name, stop_line,
              "the points end at this line, which holds no energy: the run reads " +
                  std::to_string(m.count) + " points and not the " + std::to_string(lost) +
                  " lines from here on; remove the line if the points go on after it");
  }
  check_model_mesh(s, m, f);
  if (s.fields.ncol < 1) return;  // reported on the spectrum entry
  pass_header(*file, 1);
  Vec<double> y(m.count);
  if (const std::int32_t k = read_intensities(*file, m.count, s.fields.ncol, y); k != 0) {
    f.error(name, m.header + k,
            "this point has no number in column " + std::to_string(s.fields.ncol) +
                " (the intensity column of the spectrum entry, line " + std::to_string(s.line) +
                "); the run stops with \"Error: reading\"; fix the line or the column");
    return;
  }
  // Single values are tested before the sum, so that the error can name the line of the first bad
  // one.
  for (std::int32_t k = 1; k <= m.count; ++k) {
    if (!std::isfinite(y(k))) {
      f.error(name, m.header + k,
              "the intensity in column " + std::to_string(s.fields.ncol) + " is not finite (" +
                  number(y(k)) +
                  "); the run stops with \"Error RMS not finite for this exp spectrum\"; "
                  "give a number");
      return;
    }
  }
  // Finite intensities can still overflow here: 1e200 squared is beyond the range of a double.
  // That is why the sum needs a test of its own after the loop over the values.
  double sum = 0;
  for (std::int32_t k = 1; k <= m.count; ++k) sum += y(k) * y(k);
  if (!std::isfinite(sum)) {
    f.error(name, 1,
            "the sum of the squared intensities of column " + std::to_string(s.fields.ncol) +
                " is not finite; the run stops with \"Error RMS not finite for this exp "
                "spectrum\"; scale the intensities down");
  } else if (!(sum > 0.0)) {
    f.error(
        name, 1,
        "the intensities of column " + std::to_string(s.fields.ncol) +
            " are all zero; the run stops with \"Error RMS=0 for this exp spectrum\"; check the "
            "intensity column of the spectrum entry");
  }
}

// The references of one template line, counted into `refs`; undeclared
// symbols and dropped text are reported.
void check_template_line(const std::string& name, int no, const std::string& line80,
                         const std::set<std::string>& declared, References& refs, Findings& f) {
  // Counted as the start-up check counts them: the four characters after a
  // "$" are scanned again.
  for (int i = next_symbol_ref(line80, 1); i != 0; i = next_symbol_ref(line80, i + 1)) {
    // `i` is the column of the "$" counted from 1, which as an index is the character just after
    // it: a "$" in column 5 has its symbol at indexes 5 to 8.
    const std::string symbol = line80.substr(std::size_t(i), 4);
    // Undeclared symbols are left out of the count without a word; the second loop reports them.
    if (declared.count(symbol) != 0) ++refs[symbol];
  }
  // Substituted as the model input writer does it, from after each symbol.
  int last = 0;
  // Steps over the symbol, where the loop above steps over the "$" alone. In "$A$BCDE" the first
  // loop looks at "A$BC" and "BCDE", this one only at "A$BC", so the counts and the errors can
  // rest on different symbols.
  for (int i = next_symbol_ref(line80, 1); i != 0; i = next_symbol_ref(line80, i + 5)) {
    const std::string symbol = line80.substr(std::size_t(i), 4);
    if (declared.count(symbol) == 0) {
      f.error(name, no,
              "symbol " + quoted("$" + symbol) +
                  " names no variable or constant; the first evaluation stops on it with \"Error "
                  "varsymbol not found: \"; declare it in input_voxa or mend the name (four "
                  "characters after $, blank-padded)");
    }
    last = i;
  }
  // `last` is still 0 when the line holds no reference, and then no text is dropped.
  if (last == 0) return;
  // The substitution writes the value in eight columns after the text
  // before the symbol and ends the line there.
  const std::string rest(rec::trim_right(line80.substr(std::size_t(last + 4))));
  // The text begins four characters after the start of the last symbol: for a "$" in column 10
  // that is index 14, or column 15.
  const std::size_t start = rest.find_first_not_of(" \t");
  // a comment there is dropped too, and nothing is lost by that
  if (start != std::string::npos && rest[start] != '#') {
    f.warning(name, no,
              "text after the last symbol is dropped from the model input: " +
                  quoted(rest.substr(start)) +
                  "; put it before the symbol or on a line of its own");
  }
}

// Whether every command line that a run builds around the template's name
// fits the 120 characters of its buffer, the name quoted for the shell.
bool commands_fit(std::int32_t ispec, std::int32_t itmpl, const std::string& tmpl) {
  const auto fits = [](std::string_view verb, std::string_view word, std::string_view tail) {
    // The name is measured after quoting, so one that needs quotes takes more room than its own
    // length. The fixed parts count as well: "cp log_kelvor " uses 14 characters and leaves 106
    // for the word.
    return verb.size() + shell_word(word).size() + tail.size() <= 120;
  };
  // Kept because two commands use it, once as archive_name returns it and once without trailing
  // blanks.
  const std::string t = archive_name("t_", ispec, itmpl, tmpl);
  return fits("cat ", tmpl, "") &&
         fits("cp log_kelvor ", archive_name("u_", ispec, itmpl, tmpl), "") &&
         fits("cp spect* ", archive_name("s_", ispec, itmpl, tmpl), "") &&
         fits("mv spect* ", t, "") && fits("cp ", rec::trim_right(t), " mspect");
}

}  // namespace

void check_measured_files(const Description& d, Findings& f) {
  // A file named by two spectrum entries is examined twice, since the intensity column and the
  // width belong to the entry and may differ.
  for (const SpectrumEntry& s : d.spectra) check_measured(s, f);
}

References check_templates(const Description& d, Findings& f) {
  std::set<std::string> declared;
  for (const SymbolEntry& v : d.variables) declared.insert(v.symbol);
  for (const SymbolEntry& c : d.constants) declared.insert(c.symbol);
  // Without the derived symbols, a template that names one would be reported for an undeclared
  // symbol.
  declared.merge(derived_names(d));
  References refs;
  std::set<std::string> reported;  // a template named twice is reported once
  for (std::size_t is = 0; is < d.spectra.size(); ++is) {
    const SpectrumEntry& s = d.spectra[is];
    for (std::size_t it = 0; it < s.models.size(); ++it) {
      const ModelEntry& m = s.models[it];
      if (!m.read_ok) continue;
      const std::string name(rec::trim_right(m.tmpl));
      // Spectra and models are numbered from 1 by their place in the description, and a model
      // entry that could not be read still takes up its number. There is no `continue` after the
      // error, so the template's own lines are examined as well.
      if (!commands_fit(std::int32_t(is + 1), std::int32_t(it + 1), m.tmpl)) {
        f.error(kFile, m.line,
                "template name " + quoted(name) +
                    " quoted for the shell does not fit the model's command lines of 120 "
                    "characters; the run stops with \"voxa: run-time error: " +
                    name +
                    ": name too long for a command line of 120 characters\"; use a shorter "
                    "name of letters, digits and _ . - only");
      }
      std::optional<rec::LineFile> file = rec::LineFile::open(name);
      if (!file) {
        f.error(kFile, m.line,
                "template " + quoted(name) +
                    " is missing or cannot be read; the run stops with \"Error missing model "
                    "file " +
                    name + "\"; check the name");
        // Nothing is counted for a template that cannot be opened, so symbols that only it
        // references stay out of `refs`.
        continue;
      }
      // Findings are held back here while references go straight into `refs`. A template named by
      // three model entries is read three times and counts its symbols each time, but its faults
      // are passed on only the first time, when `reported` takes the name.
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
          // The loop above adds only errors and warnings to `local`; a note added there would come
          // out as a warning.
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
  // Asked once for the whole description, as the set of reserved names depends on it.
  const bool weights = writes_fitted_weights(d);
  for (const NamedFile& n : named_files(d)) {
    if (reserved_name(n.name, weights)) {
      f.error(kFile, n.line,
              "reserved file name " + quoted(n.name) +
                  ": a run deletes or overwrites a file of this name (prefixes s_ t_ u_ spect, "
                  "and its working files) and stops with \"Error reserved file name " +
                  n.name + "\"; rename the file");
    }
  }
  // Files the description names are reported above, as the run reports
  // them first.
  std::set<std::string, std::less<>> named;
  // The names go through in_working_directory so that they can be compared with the entries found
  // in the working directory.
  for (const NamedFile& n : named_files(d)) named.emplace(in_working_directory(n.name));
  for (const std::string& name : user_files_a_run_deletes()) {
    if (named.count(name) != 0) continue;
    f.error(name, 1,
            "a run would delete this file (it clears s_*, t_*, u_* and spect*) and stops on it "
            "with \"Error file would be deleted: " +
                name + "\"; rename it or move it away");
  }
  for (const std::string& name : folders_taken_for_results()) {
    f.error(name, 1,
            "a folder whose name begins with \"spect\" is taken for a model result by the "
            "model's result commands (cp spect* mspect); the run stops with \"Error folder "
            "named like a model result: " +
                name + "\"; rename it or move it away");
  }
  for (const std::string& name : results_left_by_a_killed_fit()) {
    f.note(name, 1,
           "a model result that a fit killed outright left (its record " + quoted(kResultRecord) +
               " names it): the next run removes it");
  }
  // An archive ends in the name of the template it was made for: a name
  // of that form whose end is no template may well be the user's.
  std::set<std::string, std::less<>> templates;
  // std::less<> lets the set be searched with the string_view `rest` directly, without building a
  // string for each lookup.
  for (const SpectrumEntry& s : d.spectra) {
    for (const ModelEntry& m : s.models) templates.emplace(rec::trim_right(m.tmpl));
  }
  for (const std::string& name : archives_a_run_deletes()) {
    const std::string_view rest = archived_template(name);
    // Archives of current templates pass in silence. Once a template is taken out of the
    // description, the archives made for it are warned about too, since the name alone cannot tell
    // them from a user's file.
    if (templates.count(rest) != 0) continue;
    f.warning(name, 1,
              "has the form of an archived model result, but " + quoted(std::string(rest)) +
                  " is no template of the description: a run deletes it with the archives (it "
                  "clears s_*, t_* and u_*); rename it or move it away if it is yours");
  }
}

}  // namespace voxa::check
