// The command line: no argument runs a fit; --help and --version answer and
// touch nothing; anything else is refused before any file is touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/workdir.hpp"

namespace {

using namespace voxa_test;

// Runs the program in `dir` with the words of `args` as its arguments.
Outcome run_in(const fs::path& dir, const std::string& args) {
  // Words split at white space, so one argument cannot hold a space: "--help extra" gives two
  // arguments, and an empty string gives none, which asks for a fit.
  std::istringstream in(args);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return run_with_args(dir, words);
}

class Cli : public WorkDir {
 protected:
  // The file carries the s_ prefix of kept model results, so a run that got as far as clearing old
  // results would take it away; its survival shows that nothing was cleared.
  void SetUp() override {
    WorkDir::SetUp();
    std::ofstream(dir / "s_1111keep") << "archive\n";
  }
};

TEST_F(Cli, VersionPrintsBannerLine) {
  Outcome r = run_in(dir, "--version");
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.out, "VOXA_kelvor gn_straight version 231010_XQ ZJ\n");
  EXPECT_TRUE(fs::exists(dir / "s_1111keep"));
}

TEST_F(Cli, HelpMentionsInputAndOutputs) {
  for (const char* args : {"--help", "-h"}) {
    Outcome r = run_in(dir, args);
    EXPECT_EQ(r.exit_status, 0) << args;
    EXPECT_EQ(r.err, "") << args;
    EXPECT_NE(r.out.find("input_voxa"), std::string::npos) << args;
    EXPECT_NE(r.out.find("inp_lo"), std::string::npos) << args;
    EXPECT_NE(r.out.find("Exit status:"), std::string::npos) << args;
    EXPECT_TRUE(fs::exists(dir / "s_1111keep")) << args;
  }
}

TEST_F(Cli, OtherArgumentsAreRefusedAndNothingIsCleared) {
  // With a fit description present, even an empty one, a refusal cannot come from a missing
  // input_voxa; that case ends with status 1, not 2.
  std::ofstream(dir / "input_voxa") << "";
  for (const char* args : {"something", "--help extra", "-x", "--bogus", "--help=1", "-- x"}) {
    Outcome r = run_in(dir, args);
    EXPECT_EQ(r.exit_status, 2) << args;
    EXPECT_EQ(r.out, "") << args;
    // One newline in the whole text means the refusal is a single complete line; the next check
    // ties its start to the program's name.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << args;
    EXPECT_EQ(r.err.rfind("voxa: ", 0), 0u) << args;
    EXPECT_TRUE(fs::exists(dir / "s_1111keep")) << args;
  }
}

// The banner and title are already printed when the missing file is noticed, so standard output is
// compared whole, while the old result must still be there.
TEST_F(Cli, MissingFitDescriptionStopsBeforeClearing) {
  Outcome r = run_in(dir, "");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.out,
            "VOXA_kelvor gn_straight version 231010_XQ ZJ\n\n"
            "utility to fit kelvor parameters to exp spectra\n\n"
            "Error missing file input_voxa\n");
  EXPECT_EQ(r.err, "STOP Error-file\n");
  EXPECT_TRUE(fs::exists(dir / "s_1111keep"));
  EXPECT_FALSE(fs::exists(dir / "input_voxa"));
}

}  // namespace
