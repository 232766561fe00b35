// Malformed versions of every file the program reads, run end to end on the
// real binary: each run ends in its message and stop (exit 1 after an error,
// 0 for the two normal ends) or in a one-line run-time error (exit 2), never
// in a crash or a hang, and a best
// result already written to "inp_lo" survives a later failure whole.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "e2e/small_fit.hpp"
#include "support/workdir.hpp"

namespace {

using voxa_test::kConstantFit;
using voxa_test::kFit;
using voxa_test::kTemplate;
using voxa_test::measured;
using voxa_test::Outcome;
using voxa_test::own_error_lines;
using voxa_test::Sandbox;
namespace fs = std::filesystem;

// Builds n bytes from a fixed recurrence, so a seed gives the same junk on every run and a failing
// case can be repeated. The unsigned arithmetic wraps by definition. The result may hold zero
// bytes and newlines, which std::string carries along; it must not be passed on as a C string,
// which would end at the first zero byte.
std::string junk(std::size_t n, unsigned seed) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    s += char((seed >> 16) & 0xff);
  }
  return s;
}

// Puts a carriage return before each newline, so "a\nb" becomes "a\r\nb". It does not look for one
// that is already there: text that has CRLF line ends would come out with two carriage returns per
// line.
std::string crlf(std::string s) {
  std::string r;
  for (char c : s) {
    if (c == '\n') r += '\r';
    r += c;
  }
  return r;
}

// The model program's result for a spectrum of the fit's mesh.
std::string model_result(int n, const char* eol = "\n") {
  // Row k lies at 695.0 + 0.5 k, so 41 rows run from 695 to 715 and the peak of height 1 is at k =
  // 20, energy 705. Cases that want a good result ask for 41 rows; 40 rows are already one too few
  // and count as a bad result.
  std::string s;
  char buf[128];
  for (int k = 0; k < n; ++k) {
    const double e = 695.0 + 0.5 * k, x = (e - 705.0);
    const double y = 1.0 / (1.0 + x * x);
    // Six columns per row; for k = 0, x is -10 and y is 1/101, which gives "695.000 0.009901
    // 0.009901 0.000000 0.019802 0.009901".
    std::snprintf(buf, sizeof buf, "%.3f %.6f %.6f %.6f %.6f %.6f", e, y, y, 0.0, 2 * y, y);
    s += buf;
    s += eol;
  }
  return s;
}

// A plotter's graph with the landmarks the summary sheet splices.
std::string graph(const char* eol = "\n", std::size_t pad = 0) {
  // The padding goes between the text of each line and its line end, so it makes lines long
  // without changing a landmark at the start of one.
  const std::string fill(pad, ' ');
  std::string s;
  for (const char* l :
       {"%!PS-Adobe-3.0 EPSF-3.0", "%%Creator: fake", "%%BoundingBox: 0 0 100 100",
        "/gs { gsave } def /gr { grestore } def", "/m { moveto } def /sc { setrgbcolor } def",
        "/st { stroke } def", " gs", "0 0 m", "1 0 0 sc", "newpath 0 0 moveto 10 10 lineto",
        "closepath st", "gr", "showpage", "%%EOF"}) {
    s += l + fill;
    s += eol;
  }
  return s;
}

// The test's switch turns each value into an exit status and a rule for the error lines. The first
// two share one check and differ only in the status; a silent stop must leave no error line of its
// own, so its reason is looked for on standard output.
enum class End {
  finished,       // exit 0, "STOP all done" or "STOP all constant case done"
  stop,           // exit 1, "STOP " and the stop text of an error
  silent_stop,    // exit 1, a stop without text after an error message
  runtime_error,  // exit 2, one line on standard error
};

