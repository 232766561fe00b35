// The evaluation cycle of one spectrum: the exact command lines in their
// order, the archives, the reuse lookup, the console lines; and the
// objective function over several spectra. A fake model program writes a
// known result: 3 and 4 on a step of 0.25, of size 2.5.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>

#include "optimise/afun.hpp"
#include "spectra/eval_spectr.hpp"
#include "support/command_log.hpp"
#include "support/fit_tables.hpp"
#include "support/workdir.hpp"

namespace {

using namespace voxa_test;
using voxa::Spectr;
using voxa::Vec;

// These commands are compared character by character, so the double blanks in some of them count.
// They carry no template name and are not padded, unlike those made with cmd().
const char* const kRm = "rm spect* > /dev/null 2>&1";
const char* const kEcho1 = "echo GSanalyze >> INPUT";
const char* const kEcho2 = "echo \"QNprint 21\" >> INPUT";
const char* const kKelvor = "kelvor  > log_kelvor";
const char* const kCopy = "cp spect*  mspect";
const std::string kHeader =
    "        rms-fit rms-exp  rms-th  th-fac   bg(0)   bg(e) instr-br gap-bgr  scale_m\n";
const std::string kSummary =
    "        rms-fit rms-exp  rms-th  th-fac   bg(0)   bg(e) instr-br gap-bgr  scale_m\n"
    "opt_fun  0.0000  1.0000  1.0000  1.0000   0.0000  0.0000  0.0000  0.0000  1.0000\n";

std::string cmd(const std::string& s) { return pad(s, 120); }
// The size of the fake result is the root of (3*3 + 4*4) * 0.25 = 6.25, which is 2.5. The
// multiplier is its inverse, 0.4.
std::string rms_line(const std::string& tmpl) {
  return "  RMS  2.5000E+00  multiplier  4.0000E-01  " + pad(tmpl, 80) + "\n";
}

class EvalCycle : public WorkDir {
 protected:
  void SetUp() override {
    WorkDir::SetUp();
    // The fake model keeps a copy of the INPUT it was given. Tests read what it was told from
    // INPUT.seen, and the absence of that file shows that the model did not run. Its echo ends up
    // in log_kelvor through the redirection in the command.
    script(bin() / "kelvor",
           "cp INPUT INPUT.seen\n"
           "printf '700 3 1 1 1 1\\n700.25 4 1 1 1 1\\n' > spect_out\n"
           "echo fake kelvor\n");
    path_first({bin(), VOXA_STANDINS});
    set_tables({}, {});
    fit_.emplace(voxa::RunSettings{});  // a fresh run
    // earlier spectra on the same model mesh, whose archives may be reused
    voxa::sd.nspec = 100;
    // The number of spectra leaves room for the highest spectrum number used below, 95. They have
    // the same mesh as the spectrum under test, so whether an archive is reused depends on the
    // files alone, unless a test changes a mesh.
    voxa::sd.spect = Vec<Spectr>(100, spectrum({}));
  }
  // Two measured points equal to the fake model's result at unit size.
  static Spectr spectrum(std::vector<std::string> tmpls) {
    Spectr s;
    s.nt = s.ntot = 2;
    s.mlo = 1;
    s.mhi = 2;
    s.e1 = s.emin = 700.0;
    s.de = 0.25;
    s.e2 = s.emax = 700.25;
    s.nmod = int(tmpls.size());
    s.fitpar = Vec<double>(4);
    s.yexp = Vec<double>(2);
    // These are 1.2 and 1.6. The product with 1 / 2.5 can round differently from 3 / 2.5, and
    // several tests want a misfit of exactly 0.0, so the form matters.
    s.yexp(1) = 3 * (1 / 2.5);
    s.yexp(2) = 4 * (1 / 2.5);
    s.ymod = voxa::Mat<double>(1, 2, s.nmod, 0.0);
    s.tmpl = Vec<std::string>(s.nmod);
    for (int i = 1; i <= s.nmod; ++i) {
      s.tmpl(i) = pad(tmpls[std::size_t(i - 1)], 80);
      // The table holds the padded name, the disk the plain one. A file that is already there is
      // kept, so several spectra can share a template.
      if (!fs::exists(tmpls[std::size_t(i - 1)])) spit(tmpls[std::size_t(i - 1)], "peak 1 1 1\n");
    }
    s.wgt = voxa::Mat<double>(3, s.nmod, 1.0);
    s.inorm = Vec<std::int32_t>(s.nmod, 1);
    return s;
  }
  // Runs the cycle; returns the misfit, fills the commands and console.
  double run(Spectr& s, int iprint, int ispec) {
    CommandLog log;
    Console con;
    // A start value that no test expects, so a misfit that was never set is not taken for a
    // perfect fit.
    double misfit = -1;
    voxa::eval_spectr(*fit_, s, misfit, {}, iprint, ispec);
    console = con.text();
    // Each run replaces the commands and console text of the one before, so a test with several
    // runs sees the latest only.
    commands = log.commands();
    return misfit;
  }
  std::vector<std::string> commands;
  std::string console;
  std::optional<voxa::Run> fit_;
};

// Spectrum 2 with template 1 gives the number 1211. No archive of spectrum 1 exists, so the model
// has to run. The mv must come last: it takes the result away, and the s_ copy needs it before
// that.
TEST_F(EvalCycle, ReferenceEvaluationRunsTheModel) {
  Spectr s = spectrum({"tm.inp"});
  EXPECT_EQ(run(s, 1, 2), 0.0);
  EXPECT_EQ(commands, (std::vector<std::string>{
                          kRm, kEcho1, kEcho2, kKelvor, kCopy, cmd("cat tm.inp"),
                          cmd("cp log_kelvor u_1211tm.inp"), cmd("cp spect* s_1211tm.inp"),
                          cmd("mv spect* t_1211tm.inp")}));
  EXPECT_EQ(console, "\n" + cmd("cat tm.inp") + "\npeak 1 1 1\n" + rms_line("tm.inp") +
                         cmd("cp log_kelvor u_1211tm.inp") + "\n" + cmd("cp spect* s_1211tm.inp") +
                         "\n" + kSummary);
  auto input = lines_of(slurp("INPUT.seen"));
  // Five lines come from the program itself, and the two echo commands append the others.
  ASSERT_EQ(input.size(), 7u);
  EXPECT_EQ(input[5], "GSanalyze");
  EXPECT_EQ(input[6], "QNprint 21");
  EXPECT_EQ(slurp("t_1211tm.inp"), "700 3 1 1 1 1\n700.25 4 1 1 1 1\n");
  EXPECT_EQ(slurp("s_1211tm.inp"), slurp("t_1211tm.inp"));
  EXPECT_EQ(slurp("u_1211tm.inp"), "fake kelvor\n");
  EXPECT_FALSE(fs::exists("spect_out"));
  // The stored model spectrum is already scaled to unit size: 3 * 0.4 and 4 * 0.4.
  EXPECT_DOUBLE_EQ(s.ymod(1, 1), 1.2);
  EXPECT_DOUBLE_EQ(s.ymod(2, 1), 1.6);
}

TEST_F(EvalCycle, ReferenceEvaluationReusesAnEarlierSpectrumsArchive) {
  spit("t_1111tm.inp", "700 3\n700.25 4\n");
  Spectr s = spectrum({"tm.inp"});
  EXPECT_EQ(run(s, 1, 2), 0.0);
  // A reused result is copied straight to mspect, the name that the copy step after a model run
  // also fills. No archive is made under the spectrum's own number.
  EXPECT_EQ(commands, (std::vector<std::string>{kRm, cmd("cp t_1111tm.inp mspect")}));
  EXPECT_EQ(console, "\n" + cmd("cp t_1111tm.inp mspect") + "\n" + rms_line("tm.inp") + kSummary);
  EXPECT_FALSE(fs::exists("INPUT.seen"));
  EXPECT_FALSE(fs::exists("t_1211tm.inp"));
}

TEST_F(EvalCycle, OrdinaryEvaluationIsSilentAndKeepsOnlyTheTArchive) {
  Spectr s = spectrum({"tm.inp"});
  EXPECT_EQ(run(s, 0, 1), 0.0);
  EXPECT_EQ(commands,
            (std::vector<std::string>{kRm, kKelvor, kCopy, cmd("mv spect* t_1111tm.inp")}));
  EXPECT_EQ(console, "");
  // Without the two echo commands, INPUT has only the five lines of the program.
  EXPECT_EQ(lines_of(slurp("INPUT.seen")).size(), 5u);
  EXPECT_TRUE(fs::exists("t_1111tm.inp"));
  EXPECT_FALSE(fs::exists("u_1111tm.inp"));
  EXPECT_FALSE(fs::exists("s_1111tm.inp"));
}

// With iprint 2 the template is not listed with cat, and the copy of a reused archive is run but
// not shown on the console. The summary line ends with one scale for each template, hence two
// values of 1.0000.
TEST_F(EvalCycle, FinalEvaluationCopiesWithoutListingAndReusesQuietly) {
  spit("t_1112b.inp", "700 3\n700.25 4\n");
  Spectr s = spectrum({"a.inp", "b.inp"});
  run(s, 2, 2);
  EXPECT_EQ(commands, (std::vector<std::string>{
                          kRm, kEcho1, kEcho2, kKelvor, kCopy, cmd("cp log_kelvor u_1211a.inp"),
                          cmd("cp spect* s_1211a.inp"), cmd("mv spect* t_1211a.inp"), kRm,
                          cmd("cp t_1112b.inp mspect")}));
  // Both templates give the measured spectrum: the factor is 1/2.
  EXPECT_EQ(console, rms_line("a.inp") + cmd("cp log_kelvor u_1211a.inp") + "\n" +
                         cmd("cp spect* s_1211a.inp") + "\n" + rms_line("b.inp") + kHeader +
                         "opt_fun  0.0000  1.0000  1.0000  0.5000   0.0000  0.0000  0.0000  0.0000"
                         "  1.0000  1.0000\n");
}

TEST_F(EvalCycle, LowestEarlierSpectrumWithTheSameTemplateNumberWins) {
  Spectr s = spectrum({"other", "abc"});
  spit("t_1111abc", "1 9\n2 9\n");  // abc as template 1: not this template
  spit("t_1212abc", "700 3\n700.25 4\n");
  run(s, 0, 3);
  // Four commands for the first template, which has no archive and runs the model, and two for the
  // second, which is reused.
  ASSERT_EQ(commands.size(), 6u);
  EXPECT_EQ(commands[3], cmd("mv spect* t_1311other"));
  EXPECT_EQ(commands[4], kRm);
  EXPECT_EQ(commands[5], cmd("cp t_1212abc mspect"));

  // Now spectra 1 and 2 both have an archive of template 2, and the one with the lower number is
  // taken.
  spit("t_1112abc", "700 3\n700.25 4\n");
  run(s, 0, 3);
  EXPECT_EQ(commands.back(), cmd("cp t_1112abc mspect"));

  // The first spectrum never looks.
  run(s, 0, 1);
  // The archive t_1112abc exists already, yet the model runs and its result replaces the file.
  EXPECT_EQ(commands.back(), cmd("mv spect* t_1112abc"));
}

TEST_F(EvalCycle, ArchiveOfAnotherModelMeshIsNotReused) {
  // spectrum 1 was computed on a wider mesh: its 3-line result does not fit
  // the 2 points of this spectrum, spectrum 2's archive does
  voxa::sd.spect(1).ntot = 3;
  voxa::sd.spect(1).emax = 700.5;
  spit("t_1111tm.inp", "700 9\n700.25 9\n700.5 9\n");
  spit("t_1211tm.inp", "700 3\n700.25 4\n");
  Spectr s = spectrum({"tm.inp"});
  EXPECT_EQ(run(s, 0, 3), 0.0);
  EXPECT_EQ(commands, (std::vector<std::string>{kRm, cmd("cp t_1211tm.inp mspect")}));

  // Only the lower end of the mesh changes and the number of points stays 2, so equal counts are
  // not enough for reuse.
  voxa::sd.spect(2).emin = 699.75;  // neither earlier mesh fits: the model runs
  run(s, 0, 3);
  EXPECT_EQ(commands,
            (std::vector<std::string>{kRm, kKelvor, kCopy, cmd("mv spect* t_1311tm.inp")}));
}

TEST_F(EvalCycle, ArchiveNumbersFromHundredOnTakeTheDigitsTheyNeed) {
  Spectr s = spectrum({"abc"});
  run(s, 2, 95);
  // 95 + 10 = 105 and 1 + 10 = 11 make 10511. The positions hold for iprint 2, where no cat stands
  // before the copies.
  EXPECT_EQ(commands[5], cmd("cp log_kelvor u_10511abc"));
  EXPECT_EQ(commands[7], cmd("mv spect* t_10511abc"));
  EXPECT_TRUE(fs::exists("t_10511abc"));
}

TEST_F(EvalCycle, TemplateNamesAreQuotedForTheShellWhenNeeded) {
  // Left unquoted, this name would make the shell run touch, and the file pwned would appear.
  const std::string evil = "$(touch pwned)";
  Spectr s = spectrum({"a b", "x'y", evil, "ok_@%+=:,.-"});
  run(s, 1, 2);
  // clang-format off
  const std::vector<std::string> want = {
      kRm, kEcho1, kEcho2, kKelvor, kCopy, cmd("cat 'a b'"),
      cmd("cp log_kelvor 'u_1211a b'"), cmd("cp spect* 's_1211a b'"), cmd("mv spect* 't_1211a b'"),
      kRm, kEcho1, kEcho2, kKelvor, kCopy, cmd("cat 'x'\\''y'"),
      cmd("cp log_kelvor 'u_1212x'\\''y'"), cmd("cp spect* 's_1212x'\\''y'"),
      cmd("mv spect* 't_1212x'\\''y'"),
      kRm, kEcho1, kEcho2, kKelvor, kCopy, cmd("cat '" + evil + "'"),
      cmd("cp log_kelvor 'u_1213" + evil + "'"), cmd("cp spect* 's_1213" + evil + "'"),
      cmd("mv spect* 't_1213" + evil + "'"),
      kRm, kEcho1, kEcho2, kKelvor, kCopy, cmd("cat ok_@%+=:,.-"),
      cmd("cp log_kelvor u_1214ok_@%+=:,.-"), cmd("cp spect* s_1214ok_@%+=:,.-"),
      cmd("mv spect* t_1214ok_@%+=:,.-")};
  // clang-format on
  EXPECT_EQ(commands, want);
  // The console shows the commands as run.
  EXPECT_NE(console.find("\n" + cmd("cp log_kelvor 'u_1212x'\\''y'") + "\n"), std::string::npos);
  // The quotes belong to the command line only: the files carry the plain template names.
  EXPECT_TRUE(fs::exists("t_1211a b"));
  EXPECT_TRUE(fs::exists("u_1212x'y"));
  EXPECT_TRUE(fs::exists("s_1213" + evil));
  EXPECT_FALSE(fs::exists("pwned"));

  // A later spectrum reuses them through quoted copies.
  run(s, 1, 3);
  // Each reused template takes two commands, the rm and then the copy, so the copies stand at the
  // odd positions.
  EXPECT_EQ(commands[1], cmd("cp 't_1211a b' mspect"));
  EXPECT_EQ(commands[3], cmd("cp 't_1212x'\\''y' mspect"));
  EXPECT_EQ(commands[5], cmd("cp 't_1213" + evil + "' mspect"));
  EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(EvalCycle, NoTemplatesRunNoCommand) {
  Spectr s = spectrum({});
  const double misfit = run(s, 1, 2);
  // Even the rm belongs to the work on a single template, so without templates nothing is run.
  EXPECT_TRUE(commands.empty());
  EXPECT_TRUE(std::isnan(misfit));  // nothing to scale: the factor is 0/0
}

TEST_F(EvalCycle, ObjectiveKeepsEachFittedSpectrumRightAfterItsEvaluation) {
  // The tables are global and SetUp filled them with 100 spectra; the objective goes over all of
  // them, so they are replaced by three.
  voxa::sd = voxa::SpectrData{};
  voxa::sd.nspec = 3;
  voxa::sd.spect = Vec<Spectr>(3);
  for (int i = 1; i <= 3; ++i) voxa::sd.spect(i) = spectrum({"tm.inp"});
  // The different data give spectrum 3 its own plot file. A copy made too late would leave p102
  // and p103 alike.
  voxa::sd.spect(3).yexp(2) = 0;  // spectrum 3 fits worse
  spit("input_voxa", "");         // read by the plot sheet
  CommandLog log;
  double value = 0;
  {
    Console con;
    voxa::afun(*fit_, value, {}, 2);
    // The console text is read and dropped, as this test looks at the commands, the value and the
    // files.
    con.text();
  }
  // clang-format off
  const std::vector<std::string> want = {
      kRm, kEcho1, kEcho2, kKelvor, kCopy, cmd("cp log_kelvor u_1111tm.inp"),
      cmd("cp spect* s_1111tm.inp"), cmd("mv spect* t_1111tm.inp"), pad("cp pspect p101", 80),
      kRm, cmd("cp t_1111tm.inp mspect"), pad("cp pspect p102", 80),
      kRm, cmd("cp t_1111tm.inp mspect"), pad("cp pspect p103", 80),
      pad("mv gtmp.ps graph.ps ; gv graph.ps &", 80)};
  // clang-format on
  EXPECT_EQ(log.commands(), want);
  EXPECT_GT(value, 0.0);
  EXPECT_EQ(slurp("p101"), slurp("p102"));
  EXPECT_NE(slurp("p102"), slurp("p103"));
  // Each evaluation writes pspect anew, so at the end it still holds the last spectrum's plot.
  EXPECT_EQ(slurp("p103"), slurp("pspect"));
  voxa::sd = voxa::SpectrData{};
}

}  // namespace
