// The command line: no argument runs a fit; --help and --version answer and
// touch nothing; anything else is refused before any file is touched.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// status is the exit code, or -1 when the program did not exit by itself, for example on a signal.
struct Result {
  int status;
  std::string out, err;
};

// A file that cannot be opened gives an empty string, so a wanted text fails in the comparison and
// not here.
std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// args goes into the shell line unquoted, so "--help extra" reaches the program as two arguments.
// The cd happens in the child shell and leaves the test's own folder alone.
Result run_in(const fs::path& dir, const std::string& args) {
  std::string cmd = "cd '" + dir.string() + "' && '" VOXA_BIN "' " + args + " >stdout.txt 2>stderr.txt";
  int rc = std::system(cmd.c_str());
  // Both files must be read before they are removed below. Removing them leaves the folder as the
  // program left it.
  Result r{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(dir / "stdout.txt"), slurp(dir / "stderr.txt")};
  fs::remove(dir / "stdout.txt");
  fs::remove(dir / "stderr.txt");
  return r;
}

class Cli : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process number plus test name keeps tests that run at the same time out of each other's
    // folders.
    dir = fs::temp_directory_path() / ("voxa_cli_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    // A file named like an archive of spectrum 1, template 1. If the program clears old archives,
    // this one goes, so its survival shows that the run stopped before that step.
    std::ofstream(dir / "s_1111keep") << "archive\n";
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(Cli, VersionPrintsBannerLine) {
  Result r = run_in(dir, "--version");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "VOXA_kelvor gn_straight version 231010_XQ ZJ\n");
  EXPECT_TRUE(fs::exists(dir / "s_1111keep"));
}

TEST_F(Cli, HelpMentionsInputAndOutputs) {
  for (const char* args : {"--help", "-h"}) {
    Result r = run_in(dir, args);
    EXPECT_EQ(r.status, 0) << args;
    EXPECT_EQ(r.err, "") << args;
    EXPECT_NE(r.out.find("input_voxa"), std::string::npos) << args;
    EXPECT_NE(r.out.find("inp_lo"), std::string::npos) << args;
    EXPECT_NE(r.out.find("Exit status:"), std::string::npos) << args;
    EXPECT_TRUE(fs::exists(dir / "s_1111keep")) << args;
  }
}

TEST_F(Cli, OtherArgumentsAreRefusedAndNothingIsCleared) {
  // With a fit description present, a refusal cannot come from its absence, which would end with
  // status 1 and not 2.
  std::ofstream(dir / "input_voxa") << "";
  for (const char* args : {"something", "--help extra", "-x", "--bogus", "--help=1", "-- x"}) {
    Result r = run_in(dir, args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_EQ(r.out, "") << args;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << args;
    // rfind with position 0 matches only at the start of the text.
    EXPECT_EQ(r.err.rfind("voxa: ", 0), 0u) << args;
    EXPECT_TRUE(fs::exists(dir / "s_1111keep")) << args;
  }
}

TEST_F(Cli, MissingFitDescriptionStopsBeforeClearing) {
  Result r = run_in(dir, "");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "VOXA_kelvor gn_straight version 231010_XQ ZJ\n\n"
            "utility to fit kelvor parameters to exp spectra\n\n"
            "Error missing file input_voxa\n");
  EXPECT_EQ(r.err, "STOP Error-file\n");
  EXPECT_TRUE(fs::exists(dir / "s_1111keep"));
  EXPECT_FALSE(fs::exists(dir / "input_voxa"));
}

}  // namespace