// One row of the table, filled by position in cases(): a new field goes at the end with a default,
// as needs_no_root does, or every row has to change.
struct Case {
  const char* name;
  bool constant;  // the all-constant fit instead of the one with a free variable
  // Called after the three good input files are in place, so it only has to damage the one it is
  // about, or to put a fake program in the sandbox.
  std::function<void(Sandbox&)> spoil;
  End end;
  // Appended to "STOP " and compared whole, not as a prefix. It must not be null for those two
  // ends, since the test builds a string from it; the other two ends pass nullptr.
  const char* stop_text;       // for End::finished and End::stop
  // Matched against the start of a line, so the varying rest of a message can be left off. With
  // nullptr standard output is not checked.
  const char* line;            // a line the run must have written to standard output
  bool needs_no_root = false;  // unreadable files: root reads them anyway
};

// Fake programs put before the stand-ins on PATH.
void fake_model(Sandbox& s, const std::string& result_file, int good_runs = 0,
                const char* extra = "") {
  // The bad result is stored as a file and copied by the script, so that junk bytes never pass
  // through the shell's quoting. The script text in extra runs after the copy and can therefore
  // still change spect_out, for instance take away its permissions. With good_runs above 0 the bad
  // result comes only later in the fit.
  voxa_test::spit(s.bin() / "bad_result", result_file);
  voxa_test::script(s.bin() / "kelvor", voxa_test::counted_model_start(good_runs) + "cp '" +
                                            (s.bin() / "bad_result").string() + "' spect_out\n" +
                                            extra);
}
// For models that do not simply copy a prepared file: the body is the whole script, with no
// counting and no good runs unless it does them itself.
void fake_model_script(Sandbox& s, const std::string& body) {
  voxa_test::script(s.bin() / "kelvor", body);
}
// Same scheme as fake_model: the sheet is kept as a file and copied to graph.ps in the folder the
// tool is started in, whatever arguments it gets.
void fake_plotter(Sandbox& s, const std::string& sheet) {
  voxa_test::spit(s.bin() / "bad_graph", sheet);
  voxa_test::script(s.bin() / "plt_kelvor",
                    "cp '" + (s.bin() / "bad_graph").string() + "' graph.ps\n");
}
// Removes all permission bits. Root is not held back by them, so a case that uses this must set
// needs_no_root.
void unreadable(const fs::path& p) { fs::permissions(p, fs::perms::none); }
void put(Sandbox& s, const char* name, const std::string& text) { voxa_test::spit(s / name, text); }
// The name may already be a regular file from the good set, and a directory cannot be created over
// it, hence the removal first. It also works where nothing of that name exists yet.
void dir(Sandbox& s, const char* name) {
  fs::remove_all(s / name);
  fs::create_directories(s / name);
}

// Beginnings of messages, used as Case::line. The texts of the first two are spelled out again in
// the test's on_the_result condition, so a change of wording has to be made in both places.
const char* const kNoResult = "Error opening model result spectrum";
const char* const kBadResult = "Error reading model result spectrum";
const char* const kNoSheet = "Warning, plot sheet not made: graph.ps is missing or incomplete";

// At namespace scope, so the lambdas in the table can use it without a capture, which matters
// because they run long after cases() has returned.
const std::string k10000(10000, 'x');

