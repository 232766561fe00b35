// Whole runs of the real binary with the stand-in model program on PATH, in
// a fresh directory: an evaluation of several spectra, and the all-constant
// example.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <set>

#include "support/workdir.hpp"

namespace {

using namespace voxa_test;

const fs::path kData = fs::path(VOXA_SOURCE_DIR) / "tests/e2e/data";
const fs::path kExample = fs::path(VOXA_SOURCE_DIR) / "examples/constant";

class EndToEnd : public WorkDir {
 protected:
  // The targets are bare names, so the current directory must be the test's own; copy_file throws
  // if a name is already there.
  void copy_in(const fs::path& from, std::initializer_list<const char*> names) {
    for (const char* n : names) fs::copy_file(from / n, n);
  }
  // Runs voxa here; a kelvor wrapper first on PATH counts the model runs.
  Outcome run() {
    script(bin() / "kelvor", "echo run >> kelvor_runs\nexec '" VOXA_STANDINS "/kelvor'\n");
    return WorkDir::run();
  }
  // Gathers names by prefix into a set, so directory order does not matter and a comparison finds
  // both missing and surplus files. The prefix p1 takes in p101 but not pspect.
  static std::set<std::string> kept_results() {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(".")) {
      const std::string n = e.path().filename().string();
      for (const char* prefix : {"t_", "s_", "u_", "p1"}) {
        if (n.rfind(prefix, 0) == 0) names.insert(n);
      }
    }
    return names;
  }
};

TEST_F(EndToEnd, SeveralSpectraThroughTheModelProgram) {
  const fs::path data = kData / "several";
  copy_in(data, {"input_voxa", "tmpl_a.inp", "tmpl_b.inp", "s1.dat", "s2.dat", "s3.dat"});
  // The second digit is the spectrum and the third its template, so this name belongs to a
  // spectrum 4 that the fit does not have. No new result can overwrite it: it is missing from the
  // set below only if the run cleared it.
  spit("t_1411stale", "from an earlier run\n");
  const Outcome r = run();
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.err, "STOP all constant case done\n");
  EXPECT_EQ(r.out, slurp(data / "expected/stdout.txt"));
  EXPECT_TRUE(fs::exists("graph.ps"));

  // Spectrum 2 reuses spectrum 1's result of tmpl_a.inp; tmpl_b.inp runs for
  // spectrum 2 (as its template 2) and again for spectrum 3 (its template 1).
  EXPECT_EQ(slurp("kelvor_runs"), "run\nrun\nrun\n");
  // There is no 1211 entry: the result that spectrum 2 reuses from spectrum 1 gets no copies of
  // its own.
  EXPECT_EQ(kept_results(),
            (std::set<std::string>{"t_1111tmpl_a.inp", "s_1111tmpl_a.inp", "u_1111tmpl_a.inp",
                                   "t_1212tmpl_b.inp", "s_1212tmpl_b.inp", "u_1212tmpl_b.inp",
                                   "t_1311tmpl_b.inp", "s_1311tmpl_b.inp", "u_1311tmpl_b.inp",
                                   "p101", "p102", "p103"}));
  for (const char* f : {"inp_lo", "gn_trace", "pspect", "p101", "p102", "p103", "INPUT"}) {
    EXPECT_EQ(slurp(f), slurp(data / "expected" / f)) << f;
  }
  // The working files keep what the last model run left, here spectrum 3 with its template 1,
  // hence the comparisons with the 1311 copies.
  EXPECT_EQ(slurp("mspect"), slurp("t_1311tmpl_b.inp"));
  EXPECT_EQ(slurp("s_1311tmpl_b.inp"), slurp("t_1311tmpl_b.inp"));
  EXPECT_EQ(slurp("log_kelvor"), slurp("u_1311tmpl_b.inp"));
  EXPECT_EQ(lines_of(slurp("mspect")).size(), 75u);
  EXPECT_FALSE(fs::exists("spect_out"));
}

TEST_F(EndToEnd, AllConstantExample) {
  copy_in(kExample, {"input_voxa", "fe_l3.tmpl", "fe_xas.dat", "fe_xmcd.dat"});
  const Outcome r = run();
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.err, "STOP all constant case done\n");
  EXPECT_EQ(r.out, slurp(kData / "constant_stdout.txt"));
  EXPECT_TRUE(fs::exists("graph.ps"));
  EXPECT_EQ(slurp("inp_lo"), slurp(kData / "constant_inp_lo.txt"));
  EXPECT_EQ(slurp("kelvor_runs"), "run\n");
  EXPECT_EQ(kept_results(), (std::set<std::string>{"t_1111fe_l3.tmpl", "s_1111fe_l3.tmpl",
                                                   "u_1111fe_l3.tmpl", "p101", "p102"}));
  // The second spectrum is evaluated last, so pspect still holds its fitted curve.
  EXPECT_EQ(slurp("p102"), slurp("pspect"));
  EXPECT_FALSE(fs::exists("gn_trace"));  // no gap background, no trace line
}

TEST_F(EndToEnd, ExampleScriptRunsInAFreshDirectory) {
  const std::string build = fs::path(VOXA_STANDINS).parent_path().string();
  std::string cmd = "'";
  cmd += (kExample / "run.sh").string() + "' '" + build + "' > out.txt 2> err.txt";
  const int rc = std::system(cmd.c_str());
  // system() returns a wait status, not an exit code; a shell ended by a signal becomes -1 here
  // and fails the comparison with 0.
  EXPECT_EQ(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, 0);
  EXPECT_EQ(slurp("err.txt"), "STOP all constant case done\n");
  const auto out = lines_of(slurp("out.txt"));
  ASSERT_FALSE(out.empty());
  const std::string tag = "Output of the example: ";
  // The path is cut out after the tag, so a last line without it has to end the test before
  // anything is looked up or removed.
  ASSERT_EQ(out.back().rfind(tag, 0), 0u);
  const fs::path work = out.back().substr(tag.size());
  EXPECT_TRUE(fs::exists(work / "inp_lo"));
  EXPECT_TRUE(fs::exists(work / "p102"));
  EXPECT_NE(work, fs::current_path());
  // The script made this directory outside the fixture's own, so the test removes it itself.
  fs::remove_all(work);
}

}  // namespace
