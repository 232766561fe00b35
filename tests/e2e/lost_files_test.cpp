// Files that a run would delete without a word, and constants that it would
// read wrongly without a word: the run refuses both before it deletes or
// fits anything. An interrupted run leaves nothing that makes the next run
// refuse, and no report of an earlier run stays beside new results.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "e2e/small_fit.hpp"
#include "support/workdir.hpp"

namespace {

namespace fs = std::filesystem;
using voxa_test::Outcome;
using voxa_test::Sandbox;

const std::string kBanner =
    "VOXA_kelvor gn_straight version 231010_XQ ZJ\n\n"
    "utility to fit kelvor parameters to exp spectra\n\n";

void small_fit(const Sandbox& s, const char* description = voxa_test::kFit) {
  voxa_test::spit(s / "input_voxa", description);
  voxa_test::spit(s / "exp.dat", voxa_test::measured());
  voxa_test::spit(s / "t.inp", voxa_test::kTemplate);
}

std::vector<std::string> names_beginning(const fs::path& dir, const std::string& prefix) {
  std::vector<std::string> v;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(prefix, 0) == 0) v.push_back(name);
  }
  return v;
}

TEST(LostFiles, AUserFileUnderADeletedPrefixStopsTheRunBeforeAnythingIsDeleted) {
  const struct {
    std::vector<const char*> files;
    const char* reported;  // the first in byte order
  } cases[] = {
      {{"s_raw_scan12.dat"}, "s_raw_scan12.dat"},
      {{"t_ref.dat"}, "t_ref.dat"},
      {{"u_notes"}, "u_notes"},
      {{"spectrum_notes.txt"}, "spectrum_notes.txt"},
      {{"spect"}, "spect"},
      {{"s_123x"}, "s_123x"},  // three digits are no archive
      // no archive is numbered so: the spectrum and template numbers plus
      // 10 are two digits each from 11 to 99, then the template's name
      {{"t_1000K.dat"}, "t_1000K.dat"},
      {{"u_0001x"}, "u_0001x"},
      {{"s_1299"}, "s_1299"},
      {{"u_x", "t_ref.dat", "spectrum_notes.txt", "s_raw_scan12.dat"}, "s_raw_scan12.dat"},
  };
  for (const auto& c : cases) {
    Sandbox s(std::string("lost_") + c.reported);
    small_fit(s);
    for (const char* name : c.files) voxa_test::spit(s / name, "the user's own\n");
    // beside them, what a run may delete or leaves alone: an archive of an
    // earlier run, a folder, a stale report
    voxa_test::spit(s / "s_1111t.inp", "an archive of an earlier run\n");
    fs::create_directory(s / "s_dir");
    fs::create_directory(s / "spect_folder");
    voxa_test::spit(s / "voxa_report.txt", "an earlier report\n");
    const auto before = voxa_test::snapshot(s.work());

    const Outcome o = s.run(60);
    EXPECT_EQ(o.exit_status, 1) << c.reported;
    EXPECT_EQ(o.out, kBanner + "Error file would be deleted: " + c.reported + "\n") << c.reported;
    EXPECT_EQ(o.err, "STOP Error-file\n") << c.reported;
    EXPECT_EQ(voxa_test::snapshot(s.work()), before) << c.reported;
  }
}

TEST(LostFiles, ArchivesAndFoldersUnderThePrefixesDoNotStopTheRun) {
  Sandbox s("lost_none");
  small_fit(s, voxa_test::kConstantFit);
  voxa_test::spit(s / "s_1111t.inp", "an archive of an earlier run\n");
  voxa_test::spit(s / "u_12345", "an archive-form name\n");
  // the archive of a template that has since been renamed
  voxa_test::spit(s / "s_1111old.inp", "an archive of an earlier run\n");
  fs::create_directory(s / "t_dir");
  const Outcome o = s.run(60);
  EXPECT_EQ(o.exit_status, 0) << o.out << o.err;
  EXPECT_EQ(o.err, "STOP all constant case done\n");
  EXPECT_FALSE(fs::exists(s / "u_12345"));  // cleared as before
  EXPECT_FALSE(fs::exists(s / "s_1111old.inp"));
  EXPECT_TRUE(fs::is_directory(s / "t_dir"));
}

