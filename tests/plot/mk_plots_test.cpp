// The summary sheet with a scripted plotting tool: the exact text of the
// sheet for zero, one, three and nine spectrum entries, the commands run, and
// a plot file that is missing or ends early.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/format.hpp"
#include "plot/mk_plots.hpp"
#include "support/workdir.hpp"

namespace voxa {
namespace {

using voxa_test::script;
using voxa_test::slurp;
using voxa_test::spit;
namespace fs = std::filesystem;

std::string pad(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}
std::string line80(const std::string& s) { return pad(s, 80) + "\n"; }

// A plot file with every landmark: header, bounding box, a prolog ending with
// " gs", two lines, a body (with a line that merely resembles the end), the
// end of the body, and a trailer with a line longer than 22 characters and a
// line longer than 80.
const std::string kLong(90, 'x');
// clang-format off
const std::string kGraph =
    "%!PS-Adobe-3.0 EPSF-3.0\n"
    "%%Creator: scripted\n"
    "%%BoundingBox: 0 0 100 100\n"
    "/gs { gsave } def /gr { grestore } def\n"
    " gs\n"
    "first line after\n"
    "second line after\n"
    "body " + kLong + "\n"
    "closepath fill\n"
    " closepath st\n"
    "closepath st gr\n"
    "trailer line longer than 22\n"
    "showpage\n";
// clang-format on

// What one panel adds after its position lines: two lines, label, body.
std::string panel_body(const std::string& label) {
  return line80("first line after") + line80("second line after") + "245 300 m gs 0 0 1 sc (" +
         label + ") show gr\n" + line80("body " + kLong) + line80("closepath fill") +
         line80(" closepath st") + line80("closepath st gr");
}
std::string prolog() {
  return line80("%%Creator: scripted") + line80("/gs { gsave } def /gr { grestore } def") +
         line80(" gs");
}
const std::string kTrailer = "trailer line longer th\nshowpage              \n";
const std::string kSeparator = " \n% next spectrum\n";
const std::string kFinal = line80("mv gtmp.ps graph.ps ; gv graph.ps &");

std::string label(int ncol, const std::string& type, const std::string& file) {
  return std::to_string(ncol) + " " + pad(type, 4) + " " + pad(file, 30);
}

class Sheet : public voxa_test::WorkDir {
 protected:
  void SetUp() override {
    WorkDir::SetUp();
    // bin/ first; the viewer is the stand-in, which outlives the directory
    // when its background start is still under way as a test ends.
    path_first({bin(), VOXA_STANDINS});
    // The plotter logs its argument and copies the graph of the file it is
    // given, if there is one, to graph.ps.
    script(bin() / "plt_kelvor",
           "echo \"$1\" >> plotted\n[ -f \"graph_$1\" ] && cp \"graph_$1\" graph.ps\nexit 0\n");
  }
  // Gives spectrum files p101 .. p(100+n) a graph.
  void graphs(int n, const std::string& text = kGraph) {
    for (int j = 1; j <= n; ++j) spit("graph_p" + std::to_string(100 + j), text);
  }
  std::string run_sheet() {
    ::testing::internal::CaptureStdout();
    mk_plots();
    rec::depose();
    return ::testing::internal::GetCapturedStdout();
  }
  std::vector<std::string> plotted() {
    std::vector<std::string> v;
    std::istringstream in(slurp("plotted"));
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
  }
};

TEST_F(Sheet, OneEntryIsTheGraphWithItsLabelAndNoPositionLines) {
  spit("input_voxa",
       "spectrum 2  0.35  1.0  XMCD  exp_mcd.dat\nmodel  1.0  tmpl_a.inp\nvariable A 1 0 0 2 3\n");
  graphs(1);
  EXPECT_EQ(run_sheet(), kFinal);
  EXPECT_EQ(plotted(), (std::vector<std::string>{"p101"}));
  EXPECT_FALSE(fs::exists("gtmp.ps"));
  EXPECT_EQ(slurp("graph.ps"), "%!PS-Adobe-3.0 EPSF-2.0\n%%BoundingBox:  70   6 500 360\n" +
                                   prolog() + "% new spectrum " + label(2, "XMCD", "exp_mcd.dat") +
                                   "\n" + panel_body(label(2, "XMCD", "exp_mcd.dat")) + kTrailer);
}

TEST_F(Sheet, ThreeEntriesMakeTwoRowsWithSeparatorsAndOneTrailer) {
  spit("input_voxa",
       "spectrum 2  0.35  1.0  XMCD  exp_mcd.dat\nmodel  1.0  tmpl_a.inp\n"
       "Spectrum 9 0 0 NOTE not.dat\n"
       "spectrum 12 0 0 XAS_L3_edge a_file_name_longer_than_thirty_chars.dat\nmodel 1 t\n"
       "spectrum 3 0.1 0 XAS xas.dat\nmodel 1 t\n");
  graphs(3);
  const std::string l1 = label(2, "XMCD", "exp_mcd.dat");
  const std::string l2 = "* XAS_ a_file_name_longer_than_thirty";
  const std::string l3 = label(3, "XAS", "xas.dat");
  EXPECT_EQ(run_sheet(), kFinal);
  EXPECT_EQ(plotted(), (std::vector<std::string>{"p101", "p102", "p103"}));
  EXPECT_EQ(slurp("graph.ps"),
            "%!PS-Adobe-3.0 EPSF-2.0\n%%BoundingBox:  35 42 515  430\n" + prolog() +
                "% new spectrum " + l1 + "\n  0 40 translate gs\n 0.55 0.55 scale gs\n" +
                panel_body(l1) + kSeparator + "% new spectrum " + l2 +
                "\n gr 240 0 translate gs\n 0.55 0.55 scale gs\n" + panel_body(l2) + kSeparator +
                "% new spectrum " + l3 + "\n gr -240 195 translate gs\n 0.55 0.55 scale gs\n" +
                panel_body(l3) + kTrailer);
}

TEST_F(Sheet, NoEntryGivesHeaderAndBoundingBoxAndStillMovesTheSheet) {
  spit("input_voxa", "variable A 1 0 0 2 3\n");
  EXPECT_EQ(run_sheet(), kFinal);
  EXPECT_FALSE(fs::exists("plotted"));
  EXPECT_EQ(slurp("graph.ps"), "%!PS-Adobe-3.0 EPSF-2.0\n%%BoundingBox:  70   6 500 360\n");
}

TEST_F(Sheet, MoreThanEightEntriesShowTheFirstEight) {
  std::string input;
  for (int j = 1; j <= 10; ++j)
    input += "spectrum " + std::to_string(j % 10) + " 0 0 XAS s" + std::to_string(j) + "\n";
  spit("input_voxa", input);
  graphs(10);
  EXPECT_EQ(run_sheet(), "Warning, mk_plots currently only shows first 8 plots\n" + kFinal);
  EXPECT_EQ(plotted().size(), 8u);
  const std::string sheet = slurp("graph.ps");
  EXPECT_EQ(sheet.substr(0, sheet.find('\n', 30) + 1),
            "%!PS-Adobe-3.0 EPSF-2.0\n%%BoundingBox:  35 42 515  820\n");
  // panel 8 is the last: the trailer follows it and nothing comes after
  const std::string tail = "% new spectrum " + label(8, "XAS", "s8") +
                           "\n gr 240 0 translate gs\n" + " 0.55 0.55 scale gs\n" +
                           panel_body(label(8, "XAS", "s8")) + kTrailer;
  ASSERT_GE(sheet.size(), tail.size());
  EXPECT_EQ(sheet.substr(sheet.size() - tail.size()), tail);
  EXPECT_EQ(sheet.find("s9 "), std::string::npos);
}

TEST_F(Sheet, UnreadableEntryFieldsShowAsZeroAndBlanks) {
  spit("input_voxa", "spectrums 2 0 0 XAS a.dat\n");
  graphs(1);
  run_sheet();
  const std::string sheet = slurp("graph.ps");
  EXPECT_NE(sheet.find("% new spectrum " + label(0, "", "") + "\n"), std::string::npos);
  EXPECT_NE(sheet.find("245 300 m gs 0 0 1 sc (" + label(0, "", "") + ") show gr\n"),
            std::string::npos);
}

// A type code or file name with parentheses or backslashes stays one
// PostScript string in the label (a name closing the string could otherwise
// run PostScript of its own when the sheet is viewed); the comment line
// above the panel keeps the name as it is.
TEST_F(Sheet, LabelIsOneStringWhateverTheName) {
  spit("input_voxa", "spectrum 2 0 0 X(D) x)(VICTIM)deletefile(y\\z\nmodel 1 t\n");
  graphs(1);
  run_sheet();
  const std::string sheet = slurp("graph.ps");
  EXPECT_NE(sheet.find("% new spectrum " + label(2, "X(D)", "x)(VICTIM)deletefile(y\\z") + "\n"),
            std::string::npos)
      << sheet;
  EXPECT_NE(sheet.find("245 300 m gs 0 0 1 sc (2 X\\(D\\) x\\)\\(VICTIM\\)deletefile\\(y\\\\z" +
                       std::string(6, ' ') + ") show gr\n"),
            std::string::npos)
      << sheet;
}

TEST_F(Sheet, PrologLinesOneAndThreeAreNeverCopied) {
  // " gs" as line 3: it ends the prolog and is not written.
  spit("input_voxa", "spectrum 1 0 0 XAS a\n");
  graphs(1, "%!PS\n%%Two\n gs third\nL1\nL2\nclosepath st\nend\n");
  run_sheet();
  EXPECT_EQ(slurp("graph.ps"), "%!PS-Adobe-3.0 EPSF-2.0\n%%BoundingBox:  70   6 500 360\n" +
                                   line80("%%Two") + "% new spectrum " + label(1, "XAS", "a") +
                                   "\n" + line80("L1") + line80("L2") + "245 300 m gs 0 0 1 sc (" +
                                   label(1, "XAS", "a") + ") show gr\n" + line80("closepath st") +
                                   pad("end", 22) + "\n");
}

// A plot file that is missing or ends before a landmark: the sheet is not
// made, gtmp.ps is removed, no graph.ps appears, and the run goes on.
TEST_F(Sheet, MissingOrIncompleteGraphSkipsTheSheet) {
  const std::string warning = "Warning, plot sheet not made: graph.ps is missing or incomplete\n";
  const std::vector<std::string> incomplete = {
      "",                                    // empty
      "%!PS\n%%A\n%%B\n",                    // no " gs"
      "%!PS\n%%A\n%%B\n gs\nL1\n",           // one line after " gs"
      "%!PS\n%%A\n%%B\n gs\nL1\nL2\nbody\n"  // no "closepath st"
  };
  spit("input_voxa", "spectrum 1 0 0 XAS a\nspectrum 1 0 0 XAS b\n");
  // no graph at all
  EXPECT_EQ(run_sheet(), warning);
  EXPECT_FALSE(fs::exists("gtmp.ps"));
  EXPECT_FALSE(fs::exists("graph.ps"));
  EXPECT_EQ(plotted(), (std::vector<std::string>{"p101"}));
  for (const std::string& text : incomplete) {
    fs::remove("plotted");
    spit("graph_p101", kGraph);
    spit("graph_p102", text);
    EXPECT_EQ(run_sheet(), warning) << text;
    EXPECT_FALSE(fs::exists("gtmp.ps")) << text;
    EXPECT_EQ(slurp("graph.ps"), text);
  }
}

}  // namespace
}  // namespace voxa
