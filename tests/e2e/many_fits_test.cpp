// Independent fits side by side with GNU parallel, as the user guide shows:
// each fit in its own directory ends as it does alone, and the last line of
// every "inp_lo" is collected with its directory's name; the collecting
// script of the cluster example takes finished fits only.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "e2e/small_fit.hpp"
#include "support/workdir.hpp"

namespace {

namespace fs = std::filesystem;

bool on_path(const char* program) {
  return std::system(("command -v " + std::string(program) + " > /dev/null 2>&1").c_str()) == 0;
}

TEST(ManyFits, ThroughGnuParallel) {
  // the suite's install step brings GNU parallel: without it this fails
  // rather than skips, so that a green run never hides an untested path
  ASSERT_TRUE(on_path("parallel"))
      << "GNU parallel not found: scripts/install-test-deps.sh installs it (package parallel)";
  voxa_test::Sandbox alone("many_fits_alone");
  const fs::path fits = alone.root() / "fits";
  const char* const starts[] = {"1.5", "2.5", "0.8"};
  auto fill = [&](const fs::path& d, const char* start) {
    fs::create_directories(d);
    std::string fit = voxa_test::kFit;
    fit.replace(fit.find("1.5"), 3, start);
    voxa_test::spit(d / "input_voxa", fit);
    voxa_test::spit(d / "exp.dat", voxa_test::measured());
    voxa_test::spit(d / "t.inp", voxa_test::kTemplate);
  };
  for (int k = 0; k < 3; ++k) fill(fits / std::string(1, char('a' + k)), starts[k]);

  const std::string path =
      "PATH='" + fs::path(VOXA_BIN).parent_path().string() + "':'" VOXA_STANDINS "':\"$PATH\"";
  const std::string cmd = "cd '" + alone.root().string() + "' && " + path +
                          " parallel --jobs 3 'cd {} && voxa > voxa.out 2> voxa.err' ::: fits/*/"
                          " > parallel.out 2>&1 && " +
                          "for d in fits/*/; do printf '%s ' \"$d\"; tail -n 1 \"$d/inp_lo\"; done"
                          " > results.txt";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << voxa_test::slurp(alone.root() / "parallel.out");

  // one line per fit, in directory order, each with that fit's best values
  const auto results = voxa_test::lines_of(voxa_test::slurp(alone.root() / "results.txt"));
  ASSERT_EQ(results.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    const std::string dir = std::string("fits/") + char('a' + k) + "/";
    SCOPED_TRACE(dir);
    const auto log = voxa_test::lines_of(voxa_test::slurp(alone.root() / dir / "inp_lo"));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(results[std::size_t(k)], dir + " " + log.back());
  }
  // each fit ended as the same fit run on its own
  for (int k = 0; k < 3; ++k) {
    voxa_test::Sandbox s("many_fits_" + std::to_string(k));
    fill(s.work(), starts[k]);
    const voxa_test::Outcome o = s.run(300);
    const std::string dir = std::string("fits/") + char('a' + k) + "/";
    EXPECT_EQ(voxa_test::slurp(alone.root() / dir / "voxa.out"), o.out) << dir;
    EXPECT_EQ(voxa_test::slurp(alone.root() / dir / "voxa.err"), o.err) << dir;
    EXPECT_EQ(voxa_test::slurp(alone.root() / dir / "inp_lo"), voxa_test::slurp(s / "inp_lo"))
        << dir;
  }
}

// The collecting script of the cluster example takes the values of the
// fits that ended "all done" only, whatever characters their directories'
// names hold, and names every other fit as unfinished (exit status 1): one
// stopped on an error, one interrupted, one still running (no voxa.err).
TEST(ManyFits, CollectTakesOnlyFinishedFitsWhateverTheirNames) {
  voxa_test::Sandbox s("many_fits_collect");
  const struct {
    const char* dir;
    const char* err;  // voxa.err; nullptr: none
    bool finished;
  } fits[] = {
      {"a&b", "STOP all done\n", true},
      {"c|d", "STOP all done\n", true},
      {"e\\1 f", "STOP all constant case done\n", true},
      {"g", "Error missing file exp.dat\nSTOP Error-file\n", false},
      {"h", "Interrupted: best result so far is in inp_lo\n", false},
      {"i", nullptr, false},
  };
  std::string want, unfinished;
  for (const auto& f : fits) {
    const fs::path d = s.root() / "fits" / f.dir;
    fs::create_directories(d);
    const std::string log = std::string("# yfun = 0.5\nvariable W1   1.234  0.5  0.1  3.0  4.0\n") +
                            "constant E1   705.000\n 1.23 5.00\n";
    voxa_test::spit(d / "inp_lo", log);
    if (f.err) voxa_test::spit(d / "voxa.err", f.err);
    const std::string name = std::string("fits/") + f.dir + "/";
    if (f.finished) {
      want += name + " variable W1   1.234  0.5  0.1  3.0  4.0\n";
      want += name + " constant E1   705.000\n";
    } else {
      unfinished += "collect: unfinished: " + name + " (see " + name + "voxa.err)\n";
    }
  }
  const std::string cmd = "cd '" + s.root().string() + "' && LC_ALL=C '" VOXA_SOURCE_DIR +
                          "/examples/cluster/collect.sh' 2> collect.err";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(voxa_test::slurp(s.root() / "results.txt"), want);
  EXPECT_EQ(voxa_test::slurp(s.root() / "collect.err"), unfinished);

  // all finished: nothing said, exit status 0
  for (const char* d : {"g", "h", "i"}) fs::remove_all(s.root() / "fits" / d);
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(voxa_test::slurp(s.root() / "results.txt"), want);
  EXPECT_EQ(voxa_test::slurp(s.root() / "collect.err"), "");
}

}  // namespace