// The model program: the stand-in, then a sleep with its result already in
// place, from run `from` on.
void model_sleeping_after_its_result(const Sandbox& s, int good_runs) {
  voxa_test::script(s.bin() / "kelvor",
                    voxa_test::counted_model_start(good_runs) +
                        "'" VOXA_STANDINS
                        "/kelvor'\n"
                        "sh -c 'echo $$ > sleep.pid.tmp; mv sleep.pid.tmp sleep.pid; exec sleep "
                        "60'\n");
}

TEST(LostFiles, AnInterruptedRunInPlaceLeavesNoModelResultForTheNextRunToRefuse) {
  Sandbox s("lost_interrupted");
  small_fit(s);
  model_sleeping_after_its_result(s, 2);
  std::vector<std::string> results_then;
  bool sent = false;
  const Outcome o = s.run(60, [&](pid_t voxa) {
    if (sent || !fs::exists(s / "sleep.pid")) return;
    results_then = names_beginning(s.work(), "spect");
    ::kill(voxa, SIGINT);
    sent = true;
  });
  ASSERT_TRUE(sent) << o.out << o.err;
  EXPECT_EQ(o.exit_status, 130) << o.err;
  EXPECT_FALSE(results_then.empty());  // the model result was in place
  EXPECT_TRUE(names_beginning(s.work(), "spect").empty());

  fs::remove(s.bin() / "kelvor");
  fs::remove(s / "sleep.pid");
  const Outcome again = s.run(120);
  EXPECT_EQ(again.exit_status, 0) << again.out << again.err;
  EXPECT_EQ(again.out.find("Error file would be deleted"), std::string::npos);
  EXPECT_EQ(again.err, "STOP all done\n");
}

// A model result that cannot be read stops the run; the result files go
// with it ("mspect" keeps the copy that was read), so the next run, with
// the model mended, does not refuse them as files of the user's.
TEST(LostFiles, AStopOnTheModelResultLeavesNoResultForTheNextRunToRefuse) {
  Sandbox s("lost_unreadable_result");
  small_fit(s);
  voxa_test::script(s.bin() / "kelvor",
                    "echo 'not a spectrum' > spect_out\necho 'a second result' > spect_more\n");
  const Outcome o = s.run(60);
  EXPECT_EQ(o.exit_status, 1) << o.out << o.err;
  // two result files: "cp spect* mspect" finds no single one to copy
  EXPECT_NE(o.out.find("\nError opening model result spectrum\n"), std::string::npos) << o.out;
  EXPECT_TRUE(names_beginning(s.work(), "spect").empty());

  voxa_test::script(s.bin() / "kelvor", "echo 'not a spectrum' > spect_out\nexit 0\n");
  const Outcome bad = s.run(60);
  EXPECT_NE(bad.out.find("\nError reading model result spectrum\n"), std::string::npos) << bad.out;
  EXPECT_TRUE(names_beginning(s.work(), "spect").empty());
  EXPECT_EQ(voxa_test::slurp(s / "mspect"), "not a spectrum\n");

  fs::remove(s.bin() / "kelvor");
  const Outcome again = s.run(120);
  EXPECT_EQ(again.exit_status, 0) << again.out << again.err;
  EXPECT_EQ(again.err, "STOP all done\n");
}

// A folder whose name begins with "spect" would be copied and moved with
// the model's result by every model run, which then fails: the run refuses
// it at its start, before anything is deleted.
TEST(LostFiles, AFolderNamedLikeAModelResultStopsTheRunAtItsStart) {
  Sandbox s("lost_spect_folder");
  small_fit(s);
  fs::create_directory(s / "spectra");
  fs::create_directory(s / "spect_old");
  voxa_test::spit(s / "spectra" / "notes.txt", "the user's own\n");
  voxa_test::spit(s / "s_1111t.inp", "an archive of an earlier run\n");
  const auto before = voxa_test::snapshot(s.work());
  const Outcome o = s.run(60);
  EXPECT_EQ(o.exit_status, 1);
  EXPECT_EQ(o.out, kBanner + "Error folder named like a model result: spect_old\n");
  EXPECT_EQ(o.err, "STOP Error-file\n");
  EXPECT_EQ(voxa_test::snapshot(s.work()), before);
}