// The rows are grouped by the file they spoil. Each lambda captures nothing and works only on the
// sandbox it is given, so the cases do not depend on each other or on their order. A row's
// expected line should be one that only the intended failure gives, otherwise the case could pass
// for another reason.
std::vector<Case> cases() {
  return {
      // ---- the fit description "input_voxa"
      {"input_empty", false, [](Sandbox& s) { put(s, "input_voxa", ""); }, End::finished,
       "all constant case done", "Special case: all input is constant"},
      {"input_junk", false, [](Sandbox& s) { put(s, "input_voxa", junk(3000, 1)); }, End::finished,
       "all constant case done", "Special case: all input is constant"},
      {"input_junk_in_fields", false,
       [](Sandbox& s) { put(s, "input_voxa", "spectrum " + junk(60, 2) + "\n"); }, End::stop,
       "Error-file", "Error missing file"},
      {"input_long_lines", false,
       [](Sandbox& s) {
         // the spectrum entry runs on in blanks far past column 80
         const std::string fit = kFit;
         // The cut at 35 falls just behind "exp.dat" when the entry is laid out as "spectrum 2
         // 0.0  0.0  XASR  exp.dat", so the blanks trail the last field and split none. It relies
         // on that entry being the first line of kFit. A heading line and a variable line of 10000
         // letters are added around it, and the fit must still converge.
         put(s, "input_voxa",
             k10000 + "\n" + fit.substr(0, 35) + std::string(10000, ' ') + fit.substr(35) +
                 "variable " + k10000 + "\n");
       },
       End::finished, "all done", "converged function value"},
      {"input_missing_spectrum_fields", false,
       [](Sandbox& s) { put(s, "input_voxa", "spectrum 2 0.0\n"); }, End::stop, "Error-file",
       "Error reading spectrum 2 0.0"},
      {"input_missing_model_name", false,
       [](Sandbox& s) {
         // The model entry has its number but no file name after it; the message quotes the entry
         // as it was read.
         put(s, "input_voxa", "spectrum 2  0.0  0.0  XASR  exp.dat\nmodel  1.0\n");
       },
       End::stop, "Error", "Error reading: model  1.0"},
      {"input_missing_variable_numbers", false,
       [](Sandbox& s) {
         // The variable has its start value but none of the four numbers that follow it in a full
         // entry, such as "1.5  0.5  0.1  3.0  4.0".
         put(s, "input_voxa",
             "spectrum 2  0.0  0.0  XASR  exp.dat\nmodel  1.0  t.inp\nvariable W1   1.5\n"
             "constant E1   705.0\nconstant H1   1.0\n");
       },
       End::runtime_error, nullptr, nullptr},
      {"input_nan_start", false,
       [](Sandbox& s) {
         // The start value is expected to pass the reading of the description; the run stops only
         // once the model program has left no result for it.
         put(s, "input_voxa",
             "spectrum 2  0.0  0.0  XASR  exp.dat\nmodel  1.0  t.inp\n"
             "variable W1   NaN  0.5  0.1  3.0  4.0\nconstant E1   705.0\nconstant H1   1.0\n");
       },
       End::stop, "Error", kNoResult},
      {"input_huge_start", false,
       [](Sandbox& s) {
         // Unlike NaN, a start value far above the allowed range earns just a warning, and the fit
         // goes on to its normal end.
         put(s, "input_voxa",
             "spectrum 2  0.0  0.0  XASR  exp.dat\nmodel  1.0  t.inp\n"
             "variable W1   1e300  0.5  0.1  3.0  4.0\nconstant E1   705.0\nconstant H1   1.0\n");
       },
       End::finished, "all done", "Warning p_initial > pmax"},
      {"input_huge_width", false,
       [](Sandbox& s) {
         // A value this large ends in a run-time error, whereas 100000.0 in the same field, in the
         // mesh case further down, is met by a message and a stop.
         put(s, "input_voxa",
             "spectrum 2  1e300  0.0  XASR  exp.dat\nmodel  1.0  t.inp\n"
             "variable W1   1.5  0.5  0.1  3.0  4.0\nconstant E1   705.0\nconstant H1   1.0\n");
       },
       End::runtime_error, nullptr, nullptr},
      {"input_crlf", false, [](Sandbox& s) { put(s, "input_voxa", crlf(kFit)); }, End::finished,
       "all done", "converged function value"},
      {"input_directory", false, [](Sandbox& s) { dir(s, "input_voxa"); }, End::runtime_error,
       nullptr, nullptr},
      {"input_unreadable", false, [](Sandbox& s) { unreadable(s / "input_voxa"); },
       End::runtime_error, nullptr, nullptr, true},

      // ---- the measured spectrum
      {"measured_empty", false, [](Sandbox& s) { put(s, "exp.dat", ""); }, End::runtime_error,
       nullptr, nullptr},
      {"measured_junk", false, [](Sandbox& s) { put(s, "exp.dat", junk(3000, 3)); }, End::stop,
       "read ERROR", "ck_line1 "},
      {"measured_long_lines", false,
       [](Sandbox& s) {
         // A word of 10000 letters stands between the two numbers, so the second column is not a
         // number. The next case has the same distance in blanks only, and both must give the same
         // message.
         std::string t;
         for (int k = 0; k < 41; ++k)
           t += std::to_string(695.0 + 0.5 * k) + " " + k10000 + " 1.0\n";
         put(s, "exp.dat", t);
       },
       End::stop, "Error", "Error: reading  2 data columns"},
      {"measured_long_blank_gap", false,
       [](Sandbox& s) {
         // Here both columns are valid numbers; it is only the distance between them, 10000
         // blanks, that keeps the second from being read.
         std::string t;
         for (int k = 0; k < 41; ++k)
           t += std::to_string(695.0 + 0.5 * k) + std::string(10000, ' ') + "1.0\n";
         put(s, "exp.dat", t);
       },
       End::stop, "Error", "Error: reading  2 data columns"},
      {"measured_missing_column", false,
       [](Sandbox& s) { put(s, "exp.dat", "695.0\n695.5\n696.0\n"); }, End::stop, "Error",
       "Error: reading  2 data columns"},
      {"measured_one_point", false, [](Sandbox& s) { put(s, "exp.dat", "695.0 1.0\n"); },
       End::silent_stop, nullptr, " Error init_spectr           1 exp.dat"},
      {"measured_nan_energy", false,
       [](Sandbox& s) { put(s, "exp.dat", "695.0 1\nNaN 1\n696.0 1\n"); }, End::silent_stop,
       nullptr, "Error, non-equidistant mesh"},
      // a sum of squares that is not a number, or overflows, would make every
      // misfit NaN and the minimiser run to its iteration limit
      {"measured_nan_intensity", false,
       [](Sandbox& s) { put(s, "exp.dat", "695.0 1\n695.5 NaN\n696.0 1\n"); }, End::silent_stop,
       nullptr, "Error RMS not finite for this exp spectrum"},
      {"measured_huge", false,
       [](Sandbox& s) { put(s, "exp.dat", "695.0 1e308\n695.5 1e308\n696.0 -1e308\n"); },
       End::silent_stop, nullptr, "Error RMS not finite for this exp spectrum"},
      // the model learns its mesh size from a field of seven digits
      {"measured_model_mesh_too_large", false,
       [](Sandbox& s) { put(s, "input_voxa", std::string(kFit).replace(12, 3, "100000.0")); },
       End::stop, "Error", "Error model mesh of 2000043 points, more than 999999, for exp.dat"},
      // and its energies from a field of nine columns with three decimals
      {"measured_energies_beyond_the_model_input", false,
       [](Sandbox& s) { put(s, "exp.dat", "99990.0 1\n99995.0 2\n100000.0 1\n"); }, End::stop,
       "Error", "Error model mesh energy out of range for exp.dat"},
      {"measured_energies_below_the_model_input", false,
       [](Sandbox& s) { put(s, "exp.dat", "-10000.0 1\n-9995.0 2\n-9990.0 1\n"); }, End::stop,
       "Error", "Error model mesh energy out of range for exp.dat"},
      {"measured_zero", false, [](Sandbox& s) { put(s, "exp.dat", "695.0 0\n695.5 0\n696.0 0\n"); },
       End::silent_stop, nullptr, "Error RMS=0 for this exp spectrum"},
      {"measured_crlf", false, [](Sandbox& s) { put(s, "exp.dat", measured("\r\n")); },
       End::finished, "all done", "converged function value"},
      {"measured_directory", false, [](Sandbox& s) { dir(s, "exp.dat"); }, End::stop, "Error-file",
       "Error missing file exp.dat"},
      {"measured_unreadable", false, [](Sandbox& s) { unreadable(s / "exp.dat"); }, End::stop,
       "Error-file", "Error missing file exp.dat", true},

      // ---- the model template
      // the model program computes an empty spectrum from an input without features
      {"template_empty", false, [](Sandbox& s) { put(s, "t.inp", ""); }, End::silent_stop, nullptr,
       "Error RMS=0 for this spectrum "},
      {"template_junk", false,
       [](Sandbox& s) { put(s, "t.inp", std::string("$") + junk(3000, 4)); }, End::stop, "error",
       "Error varsymbol not found: "},
      {"template_long_lines", false,
       [](Sandbox& s) { put(s, "t.inp", "#" + k10000 + "\npeak $E1  $H1  $W1  " + k10000 + "\n"); },
       End::finished, "all done", "converged function value"},
      {"template_line_too_long_after_substitution", false,
       [](Sandbox& s) {
         // Fifteen copies of five characters make a template line of 75, which is not long in
         // itself. It becomes too long when each "$E1" is replaced by its value.
         std::string l;
         for (int k = 0; k < 15; ++k) l += "$E1  ";
         put(s, "t.inp", l + "\n");
       },
       End::runtime_error, nullptr, nullptr},
      {"template_missing_field", false, [](Sandbox& s) { put(s, "t.inp", "peak $E1  $H1 \n"); },
       End::stop, "Error", kNoResult},
      {"template_undefined_symbol", false,
       [](Sandbox& s) { put(s, "t.inp", "peak $E1  $H1  $W1 $ZZZZ\n"); }, End::stop, "error",
       "Error varsymbol not found: "},
      {"template_huge_constant", true,
       [](Sandbox& s) {
         // Both files have to change together: without the added constant, "$HUGE" would be an
         // undefined symbol and the case would end in that message instead.
         put(s, "input_voxa", std::string(kConstantFit) + "constant HUGE 1e300\n");
         put(s, "t.inp", "peak $E1  $H1  $W1 \nscale $HUGE\n");
       },
       End::stop, "Error", kNoResult},
      {"template_crlf", false, [](Sandbox& s) { put(s, "t.inp", crlf(kTemplate)); }, End::finished,
       "all done", "converged function value"},
      {"template_directory", false, [](Sandbox& s) { dir(s, "t.inp"); }, End::stop, "Error-file",
       "Error missing model file t.inp"},
      {"template_unreadable", false, [](Sandbox& s) { unreadable(s / "t.inp"); }, End::stop,
       "Error-file", "Error missing model file t.inp", true},

      // ---- the model result "mspect", through a fake model program
      {"result_empty", false, [](Sandbox& s) { fake_model(s, ""); }, End::stop, "Error",
       kBadResult},
      {"result_junk", false, [](Sandbox& s) { fake_model(s, junk(3000, 5)); }, End::stop, "Error",
       kBadResult},
      {"result_long_lines", false,
       [](Sandbox& s) {
         // The rows are those of a good result with 10000 blanks after the last column, so the run
         // must read them as if the blanks were not there.
         std::string t;
         for (const std::string& l : voxa_test::lines_of(model_result(41)))
           t += l + std::string(10000, ' ') + "\n";
         fake_model(s, t);
       },
       End::finished, "all done", "converged function value"},
      {"result_short", false, [](Sandbox& s) { fake_model(s, model_result(40)); }, End::stop,
       "Error", kBadResult},
      {"result_missing_column", true,
       [](Sandbox& s) {
         // Offset 22 is where the four-letter kind starts in "spectrum 2  0.0  0.0  XASR
         // exp.dat". The replacement is four characters long too, so the file name stays where it
         // was.
         put(s, "input_voxa", std::string(kConstantFit).replace(22, 4, "XASS"));
         fake_model(s, "695 1 2\n695.5 1 2\n");
       },
       End::stop, "Error", kBadResult},
      {"result_pair_unreadable", true,
       [](Sandbox& s) {
         // This kind fails with a message of its own, spelled with a capital M, which is why
         // kBadResult does not serve here and why the test lists both spellings.
         put(s, "input_voxa", std::string(kConstantFit).replace(22, 4, "XD12"));
         fake_model(s, "695 x y z\n");
       },
       End::stop, "Error", "Error reading Model result spectrum"},
      {"result_xld_zero", true,
       [](Sandbox& s) {
         // The blank after XLD fills the name up to the four characters it replaces. All 41 rows
         // are present and readable, so the stop comes from normalising zeros and not from
         // reading.
         put(s, "input_voxa", std::string(kConstantFit).replace(22, 4, "XLD "));
         std::string t;
         for (int k = 0; k < 41; ++k) t += "695 0 0 0\n";
         fake_model(s, t);
       },
       End::stop, "Error XLD", "Error normalizing for XLD"},
      {"result_nan", false,
       [](Sandbox& s) {
         // Only the first row is exchanged: the substring starts at the first newline and keeps
         // the other 40 rows. The row count stays 41, so the case cannot end in the message for a
         // short result.
         std::string t = model_result(41);
         fake_model(s, "695 NaN 1 1 1 1" + t.substr(t.find('\n')));
       },
       End::silent_stop, nullptr, "Error RMS not finite for this spectrum"},
      // one NaN result later in the fit stops it as well
      {"result_nan_later", false,
       [](Sandbox& s) {
         std::string t = model_result(41);
         // The same spoiled result, but held back for the first three runs of the model, so the
         // NaN arrives when the fit is already under way.
         fake_model(s, "695 NaN 1 1 1 1" + t.substr(t.find('\n')), 3);
       },
       End::silent_stop, nullptr, "Error RMS not finite for this spectrum"},
      {"result_huge", true,
       [](Sandbox& s) {
         // Each value is a finite double, but its square would be about 1e616, far above the
         // largest double of about 1.8e308, so the sum of squares overflows.
         std::string t;
         for (int k = 0; k < 41; ++k) t += "695 1e308 1 1 1 1\n";
         fake_model(s, t);
       },
       End::silent_stop, nullptr, "Error RMS not finite for this spectrum"},
      {"result_zero", true,
       [](Sandbox& s) {
         // Full length and readable, so the only thing wrong is a sum of squares of zero.
         std::string t;
         for (int k = 0; k < 41; ++k) t += "695 0 0 0 0 0\n";
         fake_model(s, t);
       },
       End::silent_stop, nullptr, "Error RMS=0 for this spectrum "},
      {"result_crlf", false, [](Sandbox& s) { fake_model(s, model_result(41, "\r\n")); },
       End::finished, "all done", "converged function value"},
      {"result_none", false, [](Sandbox& s) { fake_model_script(s, "exit 0\n"); }, End::stop,
       "Error", kNoResult},
      // a model program that leaves no result, in a folder where an earlier
      // run left one: that result is never read in its place
      {"result_none_over_an_earlier_one", false,
       [](Sandbox& s) {
         // The planted file is a good result of full length: a run that read it would not stop
         // here with kNoResult, so the case tells the two apart. Status 127 is what a shell gives
         // for a command it cannot find.
         put(s, "mspect", model_result(41));
         fake_model_script(s, "exit 127\n");
       },
       End::stop, "Error", kNoResult},
      {"result_none_after_good_runs", false,
       [](Sandbox& s) {
         fake_model_script(
             s, std::string(
                    "n=$(cat .model_runs 2>/dev/null || echo 0); echo $((n + 1)) > .model_runs\n"
                    "[ $n -lt 2 ] && exec '") +
                    VOXA_STANDINS + "/kelvor'\nexit 0\n");
       },
       End::stop, "Error", kNoResult},
      {"result_directory", false, [](Sandbox& s) { fake_model_script(s, "mkdir -p spect_out\n"); },
       End::stop, "Error", kNoResult},
      {"result_copy_is_directory", false,
       [](Sandbox& s) { fake_model(s, model_result(41), 0, "mkdir -p mspect\n"); }, End::stop,
       "Error", kNoResult},
      {"result_unreadable", false,
       [](Sandbox& s) { fake_model(s, model_result(41), 0, "chmod 000 spect_out\n"); }, End::stop,
       "Error", kNoResult, true},

      // ---- the plotter's "graph.ps", through a fake plotting tool
      {"graph_empty", true, [](Sandbox& s) { fake_plotter(s, ""); }, End::finished,
       "all constant case done", kNoSheet},
      {"graph_junk", true, [](Sandbox& s) { fake_plotter(s, junk(3000, 6)); }, End::finished,
       "all constant case done", kNoSheet},
      {"graph_long_lines", true, [](Sandbox& s) { fake_plotter(s, graph("\n", 10000)); },
       End::finished, "all constant case done", "mv gtmp.ps graph.ps ; gv graph.ps &"},
      {"graph_no_body_end", true,
       [](Sandbox& s) {
         // The 13 characters are the 12 of "closepath st" and its newline, so the line disappears
         // without leaving an empty one. The other landmarks stay.
         std::string g = graph();
         g.erase(g.find("closepath st"), 13);
         fake_plotter(s, g);
       },
       End::finished, "all constant case done", kNoSheet},
      {"graph_crlf", true, [](Sandbox& s) { fake_plotter(s, graph("\r\n")); }, End::finished,
       "all constant case done", "mv gtmp.ps graph.ps ; gv graph.ps &"},
      {"graph_none", true,
       [](Sandbox& s) { voxa_test::script(s.bin() / "plt_kelvor", "exit 0\n"); }, End::finished,
       "all constant case done", kNoSheet},
      {"graph_directory", true,
       [](Sandbox& s) {
         // The tool must be one that writes nothing, so that the directory is still what the
         // program finds under the name graph.ps.
         dir(s, "graph.ps");
         voxa_test::script(s.bin() / "plt_kelvor", "exit 0\n");
       },
       End::finished, "all constant case done", kNoSheet},
      {"graph_unreadable", true,
       [](Sandbox& s) {
         voxa_test::script(s.bin() / "plt_kelvor",
                           "'" VOXA_STANDINS "/plt_kelvor' \"$@\"; chmod 000 graph.ps\n");
       },
       End::finished, "all constant case done", kNoSheet, true},

      // ---- the best-result log cannot be written
      {"log_directory", false, [](Sandbox& s) { dir(s, "inp_lo"); }, End::runtime_error, nullptr,
       nullptr},
  };
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failure would show the parameter as raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class BadInput : public ::testing::TestWithParam<Case> {};

// Shows the last 1500 characters of standard output, where the reason for the end is to be
// expected: of 2000 characters it starts at 500. The comparison is needed because the size is
// unsigned; for 1000 characters the bare subtraction would wrap round and substr would throw.
std::string describe(const Outcome& o) {
  return "exit " + std::to_string(o.exit_status) + ", signal " + std::to_string(o.signal) +
         (o.timed_out ? ", timed out" : "") + "\n--- stdout (tail):\n" +
         o.out.substr(o.out.size() > 1500 ? o.out.size() - 1500 : 0) + "\n--- stderr:\n" + o.err;
}

bool has_line_starting(const std::string& text, const std::string& start) {
  for (const std::string& l : voxa_test::lines_of(text)) {
    // With a start position of 0, rfind compares at the beginning of the line only and does not
    // search the rest, so a message in the middle of a line does not count.
    if (l.rfind(start, 0) == 0) return true;
  }
  return false;
}

TEST_P(BadInput, EndsWithItsMessageNeverACrash) {
  const Case& c = GetParam();
  // Checked before the sandbox is made. As root the file would be read normally and the expected
  // error would not come.
  if (c.needs_no_root && ::geteuid() == 0) GTEST_SKIP() << "root reads unreadable files";
  Sandbox s(std::string("bad_") + c.name);
  // The complete good set is written first and spoiled last; the other way round, these writes
  // would undo the damage or fail on a directory.
  voxa_test::spit(s / "input_voxa", c.constant ? kConstantFit : kFit);
  voxa_test::spit(s / "exp.dat", measured());
  voxa_test::spit(s / "t.inp", kTemplate);
  c.spoil(s);

  const Outcome o = s.run();
  // A run that was cut off or killed has no exit status worth comparing, so these two checks end
  // the test at once and the later ones can rely on a normal exit.
  ASSERT_FALSE(o.timed_out) << describe(o);
  ASSERT_EQ(o.signal, 0) << describe(o);
  const std::vector<std::string> own = own_error_lines(o.err);
  switch (c.end) {
    case End::finished:
    case End::stop:
      EXPECT_EQ(o.exit_status, c.end == End::finished ? 0 : 1) << describe(o);
      // Compares the whole list, so a second error line fails the case just as a missing or
      // different one does.
      EXPECT_EQ(own, std::vector<std::string>{std::string("STOP ") + c.stop_text}) << describe(o);
      break;
    case End::silent_stop:
      EXPECT_EQ(o.exit_status, 1) << describe(o);
      EXPECT_TRUE(own.empty()) << describe(o);
      break;
    case End::runtime_error:
      EXPECT_EQ(o.exit_status, 2) << describe(o);
      // An ASSERT and not an EXPECT, because the next line reads the first element.
      ASSERT_EQ(own.size(), 1u) << describe(o);
      EXPECT_EQ(own[0].rfind("voxa: run-time error: ", 0), 0u) << describe(o);
      break;
  }
  if (c.line) {
    EXPECT_TRUE(has_line_starting(o.out, c.line)) << c.line << "\n" << describe(o);
  }
  // A stop on the model result takes the result files with it ("mspect"
  // keeps the copy that was read): the next run has none to refuse.
  const bool on_the_result =
      c.line != nullptr && c.end != End::finished &&
      (std::string(c.line).starts_with("Error opening model result spectrum") ||
       std::string(c.line).starts_with("Error reading model result spectrum") ||
       std::string(c.line).starts_with("Error reading Model result spectrum") ||
       std::string(c.line).starts_with("Error normalizing for XLD") ||
       std::string(c.line).starts_with("Error RMS=0 for this spectrum") ||
       std::string(c.line).starts_with("Error RMS not finite for this spectrum"));
  // Entries whose names begin with "spect", such as spect_out, must be gone. "mspect" does not
  // begin that way and may stay. Directories are let through because the result_directory case has
  // its fake model create spect_out as one.
  if (on_the_result) {
    for (const auto& e : fs::directory_iterator(s.work())) {
      const std::string name = e.path().filename().string();
      EXPECT_FALSE(name.starts_with("spect") && !e.is_directory()) << name << " left behind";
    }
  }
}

// The case name becomes part of the test name, where GoogleTest takes only letters, digits and
// underscores and no duplicates. It also names the sandbox.
INSTANTIATE_TEST_SUITE_P(Files, BadInput, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           return std::string(i.param.name);
                         });

