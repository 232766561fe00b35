/*
 * Builds faulty fit set-ups from one valid description and pairs each with the findings that the
 * check must print. A Fit holds the description in memory and the folder of its files: prepare
 * fills the folder, a case's spoil function then changes lines or files, and write_description
 * puts the lines on disk. That order matters, since spoil functions work on files in fit.dir and
 * their line changes reach the program only through input_voxa. The check's output is then reduced
 * by places, for comparison with a case's findings, and by first_finding, for the text that the
 * case quotes.
 */
#pragma once
// The slips of a fit description, its measured files and templates that
// `voxa --check` is tried on: each with the findings it gives, and so with
// how a run of it must end (an error: the run stops on its input; no error:
// it does not).
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/workdir.hpp"

namespace voxa_test::slips {

// A valid description over the demo's measured files and templates; the
// line numbers below refer to it.
inline const std::vector<std::string> kBase = {
    "spectrum 2  0.0  3.0  XASS  l3_xas.dat",            // 1
    "model  0.3  l3_edge.tmpl",                          // 2
    "model  0.6  l3_lines.tmpl",                         // 3
    "spectrum 2  0.3  0.0  XMCD  l3_xmcd.dat",           // 4
    "model  1.0  l3_lines.tmpl",                         // 5
    "variable SHFT  -4     -1.00  -1.50   1.00   1.50",  // 6
    "variable WID    1.00   0.50   0.30   2.50   3.00",  // 7
    "constant EL3   707.50  0.0  0.0  0.0  0.0",         // 8
    "variable DIC    0.60   0.00  -0.20   1.00   1.20",  // 9
    "variable RAT    0.80   0.20   0.10   1.20   1.50",  // 10
    "constant DL2    0.25  0.0  0.0  0.0  0.0",          // 11
};

// The description is edited in memory and the files directly on disk. Each Fit starts with its own
// copy of kBase, so one case's slips do not reach the next.
struct Fit {
  std::vector<std::string> lines = kBase;
  fs::path dir;
  // n counts from 1 like the numbers beside kBase, and must name an existing line because the
  // index is not checked. Once a line has been inserted further up, the numbers no longer match
  // those of kBase.
  void set(int n, const std::string& text) { lines[std::size_t(n - 1)] = text; }
  void add(const std::string& text) { lines.push_back(text); }
  // Reads the file and writes it back with the text at its end. No newline is put in between, so
  // the file must already end with one for the text to become a line of its own.
  void append_to(const std::string& file, const std::string& text) {
    voxa_test::spit(dir / file, voxa_test::slurp(dir / file) + text);
  }
};

// Must come before a case's spoil function, which needs both the copied files and fit.dir.
inline void prepare(const voxa_test::Sandbox& s, Fit& fit) {
  const fs::path demo = fs::path(VOXA_SOURCE_DIR) / "examples" / "demo";
  for (const char* f : {"l3_xas.dat", "l3_xmcd.dat", "l3_edge.tmpl", "l3_lines.tmpl"}) {
    // copy_file throws if the target exists, so each sandbox can be prepared only once.
    fs::copy_file(demo / f, s / f);
  }
  fit.dir = s.work();
}

// Call it after the spoil function: later changes to fit.lines do not reach the disk. Each entry
// gets its own newline, so the index in fit.lines plus 1 is the line number in a finding, as long
// as no entry holds a newline itself.
inline void write_description(const Fit& fit) {
  std::string text;
  for (const std::string& l : fit.lines) text += l + "\n";
  voxa_test::spit(fit.dir / "input_voxa", text);
}

// The findings as "FILE:LINE: kind", and the texts.
inline std::vector<std::string> places(const std::string& out) {
  std::vector<std::string> v;
  for (const std::string& l : voxa_test::lines_of(out)) {
    // The first ": error: " in the line wins, even one that belongs to a file name. That is why
    // the case with control characters in a name expects a place that ends inside the name, at
    // s_a\x0ainput_voxa:1: error.
    const std::size_t k =
        l.find(": error: ") != std::string::npos ? l.find(": error: ") : l.find(": warning: ");
    if (k == std::string::npos) continue;
    // k + 2 steps over the colon and blank before the kind, so the next colon is the one that ends
    // it. In "input_voxa:4: warning: ..." k is 12, the search from 14 finds the colon at 21, and
    // the first 21 characters are "input_voxa:4: warning".
    v.push_back(l.substr(0, l.find(':', k + 2)));
  }
  return v;
}

// Replaces line n (from 1) of a file.
inline void replace_line(const fs::path& file, std::size_t n, const std::string& text) {
  std::vector<std::string> lines = voxa_test::lines_of(voxa_test::slurp(file));
  // at throws when the file has fewer than n lines, and for n = 0 too, since n - 1 wraps round. A
  // case that no longer fits the demo's files therefore fails loudly and does not spoil the wrong
  // line.
  lines.at(n - 1) = text;
  std::string all;
  for (const std::string& l : lines) all += l + "\n";
  voxa_test::spit(file, all);
}

// Adds `by` to the energy of every line of a measured file.
inline void shift_energies(const fs::path& file, double by) {
  // Only the first two columns survive, the energy with two decimals and the intensity with six.
  // An energy of 700.00 shifted by 99300 is written as 100000.00, the value that
  // model_mesh_energy_too_large expects in its message.
  std::string all;
  for (const std::string& l : voxa_test::lines_of(voxa_test::slurp(file))) {
    double e = 0, y = 0;
    char buf[64];
    // Lines that do not begin with two numbers, such as blank ones, are dropped from the rewritten
    // file.
    if (std::sscanf(l.c_str(), "%lf %lf", &e, &y) != 2) continue;
    std::snprintf(buf, sizeof buf, "%.2f %.6f\n", e + by, y);
    all += buf;
  }
  voxa_test::spit(file, all);
}

// One slip with its expected result. The two cases that must give no finding have an empty
// findings list and a null says, so test for that before using says as text.
struct Case {
  const char* name;
  // Runs on a prepared Fit, before the description is written.
  std::function<void(Fit&)> spoil;
  std::vector<std::string> findings;  // "FILE:LINE: kind" of errors and warnings, in order
  const char* says;                   // in the first error's or warning's text
  // How a run ends when the check finds an error: 1, an error stop; 2, the
  // run-time error by which a read without a status test ends.
  int run_status = 1;
};

// Builds a new list on every call. Findings that follow from a slip are listed as well: a symbol
// cut to four characters also leaves a variable unreferenced and a template symbol unresolved. A
// case that leaves out the last field gets run_status 1.
inline std::vector<Case> cases() {
  // clang-format off
  return {
      // ---- slips that give a wrong fit without a word
      {"keyword_misspelt", [](Fit& f) { f.set(4, "spectrun 2  0.3  0.0  XMCD  l3_xmcd.dat"); },
       {"input_voxa:4: warning"}, "'spectrun' is not the keyword"},
      {"keyword_capitalised", [](Fit& f) { f.add("Variable XTRA   0.5  0.0  0.0  1.0  1.0"); },
       {"input_voxa:12: warning"}, "read as a note"},
      {"keyword_indented", [](Fit& f) { f.add(" constant XTRA   0.25"); },
       {"input_voxa:12: warning"}, "does not begin in column 1"},
      {"bounds_swapped", [](Fit& f) { f.set(7, "variable WID    1.00   2.50   0.30   0.50   3.00"); },
       {"input_voxa:7: warning"}, "wrong order"},
      {"start_outside_bounds", [](Fit& f) { f.set(9, "variable DIC    1.10   0.00  -0.20   1.00   1.20"); },
       {"input_voxa:9: warning"}, "start value 1.1 lies outside 0 to 1"},
      {"type_code_misspelt", [](Fit& f) { f.set(4, "spectrum 2  0.3  0.0  XMDC  l3_xmcd.dat"); },
       {"input_voxa:4: warning"}, "unknown type code 'XMDC' is taken as XASR"},
      {"text_after_last_symbol", [](Fit& f) { f.append_to("l3_edge.tmpl", "edge  $EL3  1.0  $WID  0.5\n"); },
       {"l3_edge.tmpl:4: warning"}, "'0.5'"},
      {"variable_unreferenced", [](Fit& f) { f.add("variable XTRA   0.5  0.0  0.0  1.0  1.0"); },
       {"input_voxa:12: warning"}, "stays out of the fit"},
      {"constant_unreferenced", [](Fit& f) { f.add("constant XTRA   0.5"); },
       {"input_voxa:12: warning"}, "referenced by no template"},
      {"symbol_too_long", [](Fit& f) { f.set(9, "variable DICHRO 0.60   0.00  -0.20   1.00   1.20"); },
       // DICH is then referenced by no template, and the templates' $DIC no longer resolves
       {"input_voxa:9: warning", "input_voxa:9: warning", "l3_lines.tmpl:4: error"},
       "'DICHRO' is longer than 4 characters and is read as 'DICH'"},
      {"text_beyond_column_80",
       [](Fit& f) { f.set(10, "variable RAT    0.80   0.20   0.10   1.20   1.50" + std::string(40, ' ') + "0.9"); },
       {"input_voxa:10: warning"}, "text after column 80 is not read: '0.9'"},
      {"model_entry_before_any_spectrum", [](Fit& f) { f.lines.insert(f.lines.begin(), "model  1.0  l3_edge.tmpl"); },
       {"input_voxa:1: warning"}, "follows no spectrum entry"},
      {"measured_file_cut_by_a_blank_line",
       [](Fit& f) { replace_line(f.dir / "l3_xas.dat", 30, ""); },
       {"l3_xas.dat:30: warning"}, "the run reads 29 points and not the 52 lines from here on"},
      {"no_spectrum_entry", [](Fit& f) { f.lines = {"# the fit of the sample"}; },
       {"input_voxa:1: warning"}, "holds no spectrum entry"},
      {"binary_description",
       [](Fit& f) {
         // The literal is split after \x7f because the E that follows is a hex digit and would be
         // taken into the escape.
         static const char elf[] = "\x7f" "ELF\x02\x01\x01\0\0\0\x03\0>\0";
         // The length is passed because the bytes contain zeros: built from the pointer alone, the
         // string would end after 7 bytes. sizeof elf - 1 leaves out only the closing zero.
         f.lines = {std::string(elf, sizeof elf - 1)};
       },
       {"input_voxa:1: warning"}, "holds no spectrum entry"},
      {"constant_value_of_a_tab_separated_line_from_column_14",
       // DL2 in columns 10 to 12, the value from column 14 on: ".25" from
       // column 15 reads as the same number
       [](Fit& f) { f.set(11, "constant\tDL2\t0.25  0.0"); }, {}, nullptr},
      {"constant_with_a_comma_read_as_written",
       [](Fit& f) { f.set(11, "constant DL2, 0.25  0.0"); }, {}, nullptr},

      // ---- what stops a run before or at its first evaluation
      {"no_description", [](Fit& f) { f.lines.clear(); fs::remove(f.dir / "input_voxa"); },
       {"input_voxa:1: error"}, "no readable fit description"},
      // a value begun before column 15 is read from its middle
      {"constant_value_one_column_early", [](Fit& f) { f.set(8, "constant EL3 853.00  0.0"); },
       {"input_voxa:8: error"}, "would be read from its middle as 53"},
      {"constant_value_from_column_13", [](Fit& f) { f.set(11, "constant DL 0.325  0.0"); },
       // DL is then referenced by no template, and the templates' $DL2 no longer resolves
       {"input_voxa:11: error", "input_voxa:11: warning", "l3_lines.tmpl:5: error"},
       "would be read from its middle as 325"},
      {"constant_minus_sign_in_column_14", [](Fit& f) { f.set(11, "constant DL2 -0.25  0.0"); },
       {"input_voxa:11: error"}, "would be read from its middle as 0.25"},
      {"constant_with_a_comma_after_the_symbol", [](Fit& f) { f.set(11, "constant DL2,-0.25  0.0"); },
       {"input_voxa:11: error"}, "\"Error constant DL2  value must begin in column 15 or later\""},
      {"constant_tab_separated", [](Fit& f) { f.add("constant\tAB\t0.325"); },
       {"input_voxa:12: error", "input_voxa:12: warning"}, "would be read from its middle as 325"},
      // files that the clearing commands would delete
      {"user_files_under_the_archive_prefixes",
       [](Fit& f) {
         // The findings are expected in the order of the names, not in the order of creation:
         // spectrum_notes.txt is written last but listed second.
         for (const char* name : {"s_raw_scan12.dat", "t_ref.dat", "u_x", "spectrum_notes.txt"})
           voxa_test::spit(f.dir / name, "mine\n");
         // The folder and the archive below are controls: neither appears in the expected
         // findings, though both names begin with a clearing prefix.
         fs::create_directory(f.dir / "s_dir");
         // After t_ and four digits comes the name of a template in the description, so this
         // counts as an archive of a run and may be deleted without a finding.
         voxa_test::spit(f.dir / "t_1111l3_edge.tmpl", "an archive of an earlier run\n");
       },
       {"s_raw_scan12.dat:1: error", "spectrum_notes.txt:1: error", "t_ref.dat:1: error",
        "u_x:1: error"},
       "\"Error file would be deleted: s_raw_scan12.dat\""},
      {"user_files_near_the_archive_form",
       [](Fit& f) {
         // A prefix and four digits alone do not make an archive name: these three must give
         // errors, while s_2024-06-notes in the next case gives only a warning.
         for (const char* name : {"t_1000K.dat", "u_0001x", "s_1299"})
           voxa_test::spit(f.dir / name, "mine\n");
       },
       {"s_1299:1: error", "t_1000K.dat:1: error", "u_0001x:1: error"},
       "\"Error file would be deleted: s_1299\""},
      {"archive_form_name_of_no_template",
       [](Fit& f) { voxa_test::spit(f.dir / "s_2024-06-notes", "mine\n"); },
       {"s_2024-06-notes:1: warning"}, "'-06-notes' is no template of the description"},
      {"folder_named_like_a_model_result",
       [](Fit& f) { fs::create_directory(f.dir / "spectra"); },
       {"spectra:1: error"}, "\"Error folder named like a model result: spectra\""},
      {"user_file_with_control_characters_in_its_name",
       [](Fit& f) { voxa_test::spit(f.dir / "s_a\ninput_voxa:1: error: \x1b[1mforged", "mine\n"); },
       {"s_a\\x0ainput_voxa:1: error"}, "\"Error file would be deleted: s_a\\x0ainput_voxa:1"},
      // intensities that are not finite
      {"measured_intensity_nan", [](Fit& f) { replace_line(f.dir / "l3_xas.dat", 7, "  701.50     nan"); },
       {"l3_xas.dat:7: error"}, "is not finite (nan)"},
      {"measured_intensity_inf", [](Fit& f) { replace_line(f.dir / "l3_xas.dat", 7, "  701.50     -Inf"); },
       {"l3_xas.dat:7: error"}, "is not finite (-inf)"},
      {"measured_intensity_overflow", [](Fit& f) { replace_line(f.dir / "l3_xas.dat", 7, "  701.50     1e400"); },
       {"l3_xas.dat:7: error"}, "is not finite (inf)"},
      {"measured_intensities_too_large",
       [](Fit& f) {
         replace_line(f.dir / "l3_xas.dat", 7, "  701.50     1e200");
         replace_line(f.dir / "l3_xas.dat", 8, "  701.75     1e200");
       },
       {"l3_xas.dat:1: error"}, "sum of the squared intensities of column 2 is not finite"},
      // the model mesh
      {"model_mesh_over_the_limit", [](Fit& f) { f.set(4, "spectrum 2  60000  0.0  XMCD  l3_xmcd.dat"); },
       {"input_voxa:4: error"}, "more than 999999"},
      {"model_mesh_not_countable", [](Fit& f) { f.set(4, "spectrum 2  1e300  0.0  XMCD  l3_xmcd.dat"); },
       {"input_voxa:4: error"}, "too large to count", 2},
      {"model_mesh_energy_too_large",
       [](Fit& f) { shift_energies(f.dir / "l3_xas.dat", 99300.0); },
       {"input_voxa:1: error"}, "reaches the energy 100000"},
      {"template_name_quoted_too_long",
       [](Fit& f) {
         // An x and 33 single quotes. The name has only 34 characters, but if quoting writes each
         // quote as the usual four characters '\'', the quotes alone take 132, more than the 120
         // of the command line.
         std::string name(34, '\'');
         name.front() = 'x';
         // The template is renamed along with its entry, so that the length is reported and not a
         // missing template.
         fs::rename(f.dir / "l3_edge.tmpl", f.dir / name);
         f.set(2, "model  0.3  " + name);
       },
       {"input_voxa:2: error"}, "name too long for a command line of 120 characters", 2},
      {"measured_file_missing", [](Fit& f) { fs::remove(f.dir / "l3_xmcd.dat"); },
       {"input_voxa:4: error"}, "measured file 'l3_xmcd.dat' is missing"},
      {"template_missing", [](Fit& f) { fs::remove(f.dir / "l3_edge.tmpl"); },
       {"input_voxa:2: error"}, "template 'l3_edge.tmpl' is missing"},
      {"symbol_undeclared", [](Fit& f) { f.append_to("l3_lines.tmpl", "peak  $EL2  1.0  $WID  $DIC\n"); },
       {"l3_lines.tmpl:7: error"}, "'$EL2 ' names no variable or constant"},
      {"variable_twice", [](Fit& f) { f.add("variable WID    1.00   0.50   0.30   2.50   3.00"); },
       {"input_voxa:12: error"}, "declared again (first on line 7)"},
      {"constant_also_variable", [](Fit& f) { f.add("constant WID    1.00"); },
       {"input_voxa:12: error"}, "declared as a variable too (line 7)"},
      {"hard_bound_inside_range", [](Fit& f) { f.set(10, "variable RAT    0.80   0.20   0.30   1.20   1.50"); },
       {"input_voxa:10: error"}, "min 0.2 is below the hard min 0.3"},
      {"free_variable_without_bounds", [](Fit& f) { f.set(10, "variable RAT    0.80"); },
       {"input_voxa:10: error"}, "needs six fields", 2},
      {"spectrum_fields_unreadable", [](Fit& f) { f.set(4, "spectrums 2  0.3  0.0  XMCD  l3_xmcd.dat"); },
       {"input_voxa:4: warning"}, "cannot all be read"},
      {"model_entry_unreadable", [](Fit& f) { f.set(5, "model  l3_lines.tmpl"); },
       {"input_voxa:5: error"}, "cannot be read"},
      {"reserved_measured_name",
       [](Fit& f) {
         // The file moves with the entry, or the measured file would be missing as well. The one
         // finding belongs to the entry in input_voxa, not to the file that now bears a clearing
         // prefix.
         fs::rename(f.dir / "l3_xas.dat", f.dir / "spectrum_xas.dat");
         f.set(1, "spectrum 2  0.0  3.0  XASS  spectrum_xas.dat");
       },
       {"input_voxa:1: error"}, "reserved file name 'spectrum_xas.dat'"},
      {"reserved_template_name",
       [](Fit& f) {
         // The same for a template: INPUT exists and is readable, so only its name can be at
         // fault.
         fs::rename(f.dir / "l3_edge.tmpl", f.dir / "INPUT");
         f.set(2, "model  0.3  INPUT");
       },
       {"input_voxa:2: error"}, "reserved file name 'INPUT'"},
      {"measured_mesh_uneven", [](Fit& f) { f.append_to("l3_xas.dat", "  721.00     0.05\n"); },
       {"l3_xas.dat:1: error"}, "equal steps"},
      {"measured_column_missing", [](Fit& f) { f.set(1, "spectrum 3  0.0  3.0  XASS  l3_xas.dat"); },
       {"l3_xas.dat:1: error"}, "no number in column 3"},
      {"measured_one_point", [](Fit& f) { voxa_test::spit(f.dir / "l3_xas.dat", "700.0 1.0\n"); },
       {"l3_xas.dat:1: error"}, "only one point"},
      {"measured_all_zero", [](Fit& f) { voxa_test::spit(f.dir / "l3_xas.dat", "700.0 0\n700.5 0\n"); },
       {"l3_xas.dat:1: error"}, "all zero"},
      // the window and sigma entries: each stops the run before anything is deleted
      {"window_outside_the_points", [](Fit& f) { f.lines.insert(f.lines.begin() + 1, "window  800.0  900.0"); },
       {"input_voxa:2: error"}, "the window 800 to 900 lies outside the measured points"},
      {"window_of_two_points", [](Fit& f) { f.lines.insert(f.lines.begin() + 1, "window  719.7  721.0"); },
       {"input_voxa:2: error"}, "holds 2 measured points, fewer than 3"},
      {"window_unreadable_note", [](Fit& f) { f.lines.insert(f.lines.begin() + 1, "window of the scan: 700 to 720"); },
       {"input_voxa:2: error"}, "cannot be read"},
      {"window_before_any_spectrum", [](Fit& f) { f.lines.insert(f.lines.begin(), "window  700.0  710.0"); },
       {"input_voxa:1: error"}, "before any spectrum entry"},
      {"sigma_column_missing", [](Fit& f) { f.lines.insert(f.lines.begin() + 1, "sigma 3"); },
       {"l3_xas.dat:1: error"}, "no uncertainty in column 3"},
      {"sigma_not_positive",
       [](Fit& f) {
         f.lines.insert(f.lines.begin() + 1, "sigma 3");
         f.lines.insert(f.lines.begin() + 2, "window  700.0  705.0");
         std::string all;
         int k = 0;
         for (const std::string& l : voxa_test::lines_of(voxa_test::slurp(f.dir / "l3_xas.dat")))
           all += l + (++k == 9 ? "  0" : "  0.01") + "\n";
         voxa_test::spit(f.dir / "l3_xas.dat", all);
       },
       {"l3_xas.dat:9: error"}, "the uncertainty in column 3 is 0, not above 0"},
      {"sigma_not_finite",
       [](Fit& f) {
         f.lines.insert(f.lines.begin() + 1, "sigma 3");
         std::string all;
         int k = 0;
         for (const std::string& l : voxa_test::lines_of(voxa_test::slurp(f.dir / "l3_xas.dat")))
           all += l + (++k == 30 ? "  nan" : "  0.01") + "\n";
         voxa_test::spit(f.dir / "l3_xas.dat", all);
       },
       {"l3_xas.dat:30: error"}, "is nan, not finite"},
  };
  // clang-format on
}

// GoogleTest finds this function through the namespace of Case and prints the name; without it, a
// failure would show the raw bytes of the struct.
inline void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The first error's or warning's line of the check's output.
inline std::string first_finding(const std::string& out) {
  // Returns the whole line, whichever kind comes first, so that a case's says can be looked for in
  // it. Output without findings gives an empty string.
  for (const std::string& l : voxa_test::lines_of(out)) {
    if (l.find(": error: ") != std::string::npos || l.find(": warning: ") != std::string::npos) {
      return l;
    }
  }
  return {};
}

}  // namespace voxa_test::slips