TEST(ConstantValue, BegunBeforeColumn15StopsTheRunAtThatLine) {
  const struct {
    const char* line;
    const char* symbol;  // four characters
  } cases[] = {
      {"constant E1 705.0", "E1  "},      // from column 13: read as 5.0
      {"constant H1  -1.0", "H1  "},      // the sign in column 14: read as 1.0
      {"constant E1,705.0", "E1  "},      // a comma after the symbol
      {"constant\tE1\t705.0", "E1  "},    // tabs as separators
      {"constant\tE1\t\t705.0", "E1  "},  // from column 14
  };
  for (const auto& c : cases) {
    Sandbox s("constant_column");
    std::string fit = voxa_test::kConstantFit;
    const std::string what = std::string(c.line).substr(9, 2);
    const std::string rule = what == "H1" ? "constant H1   1.0" : "constant E1   705.0";
    fit.replace(fit.find(rule), rule.size(), c.line);
    small_fit(s, fit.c_str());
    const Outcome o = s.run(60);
    EXPECT_EQ(o.exit_status, 1) << c.line;
    const std::string tail =
        std::string("\nError constant ") + c.symbol + " value must begin in column 15 or later\n";
    ASSERT_GE(o.out.size(), tail.size()) << o.out;
    EXPECT_EQ(o.out.substr(o.out.size() - tail.size()), tail) << c.line << "\n" << o.out;
    EXPECT_EQ(o.err, "STOP Error-file\n") << c.line;
    EXPECT_FALSE(fs::exists(s / "INPUT")) << c.line;  // nothing was evaluated
  }
}

TEST(ConstantValue, WrittenFromColumn15OnReadsAsBefore) {
  // the same constant written by the rule, with a comma, with a tab, with
  // all five values: the same fit and the same log
  std::string log;
  for (const char* e1 : {"constant E1   705.0", "constant E1,  705.0", "constant\tE1    705.0",
                         "constant E1    705.0  0.0  0.0  0.0  0.0"}) {
    Sandbox s("constant_rule");
    std::string fit = voxa_test::kConstantFit;
    fit.replace(fit.find("constant E1   705.0"), 19, e1);
    small_fit(s, fit.c_str());
    const Outcome o = s.run(60);
    EXPECT_EQ(o.exit_status, 0) << e1 << "\n" << o.out;
    EXPECT_EQ(o.err, "STOP all constant case done\n") << e1;
    if (log.empty()) log = voxa_test::slurp(s / "inp_lo");
    EXPECT_EQ(voxa_test::slurp(s / "inp_lo"), log) << e1;
  }
  EXPECT_NE(log.find("705.0"), std::string::npos) << log;
}

TEST(StaleReport, ARunWithoutReportRemovesTheReportOfAnEarlierRun) {
  Sandbox s("stale_report");
  small_fit(s, voxa_test::kConstantFit);
  voxa_test::spit(s / "voxa_report.txt", "an earlier report\n");
  voxa_test::spit(s / "voxa_report.json", "{}\n");
  const Outcome o = s.run(60);
  EXPECT_EQ(o.exit_status, 0) << o.out << o.err;
  EXPECT_FALSE(fs::exists(s / "voxa_report.txt"));
  EXPECT_FALSE(fs::exists(s / "voxa_report.json"));

  // one that stops before it deletes anything keeps it
  voxa_test::spit(s / "voxa_report.txt", "an earlier report\n");
  voxa_test::spit(s / "t_notes", "the user's own\n");
  const Outcome stopped = s.run(60);
  EXPECT_EQ(stopped.exit_status, 1);
  EXPECT_TRUE(fs::exists(s / "voxa_report.txt"));
}

}  // namespace