// A complete best-result log: the heading line, one line per entry of the
// combined list, the empty line, the two-line value table and the two-line
// symbol table.
void expect_complete_log(const std::string& log, std::size_t entries) {
  const std::vector<std::string> l = voxa_test::lines_of(log);
  // The 6 are the heading, the empty line and two tables of two lines each; three entries thus
  // make 9 lines. The ASSERT keeps the element accesses below from running on an empty log, but it
  // leaves only this helper, and the calling test goes on.
  ASSERT_EQ(l.size(), entries + 6) << log;
  EXPECT_EQ(l[0].rfind("# yfun = ", 0), 0u) << log;
  // A last line cut off before its newline would still be counted as a line, so the end of the
  // text is checked separately.
  EXPECT_EQ(log.back(), '\n');
}

// The model program fails after the reference evaluation has written the log:
// the run stops, and the log of the best point is still there, whole.
TEST(BestResult, SurvivesAFailureLaterInTheFit) {
  // The values put the failure at the second, third and fourth run of the model. The first must be
  // good in every round, since there would otherwise be no log to keep.
  for (int good_runs : {1, 2, 3}) {
    Sandbox s("keep_log_" + std::to_string(good_runs));
    voxa_test::spit(s / "input_voxa", kFit);
    voxa_test::spit(s / "exp.dat", measured());
    voxa_test::spit(s / "t.inp", kTemplate);
    fake_model(s, junk(500, 7), good_runs);
    const Outcome o = s.run();
    ASSERT_FALSE(o.timed_out);
    EXPECT_EQ(o.exit_status, 1) << describe(o);
    EXPECT_EQ(own_error_lines(o.err), std::vector<std::string>{"STOP Error"}) << describe(o);
    // The three entries are the one free variable and the two constants of the fit.
    expect_complete_log(voxa_test::slurp(s / "inp_lo"), 3);
    // A temporary file left beside the log would mean that a write of it was begun and not brought
    // to its end.
    EXPECT_FALSE(fs::exists(s / ".inp_lo.tmp"));
  }
}

}  // namespace
